#pragma once

// The decisions of the settings window's sidebar, without Qt: the entries of its scroll list
// and the one kept at its bottom ("statistics", which never scrolls), which entry is highlighted
// ("commonPhrases" highlights "mapping"), each entry's title and symbol, the colours of an entry
// in each state, and the column's width from measured texts. The widget measures with its font
// metrics; tests with fixed widths. Plain values and pure functions; main thread.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/settings_window/SettingsSection.h"
#include "Kestrune/settings_window/SupplementalSettingsIntegration.h"
#include "ViewKit/Color.h"
#include "ViewKit/Font.h"

namespace kestrune {

class TextLookup;

// The name the sidebar's header shows verbatim.
inline constexpr std::string_view kSidebarAppName = "k4t4t";
// An entry's title and the version below the name.
inline constexpr lumaro::viewkit::FontSpec kSidebarEntryFont{13,
                                                             lumaro::viewkit::FontWeight::semibold};
inline constexpr lumaro::viewkit::FontSpec kSidebarVersionFont{
    12, lumaro::viewkit::FontWeight::regular};
inline constexpr lumaro::viewkit::FontSpec kSidebarNameFont{18, lumaro::viewkit::FontWeight::bold};
// The narrowest and the widest the column gets, in points.
inline constexpr double kSidebarMinimumWidth = 144;
inline constexpr double kSidebarMaximumWidth = 160;
// How long an entry's hover highlight takes to come and go, in milliseconds.
inline constexpr int kSidebarHoverMilliseconds = 120;

// Measures one line of text in the system font at a size and weight, in points.
class SidebarTextMeasurer {
 public:
  virtual ~SidebarTextMeasurer() = default;
  virtual double lineWidth(std::string_view line, double size,
                           lumaro::viewkit::FontWeight weight) const = 0;
};

// The width of the text's widest line: the text is split at every line feed, empty lines kept;
// 0 when there is no line to measure.
double sidebarTextWidth(std::string_view text, double size, lumaro::viewkit::FontWeight weight,
                        const SidebarTextMeasurer& measurer);
// The same in the header name's font (18 points, bold).
double sidebarHeaderTextWidth(std::string_view text, const SidebarTextMeasurer& measurer);

// The column's width: the wider of the header (its name or version, plus 82) and the list (its
// widest title plus 56; 56 alone without titles), rounded up and held between 144 and 160.
double settingsSidebarWidth(std::span<const std::string> titles, std::string_view version,
                            const SidebarTextMeasurer& measurer);

// The title an entry shows: "applications" has a shorter sidebar title; a section without a
// title key shows none.
std::string sidebarTitleString(const SettingsSection& section, const TextLookup& texts);
// The symbol of a section: a supplemental page's own (the first page of that id), else the
// section's.
std::string sectionSystemImage(const SettingsSection& section,
                               std::span<const SupplementalSettingsPage> supplementalPages);
// The section whose entry is highlighted while `selected` is shown.
SettingsSection sidebarHighlightedSection(const SettingsSection& selected);

// How an entry is drawn: its rounded background, the stroke inside its edge (none without one)
// and the colour of its symbol and title. Selection wins over hover.
struct SidebarEntryLook {
  lumaro::viewkit::ColorSpec fill;
  std::optional<lumaro::viewkit::ColorSpec> stroke;
  double strokeWidth = 0;
  lumaro::viewkit::ColorSpec foreground;

  friend bool operator==(const SidebarEntryLook&, const SidebarEntryLook&) = default;
};
SidebarEntryLook sidebarEntryLook(bool isSelected, bool isHovered);

struct SettingsSidebarEntry {
  SettingsSection section;
  std::string title;
  std::string systemImage;
  bool isSelected = false;

  friend bool operator==(const SettingsSidebarEntry&, const SettingsSidebarEntry&) = default;
};

// What the sidebar shows.
struct SettingsSidebarContent {
  // In the order of the visible sections, "statistics" left out.
  std::vector<SettingsSidebarEntry> listEntries;
  // The "statistics" entry, only when it is visible.
  std::optional<SettingsSidebarEntry> bottomEntry;
  std::string version;
  double width = kSidebarMinimumWidth;

  friend bool operator==(const SettingsSidebarContent&, const SettingsSidebarContent&) = default;
};

struct SettingsSidebarInputs {
  std::span<const SettingsSection> visibleSections;
  SettingsSection selectedSection;
  std::span<const SupplementalSettingsPage> supplementalPages;
  // The application's version, or the text shown in its place.
  std::string version;
};

SettingsSidebarContent settingsSidebarContent(const SettingsSidebarInputs& inputs,
                                              const TextLookup& texts,
                                              const SidebarTextMeasurer& measurer);

}  // namespace kestrune
