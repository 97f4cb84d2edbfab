#include "Kestrune/settings_window/views/ApplicationsPage.h"

#include <filesystem>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/settings_window/views/ApplicationDetailPanel.h"
#include "Kestrune/settings_window/views/ApplicationsPagePresenter.h"
#include "Kestrune/settings_window/views/CardPanels.h"
#include "Kestrune/settings_window/views/PageHeader.h"
#include "Kestrune/settings_window/views/PanelParts.h"
#include "Kestrune/settings_window/views/SettingsBuildingBlocks.h"
#include "Kestrune/settings_window/views/TranscriptApplicationIconView.h"
#include "ViewKit/Button.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

namespace {

using lumaro::viewkit::Button;
using lumaro::viewkit::ButtonStyle;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::Insets;
using lumaro::viewkit::points;
using lumaro::viewkit::Stack;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;

constexpr double kApplicationListWidth = 246;
constexpr lumaro::viewkit::DynamicColor kApplicationsOnAccent{
    "applicationsOnAccent", {1, 1, 1, 1}, {1, 1, 1, 1}};

// The add button: the "plus" symbol and the title at the size, in the style; it runs the
// application chooser and shows the profile it answers.
Button* applicationsAddButton(ApplicationsPagePorts& ports, CompatibilityButtonStyle style,
                              double size) {
  const bool prominent = style == CompatibilityButtonStyle::prominent;
  auto* add = new Button(prominent ? ButtonStyle::borderedProminent : ButtonStyle::bordered);
  add->setObjectName("applicationsAdd");
  add->setControlSize(lumaro::viewkit::ControlSize::large);
  compatibilityButtonStyle(add, style, ports.renderingPolicy);
  const std::string title = ports.texts.text("custom_application.add");
  const ColorSpec foreground = prominent ? ColorSpec::dynamic(kApplicationsOnAccent)
                                         : ColorSpec::system(SystemColor::primary);
  auto* plus = new lumaro::viewkit::SymbolImage("plus", {size, FontWeight::semibold}, foreground);
  auto* label = new Text(title, {size, FontWeight::semibold});
  label->setColor(foreground);
  Stack::horizontal(add, 6, Qt::AlignVCenter, Insets::symmetric(12, 0))
      .spacer()
      .add(plus)
      .add(label)
      .spacer();
  plus->setAttribute(Qt::WA_TransparentForMouseEvents);
  add->setText(QString::fromStdString(title));
  add->setAccessibleName(add->text());
  add->setMinimumHeight(points(30));
  add->setAction([&ports] { ports.requests.addProfile(); });
  return add;
}

std::optional<QImage> applicationRowIcon(const CustomApplicationProfile& profile,
                                         const lumaro::platform::Workspace& workspace) {
  const auto icon = applicationIcon(profile, workspace, [](const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
  });
  if (!icon) {
    return std::nullopt;
  }
  QImage pixels = applicationIconPixels(*icon);
  if (pixels.isNull()) {
    return std::nullopt;
  }
  return pixels;
}

}  // namespace

// ---- ApplicationListRow ----

ApplicationListRow::ApplicationListRow(QWidget* parent)
    : SelectionTile(
          SelectionTileLook{
              .selectedFill = ColorSpec::system(SystemColor::accent, 0.12),
              .fill = ColorSpec::system(SystemColor::primary, 0.04),
              .selectedStroke = ColorSpec::system(SystemColor::accent, 0.5),
              .stroke = std::nullopt,
              .cornerRadius = 8,
          },
          parent) {
  setObjectName("applicationListRow");
  icon_ = new TranscriptApplicationIconView(std::nullopt, 22);
  name_ = new Text("", {12, FontWeight::semibold});
  name_->setLineLimit(1);
  name_->setTruncation(lumaro::viewkit::Truncation::middle);
  status_ = new Text("", {10});
  status_->setLineLimit(1);
  auto* texts = new QWidget;
  Stack::vertical(texts, 2, Qt::Alignment()).add(name_).add(status_);
  Stack::horizontal(this, 9, Qt::AlignVCenter, Insets::symmetric(9, 7)).add(icon_).add(texts, 1);
  letClicksThrough(icon_);
  letClicksThrough(texts);
}

void ApplicationListRow::setRow(const std::string& name, const std::string& status,
                                std::optional<QImage> icon, bool selected) {
  setSelected(selected);
  icon_->setImage(std::move(icon));
  name_->setText(name);
  status_->setText(status);
  status_->setColor(selected ? ColorSpec::system(SystemColor::accent, 0.75)
                             : ColorSpec::system(SystemColor::secondary));
  setText(QString::fromStdString(name));
  setAccessibleName(text());
}

// ---- ApplicationListPanel ----

ApplicationListPanel::ApplicationListPanel(ApplicationsPagePorts& ports, QWidget* parent)
    : QWidget(parent), ports_(ports) {
  setObjectName("applicationListPanel");
  auto* content = new QWidget;
  auto* title =
      new Text(ports_.texts.text("custom_application.list.title"), {20, FontWeight::bold});
  list_ = new QWidget;
  Stack::vertical(list_, 6, Qt::Alignment());
  add_ = applicationsAddButton(ports_, CompatibilityButtonStyle::standard, 12);
  Stack::vertical(content, 10, Qt::AlignLeft).add(title).add(list_).add(add_);
  content->layout()->setAlignment(list_, Qt::Alignment());
  Stack::vertical(this, 0, Qt::Alignment()).add(new GlassPanel(content));
  setFixedWidth(points(kApplicationListWidth));
  refresh();
}

void ApplicationListPanel::refresh() {
  const std::vector<CustomApplicationProfile> profiles = ports_.source.profiles();
  const auto selected = ports_.source.shownProfileID();
  while (rows_.size() < profiles.size()) {
    auto* row = new ApplicationListRow(list_);
    const std::size_t index = rows_.size();
    QObject::connect(row, &QAbstractButton::clicked, this, [this, index] {
      if (index < ids_.size()) {
        ports_.requests.selectProfile(ids_[index]);
      }
    });
    list_->layout()->addWidget(row);
    rows_.push_back(row);
  }
  while (rows_.size() > profiles.size()) {
    delete rows_.back();
    rows_.pop_back();
  }
  ids_.clear();
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    const CustomApplicationProfile& profile = profiles[i];
    ids_.push_back(profile.id);
    // The icon is looked up afresh on every rebuild.
    rows_[i]->setRow(profile.displayName, applicationCompactStatus(profile, ports_.texts),
                     applicationRowIcon(profile, ports_.workspace), selected == profile.id);
  }
}

// ---- ApplicationEmptyPanel ----

ApplicationEmptyPanel::ApplicationEmptyPanel(ApplicationsPagePorts& ports, QWidget* parent)
    : QWidget(parent) {
  setObjectName("applicationEmptyPanel");
  const LocalizationStore& texts = ports.texts;
  auto* content = new QWidget;
  auto* title = new Text(texts.text("custom_application.empty_title"), {20, FontWeight::bold});
  auto* hint = panelText(texts.text("custom_application.empty_hint"), {12},
                         ColorSpec::system(SystemColor::secondary), 0);
  add_ = applicationsAddButton(ports, CompatibilityButtonStyle::prominent, 13);
  Stack::vertical(content, 12, Qt::AlignLeft).add(title).add(hint).add(add_);
  content->layout()->setAlignment(hint, Qt::Alignment());
  Stack::vertical(this, 0, Qt::Alignment()).add(new GlassPanel(content));
}

// ---- ApplicationsPageContent ----

ApplicationsPageContent::ApplicationsPageContent(ApplicationsPagePorts& ports,
                                                 ApplicationDetailPanelSlots& slots,
                                                 QWidget* parent)
    : QWidget(parent), ports_(ports) {
  setObjectName("applicationsPage");
  empty_ = new ApplicationEmptyPanel(ports_);
  listAndDetail_ = new QWidget;
  list_ = new ApplicationListPanel(ports_);
  detail_ = new ApplicationDetailPanel(ports_, slots);
  Stack::horizontal(listAndDetail_, 14, Qt::AlignTop).add(list_).add(detail_, 1);
  Stack::vertical(this, 0, Qt::Alignment()).add(empty_).add(listAndDetail_);
  refresh();
  following_ = ports_.source.changed().connect([this] { refresh(); });
}

void ApplicationsPageContent::refresh() {
  const bool none = ports_.source.profiles().empty();
  empty_->setVisible(none);
  listAndDetail_->setVisible(!none);
  if (!none) {
    list_->refresh();
    detail_->refresh();
  }
}

SettingsFramedPage makeApplicationsPage(ApplicationsPagePorts& ports,
                                        ApplicationDetailPanelSlots& slots) {
  const LocalizationStore& texts = ports.texts;
  auto* header = new QWidget;
  auto* subtitle = panelText(texts.text("custom_application.page.subtitle"), {13},
                             ColorSpec::system(SystemColor::secondary), 0);
  Stack::vertical(header, 6, Qt::Alignment())
      .add(new PageHeader(texts.text("settings.section.applications")))
      .add(subtitle);
  return {header, new ApplicationsPageContent(ports, slots)};
}

}  // namespace kestrune
