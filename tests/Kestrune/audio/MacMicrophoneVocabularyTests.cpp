// The Mac microphone's failure vocabulary (raw values, error codes by declaration position,
// unknown texts read as no failure) and the default input policy's choice.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Kestrune/audio/MacMicrophoneDefaultInputPolicy.h"
#include "Kestrune/audio/MacMicrophoneFailure.h"

namespace kestrune {
namespace {

TEST(MacMicrophoneFailureTest, RawValuesRoundTripAndCodesFollowTheDeclaration) {
  std::set<std::string_view> raws;
  long long position = 0;
  for (auto failure : lumaro::allCases<MacMicrophoneFailure>()) {
    EXPECT_TRUE(raws.insert(lumaro::toRaw(failure)).second);
    EXPECT_EQ(lumaro::fromRaw<MacMicrophoneFailure>(lumaro::toRaw(failure)), failure);
    EXPECT_EQ(errorCode(failure), position++);
  }
  EXPECT_EQ(raws.size(), 11U);
  EXPECT_EQ(errorCode(MacMicrophoneFailure::inputUnavailable), 4);
  EXPECT_EQ(lumaro::toRaw(MacMicrophoneFailure::inputMonitoring), "input_monitoring");
  EXPECT_EQ(lumaro::fromRaw<MacMicrophoneFailure>("microphone_on_fire"), std::nullopt);
  EXPECT_EQ(lumaro::fromRaw<MacMicrophoneFailure>("Capture"), std::nullopt);
}

TEST(MacMicrophoneDefaultInputPolicyTest, PrefersTheListedSystemDefaultThenTheFirstBuiltIn) {
  using Policy = MacMicrophoneDefaultInputPolicy;
  const AudioDeviceInfo builtIn{2, "BuiltInMicrophoneDevice", "MacBook Pro Microphone"};
  const AudioDeviceInfo usbMic{5, "usb-mic", "Desk Microphone"};
  const AudioDeviceInfo secondBuiltIn{7, "BuiltInLineInput", "Line In"};
  // The default as the system reports it, under an identifier the list no longer has.
  const AudioDeviceInfo defaultUnderOldID{99, "usb-mic", "Desk Microphone (old)"};
  struct Case {
    const char* name;
    std::vector<AudioDeviceInfo> available;
    std::optional<AudioDeviceInfo> systemDefault;
    std::set<std::uint32_t> builtIns;
    std::optional<Policy::Selection> expected;
  };
  const Case cases[] = {
      {"listed default beats an earlier built-in",
       {builtIn, usbMic},
       defaultUnderOldID,
       {2},
       Policy::Selection{usbMic, Policy::Source::systemDefault}},
      {"unlisted default: first built-in in list order",
       {usbMic, secondBuiltIn, builtIn},
       AudioDeviceInfo{3, "gone", "Gone"},
       {2, 7},
       Policy::Selection{secondBuiltIn, Policy::Source::builtIn}},
      {"no default: first built-in",
       {usbMic, builtIn},
       std::nullopt,
       {2},
       Policy::Selection{builtIn, Policy::Source::builtIn}},
      {"neither", {usbMic}, std::nullopt, {2}, std::nullopt},
      {"nothing listed", {}, defaultUnderOldID, {2}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Policy::select(c.available, c.systemDefault, c.builtIns), c.expected);
  }
  EXPECT_EQ(lumaro::toRaw(Policy::Source::systemDefault), "system_default");
  EXPECT_EQ(lumaro::toRaw(Policy::Source::builtIn), "built_in");
}

}  // namespace
}  // namespace kestrune
