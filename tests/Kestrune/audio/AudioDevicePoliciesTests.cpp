#include "Kestrune/audio/AudioDevicePolicies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/MacMicrophoneDefaultInputPolicy.h"
#include "Kestrune/audio/MacMicrophoneFailure.h"
#include "Kestrune/audio/SystemAudioSuspensionState.h"
#include "Kestrune/audio/VirtualAudioPlayback.h"
#include "Platform/audio/sim/SimAudioHardware.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/RawValueTable.h"

namespace kestrune {
namespace {

using Kind = VirtualAudioDeviceDiagnosticKind;
using Source = VirtualAudioSelectionRecoverySource;
using Reason = VirtualAudioSelectionRecoveryReason;

const AudioDeviceInfo kDunsalo{11, "Dunsalo2ch_UID", "Dunsalo 2ch"};
const AudioDeviceInfo kBlackHole{12, "BlackHole2ch_UID", "BlackHole 2ch"};
const AudioDeviceInfo kSpeakers{13, "BuiltInSpeakerDevice", "MacBook Pro Speakers"};

TEST(VirtualAudioDeviceDiagnosticKind, ClassifiesByExactUIDOrName) {
  struct Case {
    const char* uid;
    const char* name;
    Kind kind;
  };
  const Case cases[] = {
      {"Dunsalo2ch_UID", "Renamed", Kind::dunsalo2ch},
      {"any-uid", "Dunsalo 2ch", Kind::dunsalo2ch},
      {"any-uid", "dunsalo 2ch", Kind::other},
      {"any-uid", "Dunsalo 2ch ", Kind::other},
      {"dunsalo2ch_uid", "Renamed", Kind::other},
      {"BlackHole2ch_UID", "Renamed", Kind::blackHole2ch},
      {"any-uid", "BlackHole 2ch", Kind::blackHole2ch},
      {"BlackHole16ch_UID", "BlackHole 16ch", Kind::other},
      // The Dunsalo rule is asked first.
      {"BlackHole2ch_UID", "Dunsalo 2ch", Kind::dunsalo2ch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.uid) + " / " + c.name);
    EXPECT_EQ(classify(AudioDeviceInfo{5, c.uid, c.name}), c.kind);
  }
  EXPECT_EQ(classify(std::optional<AudioDeviceInfo>()), Kind::unavailable);
  EXPECT_EQ(classify(std::optional<AudioDeviceInfo>(kSpeakers)), Kind::other);
}

TEST(AudioDeviceInfo, DeviceWithUIDFindsTheFirstListedMatchOnly) {
  const AudioDeviceInfo laterTwin{9, kSpeakers.uid, "Second speakers"};
  EXPECT_EQ(deviceWithUID({kSpeakers, kBlackHole, laterTwin}, kSpeakers.uid), kSpeakers);
  EXPECT_EQ(deviceWithUID({kSpeakers, kBlackHole}, kBlackHole.uid), kBlackHole);
  EXPECT_EQ(deviceWithUID({kSpeakers}, kSpeakers.name), std::nullopt);
  EXPECT_EQ(deviceWithUID({kSpeakers}, ""), std::nullopt);
  EXPECT_EQ(deviceWithUID({}, kSpeakers.uid), std::nullopt);
}

TEST(VoiceOutputDevicePolicy, CompatibleWhenASupportedVirtualDeviceIsPresent) {
  EXPECT_FALSE(VoiceOutputDevicePolicy::hasCompatibleDevice({}));
  EXPECT_FALSE(VoiceOutputDevicePolicy::hasCompatibleDevice({kSpeakers}));
  EXPECT_TRUE(VoiceOutputDevicePolicy::hasCompatibleDevice({kSpeakers, kBlackHole}));
  EXPECT_TRUE(VoiceOutputDevicePolicy::hasCompatibleDevice({kDunsalo}));
}

TEST(VirtualAudioSelectionRecoveryPolicy, FirstMatchingRowDecides) {
  struct Case {
    const char* name;
    const char* selected;
    const char* remembered;
    std::vector<AudioDeviceInfo> available;
    bool history;
    VirtualAudioSelectionRecoveryDecision decision;
  };
  const std::vector<AudioDeviceInfo> both{kSpeakers, kDunsalo, kBlackHole};
  const Case cases[] = {
      {"current selection present",
       "BlackHole2ch_UID",
       "Dunsalo2ch_UID",
       both,
       false,
       {"BlackHole2ch_UID", Source::currentSelection, std::nullopt, Kind::blackHole2ch, 2}},
      {"current selection absent",
       "Gone_UID",
       "",
       both,
       true,
       {"Gone_UID", Source::currentSelection, std::nullopt, Kind::unavailable, 2}},
      {"current selection not a virtual device",
       "BuiltInSpeakerDevice",
       "",
       {kSpeakers},
       true,
       {"BuiltInSpeakerDevice", Source::currentSelection, std::nullopt, Kind::other, 0}},
      {"remembered present, not tested for support",
       "",
       "BuiltInSpeakerDevice",
       both,
       false,
       {"BuiltInSpeakerDevice", Source::rememberedSelection, std::nullopt, Kind::other, 2}},
      {"remembered absent",
       "",
       "Gone_UID",
       {kDunsalo},
       true,
       {std::nullopt, Source::none, Reason::rememberedDeviceUnavailable, Kind::unavailable, 1}},
      {"no history, one candidate",
       "",
       "",
       {kDunsalo},
       false,
       {std::nullopt, Source::none, Reason::noHistory, Kind::unavailable, 1}},
      {"unique candidate",
       "",
       "",
       {kSpeakers, kDunsalo},
       true,
       {"Dunsalo2ch_UID", Source::uniqueHistoricalCandidate, std::nullopt, Kind::dunsalo2ch, 1}},
      {"no candidate",
       "",
       "",
       {kSpeakers},
       true,
       {std::nullopt, Source::none, Reason::noSupportedCandidate, Kind::unavailable, 0}},
      {"two candidates",
       "",
       "",
       both,
       true,
       {std::nullopt, Source::none, Reason::multipleSupportedCandidates, Kind::unavailable, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VirtualAudioSelectionRecoveryPolicy::resolve(c.selected, c.remembered, c.available,
                                                           c.history),
              c.decision);
  }
}

TEST(DefaultInputFallbackPolicy, PreferredThenBuiltInThenFirst) {
  const AudioDeviceInfo usb{21, "usb", "USB Mic"};
  const AudioDeviceInfo builtIn{22, "builtin", "Built-in Mic"};
  const AudioDeviceInfo other{23, "other", "Other Mic"};
  const std::vector<AudioDeviceInfo> devices{kDunsalo, usb, builtIn, other};
  const std::set<std::uint32_t> builtIns{22};
  struct Case {
    const char* name;
    const char* excluding;
    std::set<std::uint32_t> builtIns;
    std::optional<std::string> preferred;
    std::optional<std::uint32_t> chosen;
  };
  const Case cases[] = {
      {"preferred present", "Dunsalo2ch_UID", builtIns, "other", 23},
      {"preferred absent", "Dunsalo2ch_UID", builtIns, "gone", 22},
      {"no preference", "Dunsalo2ch_UID", builtIns, std::nullopt, 22},
      {"preferred is the excluded device", "other", builtIns, "other", 22},
      {"no built-in input", "Dunsalo2ch_UID", {}, std::nullopt, 21},
      {"built-in excluded", "builtin", builtIns, std::nullopt, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto chosen = DefaultInputFallbackPolicy::preferredFallback(devices, c.excluding, c.builtIns,
                                                                c.preferred);
    ASSERT_EQ(chosen.has_value(), c.chosen.has_value());
    if (chosen) {
      EXPECT_EQ(chosen->id, *c.chosen);
    }
  }
  EXPECT_EQ(DefaultInputFallbackPolicy::preferredFallback({kDunsalo}, "Dunsalo2ch_UID", {},
                                                          "Dunsalo2ch_UID"),
            std::nullopt);
}

TEST(SystemAudioSuspensionState, EventsAddAndRemoveTheirReasons) {
  using Event = SystemAudioLifecycleEvent;
  SystemAudioSuspensionState state;
  EXPECT_EQ(state.diagnostic(), "none");
  struct Step {
    Event event;
    bool changed;
    const char* diagnostic;
  };
  const Step steps[] = {
      {Event::screenDidSleep, false, "none"},
      {Event::sessionDidResignActive, true, "session_inactive"},
      {Event::sessionDidResignActive, false, "session_inactive"},
      {Event::systemWillSleep, true, "session_inactive,system_sleeping"},
      {Event::screenDidWake, false, "session_inactive,system_sleeping"},
      {Event::sessionDidBecomeActive, true, "system_sleeping"},
      {Event::sessionDidBecomeActive, false, "system_sleeping"},
      {Event::systemDidWake, true, "none"},
      {Event::systemDidWake, false, "none"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(lumaro::toRaw(step.event)));
    EXPECT_EQ(state.apply(step.event), step.changed);
    EXPECT_EQ(state.diagnostic(), step.diagnostic);
    EXPECT_EQ(state.isSuspended(), std::string(step.diagnostic) != "none");
  }
  // Raw values sort as text, whatever the order of the members.
  state.reasons = {SystemAudioSuspensionReason::systemSleeping,
                   SystemAudioSuspensionReason::screenSleeping};
  EXPECT_EQ(state.diagnostic(), "screen_sleeping,system_sleeping");
}

TEST(ClosedDisplayRemoteInput, StartsWithoutALeaseAndReadsTheLid) {
  const ClosedDisplayRemoteInput input;
  EXPECT_EQ(input.lease, std::nullopt);
  EXPECT_FALSE(input.manuallyOverridden);
  lumaro::platform::SimAudioHardware hardware;
  EXPECT_FALSE(ClosedDisplayRemoteInput::isLidClosed(hardware));
  hardware.setLidClosed(true);
  EXPECT_TRUE(ClosedDisplayRemoteInput::isLidClosed(hardware));
}

TEST(AudioVocabulary, RawValueTablesAreSound) {
  lumaro::test::expectSoundRawValueTable<VirtualAudioDeviceDiagnosticKind>();
  lumaro::test::expectSoundRawValueTable<VirtualAudioSelectionRecoverySource>();
  lumaro::test::expectSoundRawValueTable<VirtualAudioSelectionRecoveryReason>();
  lumaro::test::expectSoundRawValueTable<SystemAudioLifecycleEvent>();
  lumaro::test::expectSoundRawValueTable<SystemAudioSuspensionReason>();
  lumaro::test::expectSoundRawValueTable<VirtualAudioDrainOutcome>();
  lumaro::test::expectSoundRawValueTable<MacMicrophoneFailure>();
  lumaro::test::expectSoundRawValueTable<MacMicrophoneDefaultInputPolicy::Source>();
  EXPECT_EQ(lumaro::fromRaw<SystemAudioLifecycleEvent>("system_did_wake"),
            SystemAudioLifecycleEvent::systemDidWake);
}

TEST(AudioVocabulary, LoggedRawValuesMatchTheGoldenFile) {
  using lumaro::test::rawValueLines;
  lumaro::test::expectMatchesGoldenFile(
      "tests/Kestrune/audio/LoggedRawValues.golden",
      rawValueLines<VirtualAudioDeviceDiagnosticKind>("VirtualAudioDeviceDiagnosticKind") +
          rawValueLines<VirtualAudioSelectionRecoverySource>(
              "VirtualAudioSelectionRecoverySource") +
          rawValueLines<VirtualAudioSelectionRecoveryReason>(
              "VirtualAudioSelectionRecoveryReason") +
          rawValueLines<SystemAudioLifecycleEvent>("SystemAudioLifecycleEvent") +
          rawValueLines<SystemAudioSuspensionReason>("SystemAudioSuspensionReason") +
          rawValueLines<VirtualAudioDrainOutcome>("VirtualAudioDrainOutcome") +
          rawValueLines<MacMicrophoneFailure>("MacMicrophoneFailure") +
          rawValueLines<MacMicrophoneDefaultInputPolicy::Source>(
              "MacMicrophoneDefaultInputPolicy.Source"));
}

}  // namespace
}  // namespace kestrune
