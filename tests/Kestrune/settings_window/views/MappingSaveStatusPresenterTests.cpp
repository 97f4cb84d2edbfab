// What a mapping editor's save status row shows for each record it may read: the first line of
// the table that applies, its colour and tip, and the two links; every text in both string
// tables; the capsule's two fills.

#include "Kestrune/settings_window/views/MappingSaveStatusPresenter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/StringTables.h"

namespace kestrune {
namespace {

using Outcome = ButtonMappingWriteRecovery::Outcome;
using Tone = MappingSaveStatusTone;

struct Case {
  const char* name;
  std::optional<Outcome> outcome;
  bool retry = false;
  bool cleared = false;
  bool clearFailed = false;
  bool writable = true;
  bool profileEdited = false;
  bool holdOnly = false;
  std::string_view key;
  Tone tone;
  bool tip;
  bool retryShown;
  bool restoreShown;
};

TEST(MappingSaveStatusPresenter, theFirstLineThatAppliesIsShown) {
  const std::vector<Case> cases{
      // Undetermined beats everything, even a row that cannot write.
      {"unknown, not writable", Outcome::unknown, false, false, true, false, true, false,
       "button_mapping.save.unknown", Tone::failure, true, false, true},
      {"profile edited", Outcome::failed, true, false, false, false, true, false,
       "button_mapping.save.unsupported", Tone::plain, false, false, false},
      {"read only", std::nullopt, false, false, false, false, false, false,
       "button_mapping.save.read_only", Tone::plain, false, false, false},
      {"hold reset failed", Outcome::saved, false, false, true, true, false, false,
       "button_mapping.hold.clear_failed_by_action", Tone::failure, false, false, true},
      {"hold reset", Outcome::saved, false, true, false, true, false, false,
       "button_mapping.hold.cleared_by_action", Tone::success, false, false, false},
      {"idle", std::nullopt, false, false, false, true, false, false,
       "button_mapping.save.automatic", Tone::secondary, true, false, false},
      {"saved", Outcome::saved, false, false, false, true, false, false,
       "button_mapping.save.success", Tone::success, true, false, false},
      {"failed binding", Outcome::failed, true, false, false, true, false, false,
       "button_mapping.save.failed", Tone::failure, true, true, false},
      {"failed hold", Outcome::failed, true, false, false, true, false, true,
       "button_mapping.save.hold_failed", Tone::failure, true, true, false},
  };
  const test::StringTable english = test::englishStringTable();
  const test::StringTable chinese = test::chineseStringTable();
  for (const Case& c : cases) {
    ButtonMappingSaveState shown;
    shown.outcome = c.outcome;
    if (c.retry) {
      shown.retry = ButtonMappingSaveState::RetryHold{RemoteButtonHoldMode::repeatSingle};
    }
    shown.holdClearedByActionChange = c.cleared;
    shown.holdClearFailedByActionChange = c.clearFailed;
    const auto layout = mappingSaveStatusLayout({shown, c.writable, c.profileEdited, c.holdOnly});
    EXPECT_EQ(layout,
              (MappingSaveStatusLayout{c.key, c.tone, c.tip ? std::optional(c.key) : std::nullopt,
                                       c.retryShown, c.restoreShown}))
        << c.name;
    EXPECT_TRUE(english.contains(std::string(c.key))) << c.key;
    EXPECT_TRUE(chinese.contains(std::string(c.key))) << c.key;
  }
  EXPECT_TRUE(english.contains(std::string(kMappingSaveRetryKey)));
  EXPECT_TRUE(chinese.contains(std::string(kMappingSaveRetryKey)));
}

TEST(MappingSaveStatusPresenter, theCapsuleIsOpaqueGreenInBothAppearances) {
  using lumaro::viewkit::Appearance;
  auto bytes = [](const lumaro::viewkit::Rgba& color) {
    return std::vector<long>{std::lround(color.red * 255), std::lround(color.green * 255),
                             std::lround(color.blue * 255), std::lround(color.alpha * 255)};
  };
  EXPECT_EQ(bytes(kMappingSaveSuccessCapsule.resolved(Appearance::light)),
            (std::vector<long>{18, 112, 74, 255}));
  EXPECT_EQ(bytes(kMappingSaveSuccessCapsule.resolved(Appearance::dark)),
            (std::vector<long>{26, 122, 82, 255}));
}

}  // namespace
}  // namespace kestrune
