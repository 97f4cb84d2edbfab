// The companion buttons against the application's: every companion button is the application
// button of the same raw value, and the application buttons no companion has convert to none.

#include "Kestrune/companion/CompanionRemoteButton.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {

using CompanionButton = lumaro_mac_remote_core::RemoteButton;

TEST(CompanionRemoteButton, EveryCompanionButtonIsTheApplicationButtonOfItsRawValue) {
  for (const CompanionButton button : lumaro::allCases<CompanionButton>()) {
    SCOPED_TRACE(std::string(lumaro::toRaw(button)));
    const auto converted = applicationButton(button);
    ASSERT_TRUE(converted);
    EXPECT_EQ(lumaro::toRaw(*converted), lumaro::toRaw(button));
    EXPECT_EQ(companionButton(*converted), button);
  }
}

TEST(CompanionRemoteButton, ApplicationButtonsWithoutACompanionConvertToNone) {
  std::size_t converted = 0;
  for (const RemoteButton button : lumaro::allCases<RemoteButton>()) {
    SCOPED_TRACE(std::string(lumaro::toRaw(button)));
    if (const auto companion = companionButton(button)) {
      ++converted;
      EXPECT_EQ(lumaro::toRaw(*companion), lumaro::toRaw(button));
    }
  }
  EXPECT_EQ(converted, lumaro::allCases<CompanionButton>().size());
  EXPECT_EQ(companionButton(RemoteButton::playPause), std::nullopt);
}

}  // namespace
}  // namespace kestrune
