// The filter chip row over a settings window, offscreen: the offered chips in order with the
// selected one marked, a tap on another chip selecting it (the page asked to scroll once), the
// selected chip doing nothing, and the row following the macro feature's visibility.

#include "Kestrune/settings_window/views/MappingActionFilterControl.h"

#include <gtest/gtest.h>

#include <QTest>

#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune::test {
namespace {

using F = MappingActionFilter;

class MappingActionFilterControlTest : public SettingsViewTest {
 protected:
  MappingActionFilterControlTest() { makeView(); }

  std::vector<F> shownFilters(const MappingActionFilterControl& control) {
    std::vector<F> filters;
    for (const auto* chip : control.chips()) {
      filters.push_back(chip->chip().filter);
    }
    return filters;
  }
  MappingFilterChipButton* chipOf(const MappingActionFilterControl& control, F filter) {
    for (auto* chip : control.chips()) {
      if (chip->chip().filter == filter) {
        return chip;
      }
    }
    return nullptr;
  }
};

TEST_F(MappingActionFilterControlTest, ChipsSelectTheirFilterOnceAndFollowTheMacroFeature) {
  MappingActionFilterControl control(view->ports().mappingEditor);
  control.resize(600, 32);
  control.show();
  EXPECT_EQ(control.height(), 32);
  EXPECT_EQ(shownFilters(control), visibleMappingActionFilters(false));
  EXPECT_TRUE(chipOf(control, F::all)->chip().selected);
  EXPECT_EQ(chipOf(control, F::basicKeys)->text().toStdString(),
            texts.text("button_mapping.action_filter.basic_keys"));

  QTest::mouseClick(chipOf(control, F::all), Qt::LeftButton);
  EXPECT_EQ(view->mapping().mappingFilterScrollRequest.get(), 0);
  QTest::mouseClick(chipOf(control, F::applications), Qt::LeftButton);
  EXPECT_EQ(view->mapping().mappingActionFilter.get(), F::applications);
  EXPECT_EQ(view->mapping().mappingFilterScrollRequest.get(), 1);

  queue.runDue();
  EXPECT_TRUE(chipOf(control, F::applications)->chip().selected);
  EXPECT_FALSE(chipOf(control, F::all)->chip().selected);

  macroFeature.isFeatureVisible = true;
  queue.runDue();
  EXPECT_EQ(shownFilters(control), visibleMappingActionFilters(true));
  QTest::mouseClick(chipOf(control, F::combinations), Qt::LeftButton);
  EXPECT_EQ(view->mapping().mappingActionFilter.get(), F::combinations);
  EXPECT_EQ(view->mapping().mappingFilterScrollRequest.get(), 2);
}

}  // namespace
}  // namespace kestrune::test
