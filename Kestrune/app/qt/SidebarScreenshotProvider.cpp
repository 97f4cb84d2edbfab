#include "Kestrune/app/qt/SidebarScreenshotProvider.h"

#include <QLabel>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace kestrune {

namespace {

struct FixturePage {
  std::string_view id;
  std::string_view chineseTitle;
  std::string_view otherTitle;
  std::string_view systemImage;
};

constexpr std::array<FixturePage, 4> kPages{{
    {"layout-macros", "组合动作", "Macros", "command.square"},
    {"layout-profiles", "键位方案", "Button Profiles", "rectangle.3.group"},
    {"layout-extra", "扩展入口", "Extra Page", "chart.bar"},
    {"layout-ai", "智能功能", "AI Features", "sparkles"},
}};

bool beginsWithZh(std::string_view identifier) {
  return identifier.starts_with("zh");
}

std::string lowerCased(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
      .toLower()
      .toStdString();
}

std::unique_ptr<SupplementalSettingsProvider> makeProvider() {
  return std::make_unique<SidebarScreenshotProvider>();
}

constexpr std::array<SupplementalSettingsProviderRegistration, 1> kRegistry{
    {{"LumaroSupplementalSettingsProvider", &makeProvider}}};

}  // namespace

std::optional<std::any> SidebarScreenshotProvider::pages(std::string_view localeIdentifier) {
  const bool chinese = beginsWithZh(lowerCased(localeIdentifier));
  std::vector<SupplementalSettingsPageDescription> pages;
  for (const FixturePage& page : kPages) {
    pages.push_back({{"id", std::string(page.id)},
                     {"title", std::string(chinese ? page.chineseTitle : page.otherTitle)},
                     {"systemImage", std::string(page.systemImage)}});
  }
  return std::any(std::move(pages));
}

std::any SidebarScreenshotProvider::pageView(std::string_view /*pageID*/,
                                             std::string_view localeIdentifier) {
  auto* view = new QWidget();
  auto* label = new QLabel(view);
  label->setTextFormat(Qt::PlainText);
  label->setText(beginsWithZh(localeIdentifier) ? QStringLiteral("布局验证")
                                                : QStringLiteral("Layout fixture"));
  label->setGeometry(28, 28, 300, 24);
  return std::any(static_cast<QWidget*>(view));
}

std::span<const SupplementalSettingsProviderRegistration> SidebarScreenshotProvider::registry() {
  return kRegistry;
}

}  // namespace kestrune
