#include "Kestrune/settings_window/views/SettingsSidebarPresenter.h"

#include <algorithm>
#include <cmath>

#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/settings_window/SettingsPageRouter.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::SystemColor;

namespace {

// Beside the header's texts: the icon, its gap and the header's padding.
constexpr double kHeaderMargin = 82;
// Beside an entry's title: its symbol, gaps, padding and insets.
constexpr double kListMargin = 30 + 18 + 8;

}  // namespace

double sidebarTextWidth(std::string_view text, double size, FontWeight weight,
                        const SidebarTextMeasurer& measurer) {
  double widest = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    widest = std::max(widest, measurer.lineWidth(line, size, weight));
    if (end == std::string_view::npos) {
      return widest;
    }
    start = end + 1;
  }
}

double sidebarHeaderTextWidth(std::string_view text, const SidebarTextMeasurer& measurer) {
  return sidebarTextWidth(text, kSidebarNameFont.size, kSidebarNameFont.weight, measurer);
}

double settingsSidebarWidth(std::span<const std::string> titles, std::string_view version,
                            const SidebarTextMeasurer& measurer) {
  const double header = std::max(sidebarHeaderTextWidth(kSidebarAppName, measurer),
                                 sidebarTextWidth(version, kSidebarVersionFont.size,
                                                  kSidebarVersionFont.weight, measurer)) +
                        kHeaderMargin;
  double list = kListMargin;
  if (!titles.empty()) {
    double widest = 0;
    for (const auto& title : titles) {
      widest = std::max(widest, sidebarTextWidth(title, kSidebarEntryFont.size,
                                                 kSidebarEntryFont.weight, measurer));
    }
    list = widest + kListMargin;
  }
  return std::clamp(std::ceil(std::max(header, list)), kSidebarMinimumWidth, kSidebarMaximumWidth);
}

std::string sidebarTitleString(const SettingsSection& section, const TextLookup& texts) {
  if (section == SettingsSection::applications()) {
    return texts.text("settings.section.applications.sidebar");
  }
  const std::string_view key = section.titleKey();
  return key.empty() ? std::string() : texts.text(key);
}

std::string sectionSystemImage(const SettingsSection& section,
                               std::span<const SupplementalSettingsPage> supplementalPages) {
  const std::string_view raw = section.rawValue;
  if (raw.starts_with(SettingsPageRouting::kSupplementalPrefix)) {
    const std::string_view id = raw.substr(SettingsPageRouting::kSupplementalPrefix.size());
    const auto page = std::find_if(supplementalPages.begin(), supplementalPages.end(),
                                   [id](const auto& candidate) { return candidate.id == id; });
    if (page != supplementalPages.end()) {
      return page->systemImage;
    }
  }
  return std::string(section.systemImage());
}

SettingsSection sidebarHighlightedSection(const SettingsSection& selected) {
  return selected == SettingsSection{"commonPhrases"} ? SettingsSection::mapping() : selected;
}

SidebarEntryLook sidebarEntryLook(bool isSelected, bool isHovered) {
  if (isSelected) {
    return {.fill = ColorSpec::system(SystemColor::accent, 0.13),
            .stroke = ColorSpec::system(SystemColor::accent, 0.22),
            .strokeWidth = 0.75,
            .foreground = ColorSpec::system(SystemColor::accent)};
  }
  if (isHovered) {
    return {.fill = ColorSpec::system(SystemColor::primary, 0.055),
            .stroke = std::nullopt,
            .strokeWidth = 0,
            .foreground = ColorSpec::system(SystemColor::primary)};
  }
  return {.fill = ColorSpec::system(SystemColor::primary, 0),
          .stroke = std::nullopt,
          .strokeWidth = 0,
          .foreground = ColorSpec::system(SystemColor::secondary)};
}

SettingsSidebarContent settingsSidebarContent(const SettingsSidebarInputs& inputs,
                                              const TextLookup& texts,
                                              const SidebarTextMeasurer& measurer) {
  SettingsSidebarContent content;
  content.version = inputs.version;
  const SettingsSection highlighted = sidebarHighlightedSection(inputs.selectedSection);
  std::vector<std::string> titles;
  for (const auto& section : inputs.visibleSections) {
    SettingsSidebarEntry entry{
        .section = section,
        .title = sidebarTitleString(section, texts),
        .systemImage = sectionSystemImage(section, inputs.supplementalPages),
        .isSelected = section == highlighted,
    };
    titles.push_back(entry.title);
    if (section == SettingsSection::statistics()) {
      content.bottomEntry = std::move(entry);
    } else {
      content.listEntries.push_back(std::move(entry));
    }
  }
  content.width = settingsSidebarWidth(titles, content.version, measurer);
  return content;
}

}  // namespace kestrune
