// The sidebar's decisions without Qt: the column width from measured texts, the entries with
// their titles, symbols and highlight, and the colours of an entry in each state.

#include "Kestrune/settings_window/views/SettingsSidebarPresenter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Kestrune/settings_window/SettingsNavigationStore.h"
#include "tests/support/TestTextTable.h"

namespace kestrune {
namespace {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::SystemColor;

// Fixed widths by line (0 for any other), with every measurement kept.
class FixedWidths final : public SidebarTextMeasurer {
 public:
  explicit FixedWidths(std::map<std::string, double, std::less<>> widths)
      : widths_(std::move(widths)) {}

  double lineWidth(std::string_view line, double size, FontWeight weight) const override {
    measured.emplace_back(std::string(line), size, weight);
    const auto found = widths_.find(line);
    return found == widths_.end() ? 0 : found->second;
  }

  mutable std::vector<std::tuple<std::string, double, FontWeight>> measured;

 private:
  std::map<std::string, double, std::less<>> widths_;
};

TEST(SettingsSidebarWidthTests, WiderOfHeaderAndListRoundedUpAndHeldBetween144And160) {
  struct Case {
    const char* name;
    double nameWidth;
    double versionWidth;
    std::vector<double> rows;
    double width;
  };
  const Case cases[] = {
      {"list wins", 50, 40, {60, 100, 80}, 156},     {"version wins the header", 20, 70, {80}, 152},
      {"long row stops at 160", 50, 40, {120}, 160}, {"no sections: at least 144", 50, 40, {}, 144},
      {"fraction rounds up", 10, 10, {100.2}, 157},  {"narrow everything: 144", 10, 10, {20}, 144},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, double, std::less<>> widths{{"k4t4t", c.nameWidth},
                                                      {"1.0", c.versionWidth}};
    std::vector<std::string> titles;
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
      titles.push_back("row" + std::to_string(row));
      widths[titles.back()] = c.rows[row];
    }
    EXPECT_EQ(settingsSidebarWidth(titles, "1.0", FixedWidths(widths)), c.width);
  }
}

TEST(SettingsSidebarWidthTests, TextIsMeasuredByItsWidestLineInTheFontAsked) {
  const FixedWidths widths({{"ab", 12}, {"cdef", 30}, {"", 0}});
  EXPECT_EQ(sidebarTextWidth("ab\ncdef", 13, FontWeight::semibold, widths), 30);
  EXPECT_EQ(std::get<0>(widths.measured.at(0)), "ab");
  EXPECT_EQ(std::get<0>(widths.measured.at(1)), "cdef");
  EXPECT_EQ(std::get<1>(widths.measured.at(1)), 13);
  EXPECT_EQ(std::get<2>(widths.measured.at(1)), FontWeight::semibold);
  // Empty lines are kept and measured; an empty text is one empty line.
  widths.measured.clear();
  EXPECT_EQ(sidebarTextWidth("cdef\n\n", 13, FontWeight::semibold, widths), 30);
  EXPECT_EQ(widths.measured.size(), 3u);
  EXPECT_EQ(sidebarTextWidth("", 13, FontWeight::semibold, widths), 0);

  widths.measured.clear();
  sidebarHeaderTextWidth("k4t4t", widths);
  EXPECT_EQ(widths.measured.at(0), std::make_tuple(std::string("k4t4t"), 18.0, FontWeight::bold));
}

TEST(SettingsSidebarEntryLookTests, SelectionWinsOverHoverAndEachStateHasItsColours) {
  const SidebarEntryLook selected{.fill = ColorSpec::system(SystemColor::accent, 0.13),
                                  .stroke = ColorSpec::system(SystemColor::accent, 0.22),
                                  .strokeWidth = 0.75,
                                  .foreground = ColorSpec::system(SystemColor::accent)};
  EXPECT_EQ(sidebarEntryLook(true, false), selected);
  EXPECT_EQ(sidebarEntryLook(true, true), selected);

  const SidebarEntryLook hovered = sidebarEntryLook(false, true);
  EXPECT_EQ(hovered.fill, ColorSpec::system(SystemColor::primary, 0.055));
  EXPECT_FALSE(hovered.stroke);
  EXPECT_EQ(hovered.foreground, ColorSpec::system(SystemColor::primary));

  const SidebarEntryLook idle = sidebarEntryLook(false, false);
  EXPECT_EQ(idle.fill.opacity, 0);
  EXPECT_FALSE(idle.stroke);
  EXPECT_EQ(idle.foreground, ColorSpec::system(SystemColor::secondary));
}

class SettingsSidebarContentTest : public ::testing::Test {
 protected:
  SettingsSidebarContent content(const std::string& selected,
                                 std::vector<SettingsSection> sections = settingsVisibleSections(),
                                 std::vector<SupplementalSettingsPage> pages = {}) {
    return settingsSidebarContent({.visibleSections = sections,
                                   .selectedSection = {selected},
                                   .supplementalPages = pages,
                                   .version = "2.4.1"},
                                  texts, widths);
  }

  static std::vector<std::string> raw(const std::vector<SettingsSidebarEntry>& entries) {
    std::vector<std::string> values;
    for (const auto& entry : entries) {
      values.push_back(entry.section.rawValue);
    }
    return values;
  }

  test::TestTextTable texts{{"settings.section.applications", "Applications"},
                            {"settings.section.applications.sidebar", "Apps"},
                            {"settings.section.buttons", "Buttons"},
                            {"settings.section.statistics", "Statistics"}};
  FixedWidths widths{{{"Applications", 150}, {"Apps", 40}, {"Buttons", 100}}};
};

TEST_F(SettingsSidebarContentTest, StatisticsStandsAloneAtTheBottomAndTheRestScrollsInOrder) {
  const auto shown = content("connection");
  EXPECT_EQ(
      raw(shown.listEntries),
      (std::vector<std::string>{"mapping", "connection", "applications", "transcripts", "about"}));
  ASSERT_TRUE(shown.bottomEntry);
  EXPECT_EQ(shown.bottomEntry->section, SettingsSection::statistics());
  EXPECT_EQ(shown.bottomEntry->title, "Statistics");
  EXPECT_EQ(shown.bottomEntry->systemImage, "person.crop.circle");
  EXPECT_EQ(shown.version, "2.4.1");

  const auto withoutStatistics =
      content("connection", {SettingsSection::mapping(), SettingsSection::about()});
  EXPECT_EQ(raw(withoutStatistics.listEntries), (std::vector<std::string>{"mapping", "about"}));
  EXPECT_FALSE(withoutStatistics.bottomEntry);
}

TEST_F(SettingsSidebarContentTest, OneEntryIsHighlightedAndCommonPhrasesHighlightsMapping) {
  for (const auto& [selected, highlighted] :
       {std::pair{"connection", "connection"}, std::pair{"commonPhrases", "mapping"},
        std::pair{"statistics", "statistics"}, std::pair{"permissions", ""}}) {
    SCOPED_TRACE(selected);
    const auto shown = content(selected);
    std::vector<std::string> selectedEntries;
    auto entries = shown.listEntries;
    entries.push_back(*shown.bottomEntry);
    for (const auto& entry : entries) {
      if (entry.isSelected) {
        selectedEntries.push_back(entry.section.rawValue);
      }
    }
    EXPECT_EQ(selectedEntries,
              *highlighted ? std::vector<std::string>{highlighted} : std::vector<std::string>{});
  }
}

TEST_F(SettingsSidebarContentTest, TitlesAndSymbolsAndTheWidthOverEveryTitle) {
  const auto shown = content("mapping");
  // The applications entry has its shorter sidebar title; its long title is never measured.
  EXPECT_EQ(shown.listEntries.at(2).title, "Apps");
  EXPECT_EQ(shown.listEntries.at(0).title, "Buttons");
  EXPECT_EQ(shown.listEntries.at(0).systemImage, "keyboard");
  EXPECT_EQ(shown.width, 156);
  bool measuredVersion = false;
  for (const auto& [line, size, weight] : widths.measured) {
    EXPECT_NE(line, "Applications");
    measuredVersion |= line == "2.4.1" && size == 12 && weight == FontWeight::regular;
  }
  EXPECT_TRUE(measuredVersion);
}

TEST_F(SettingsSidebarContentTest, SupplementalSectionTakesItsPagesSymbolAndNoTitle) {
  const std::vector<SupplementalSettingsPage> pages{{"extra", "Extra", "sparkles"},
                                                    {"extra", "Again", "link"}};
  const SettingsSection extra{"supplemental:extra"};
  EXPECT_EQ(sectionSystemImage(extra, pages), "sparkles");
  EXPECT_EQ(sectionSystemImage({"supplemental:other"}, pages), "square");
  EXPECT_EQ(sectionSystemImage({"macros"}, pages), "command.square");
  EXPECT_EQ(sidebarTitleString(extra, texts), "");
  EXPECT_EQ(sidebarTitleString({"macros"}, texts), "");
}

}  // namespace
}  // namespace kestrune
