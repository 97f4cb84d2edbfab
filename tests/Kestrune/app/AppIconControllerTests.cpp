#include "Kestrune/app/AppIconController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Log.h"

namespace kestrune {
namespace {

using Image = std::string;
using Lines = std::vector<std::string>;

class AppIconControllerTest : public testing::Test {
 protected:
  AppIconController<Image> controller(bool duckLoaded) {
    std::vector<AppIconOption<Image>> options;
    if (duckLoaded) {
      options.push_back({AppIconIdentifier::facetedDuck(), "duck", "duck.png"});
    }
    return AppIconController<Image>(AppIconCatalog<Image>("standard.png", std::move(options)),
                                    [this](const Image& image) { applied.push_back(image); });
  }

  Lines applied;
  lumaro::ScopedLogCapture log;
};

TEST_F(AppIconControllerTest, appliesAnAvailableChoiceAndNumbersEachChange) {
  auto icons = controller(true);
  EXPECT_EQ(icons.operationID(), 0U);
  EXPECT_EQ(icons.apply(AppIconIdentifier::standard(), "preference"),
            AppIconIdentifier::standard());
  EXPECT_EQ(icons.apply(AppIconIdentifier::facetedDuck(), "window_miniaturized"),
            AppIconIdentifier::facetedDuck());
  EXPECT_EQ(applied, (Lines{"standard.png", "duck.png"}));
  EXPECT_EQ(log.lines(),
            (Lines{"APP_ICON CHANGE operation_id=1 phase=requested source=preference "
                   "requested=standard",
                   "APP_ICON CHANGE operation_id=1 phase=completed result=applied "
                   "reason=selection_available applied=standard",
                   "APP_ICON CHANGE operation_id=2 phase=requested source=window_miniaturized "
                   "requested=faceted-duck",
                   "APP_ICON CHANGE operation_id=2 phase=completed result=applied "
                   "reason=selection_available applied=faceted-duck"}));
}

TEST_F(AppIconControllerTest, aChoiceWithoutItsImageFallsBackAndSaysSo) {
  auto withoutDuck = controller(false);
  EXPECT_EQ(withoutDuck.apply(AppIconIdentifier::facetedDuck(), "preference"),
            AppIconIdentifier::standard());
  auto withDuck = controller(true);
  EXPECT_EQ(withDuck.apply(AppIconIdentifier{"midnight-owl"}, "activation_policy"),
            AppIconIdentifier::facetedDuck());
  EXPECT_EQ(applied, (Lines{"standard.png", "duck.png"}));
  EXPECT_EQ(log.lines(),
            (Lines{"APP_ICON CHANGE operation_id=1 phase=requested source=preference "
                   "requested=unavailable",
                   "APP_ICON CHANGE operation_id=1 phase=completed result=fallback "
                   "reason=resource_unavailable applied=standard",
                   "APP_ICON CHANGE operation_id=1 phase=requested source=activation_policy "
                   "requested=unavailable",
                   "APP_ICON CHANGE operation_id=1 phase=completed result=fallback "
                   "reason=resource_unavailable applied=faceted-duck"}));
}

}  // namespace
}  // namespace kestrune
