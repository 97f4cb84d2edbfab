// The coordinator bringing the voice key and the tap mode into line with the settings and the
// permissions on the simulated host: each answer of the voice-function mapping for the tap mode
// and for a modifier key, a busy tap session deferring the run, the permission follow-up with
// its line and public events, and the voice-key compatibility warning.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/chromecast/K4T4THCIStatus.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Kestrune/diagnostics/LogSegmentFiles.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/PermissionRecords.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/ButtonRoadState.h"
#include "Kestrune/model/state/LifecycleState.h"
#include "Kestrune/remote_buttons/RemoteVoiceFunctionMapper.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "tests/support/PlainTextLog.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using Lines = std::vector<std::string>;
using Testbed = kestrune::test::BridgeAppModelTestbed;

// What the remote's voice-function mapping answers when asked to neutralise the voice key.
enum class Mapping { neutralized, failedWithServices, noService };

// Scripts the remote's HID services so that neutralising answers `mapping`, and leaves the
// mapper holding that answer as the coordinator reads it after its own attempt.
void mapperAnswers(Testbed& bed, Mapping mapping) {
  if (mapping != Mapping::noService) {
    const auto service =
        bed.hidEventSystem().addKeyboardService(0x1001, 0x2717, 0x32B8, 0x3A000001);
    if (mapping == Mapping::failedWithServices) {
      bed.hidEventSystem().refuseWrites(service);
    }
  }
  bed.peer().voiceFunctionMapper().apply(false, true, false);
}

Lines voiceKeyLines(const lumaro::ScopedLogCapture& log) {
  Lines lines = log.linesStartingWith("VOICE KEY mode_");
  for (std::string& line : log.linesStartingWith("VOICE FN TAP mode_")) {
    lines.push_back(std::move(line));
  }
  return lines;
}

TEST(BridgeAppModelHIDSettingsTest, TheVoiceKeyFollowsWhatItsMappingAnswers) {
  struct Case {
    const char* name;
    VoiceKeyMode voiceKey;
    bool tapMode;
    bool trusted;
    Mapping mapping;
    bool streaming;
    bool fallback;
    // Afterwards.
    VoiceKeyMode voiceKeyAfter;
    bool tapModeAfter;
    bool tapSessionEnabled;
    std::optional<std::string> status;
    Lines lines;
  };
  const auto fn = VoiceKeyMode::function;
  const auto leftCommand = VoiceKeyMode::leftCommand;
  const std::string waiting = "voice_button.status.waiting";
  const std::string permission = "connection.voice_key_mode.command_permission";
  // What the mapping itself publishes once it has been applied outside voice.
  const std::string fnEnabled = "voice_button.status.fn_enabled";
  const std::string leftCommandEnabled = "voice_button.status.left_command_enabled";
  const Case cases[] = {
      {"tap mode neutralised",
       fn,
       true,
       true,
       Mapping::neutralized,
       false,
       true,
       fn,
       true,
       true,
       fnEnabled,
       {}},
      {"tap mode failing during voice",
       fn,
       true,
       true,
       Mapping::failedWithServices,
       true,
       true,
       fn,
       true,
       true,
       std::nullopt,
       {"VOICE FN TAP mode_preserved reason=voice_active_mapping_failed"}},
      {"tap mode failing without fallback",
       fn,
       true,
       true,
       Mapping::failedWithServices,
       false,
       false,
       fn,
       true,
       true,
       waiting,
       {"VOICE FN TAP mode_preserved reason=voice_start_mapping_failed"}},
      {"tap mode failing with fallback",
       fn,
       true,
       true,
       Mapping::failedWithServices,
       false,
       true,
       fn,
       false,
       false,
       waiting,
       {}},
      {"tap mode without a service",
       fn,
       true,
       true,
       Mapping::noService,
       false,
       true,
       fn,
       true,
       false,
       waiting,
       {"VOICE FN TAP mode_pending_mapping reason=no_matching_service"}},
      {"tap mode without accessibility",
       fn,
       true,
       false,
       Mapping::neutralized,
       false,
       true,
       fn,
       false,
       false,
       fnEnabled,
       {}},
      {"plain Fn",
       fn,
       false,
       true,
       Mapping::neutralized,
       false,
       true,
       fn,
       false,
       false,
       fnEnabled,
       {}},
      {"tap mode with a modifier key",
       leftCommand,
       true,
       true,
       Mapping::neutralized,
       false,
       true,
       leftCommand,
       false,
       false,
       leftCommandEnabled,
       {}},
      {"modifier without accessibility",
       leftCommand,
       false,
       false,
       Mapping::neutralized,
       false,
       true,
       leftCommand,
       false,
       false,
       permission,
       {"VOICE KEY mode_pending_permission mode=left_command"}},
      {"modifier without a service",
       leftCommand,
       false,
       true,
       Mapping::noService,
       false,
       true,
       leftCommand,
       false,
       false,
       waiting,
       {"VOICE KEY mode_pending_mapping reason=no_matching_service mode=left_command"}},
      {"modifier without a service or accessibility",
       VoiceKeyMode::rightOption,
       false,
       false,
       Mapping::noService,
       false,
       true,
       VoiceKeyMode::rightOption,
       false,
       false,
       permission,
       {"VOICE KEY mode_pending_permission_and_mapping mode=right_option"}},
      {"modifier failing during voice",
       leftCommand,
       false,
       true,
       Mapping::failedWithServices,
       true,
       true,
       leftCommand,
       false,
       false,
       waiting,
       {"VOICE KEY mode_preserved reason=voice_active_mapping_failed mode=left_command"}},
      {"modifier failing with fallback",
       leftCommand,
       false,
       true,
       Mapping::failedWithServices,
       false,
       true,
       fn,
       false,
       false,
       waiting,
       {"VOICE KEY mode_fallback reason=voice_mapping_failed mode=left_command"}},
      {"modifier failing without fallback",
       leftCommand,
       false,
       true,
       Mapping::failedWithServices,
       false,
       false,
       leftCommand,
       false,
       false,
       waiting,
       {"VOICE KEY mode_preserved reason=voice_start_mapping_failed mode=left_command"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Testbed bed;
    bed.settings().voiceKeyMode = c.voiceKey;
    bed.settings().voiceFnTapModeEnabled = c.tapMode;
    bed.accessibility().setTrusted(c.trusted);
    bed.hidManagers().setListenAccess(true);
    bed.makeModel();
    auto peer = bed.peer();
    mapperAnswers(bed, c.mapping);
    // An idle session left enabled by an earlier run.
    peer.voiceFnTapSession().setEnabled(true);
    peer.published().isStreaming = c.streaming;
    const LocalizedMessage statusBefore = peer.published().voiceShortcutStatus.get();
    lumaro::ScopedLogCapture log;

    bed.model().applyHIDSettings(c.fallback, false);

    EXPECT_EQ(bed.settings().voiceKeyMode.get(), c.voiceKeyAfter);
    EXPECT_EQ(bed.settings().voiceFnTapModeEnabled.get(), c.tapModeAfter);
    EXPECT_EQ(peer.voiceFnTapSession().isEnabled(), c.tapSessionEnabled);
    EXPECT_EQ(peer.published().voiceShortcutStatus->key, c.status.value_or(statusBefore.key));
    EXPECT_EQ(voiceKeyLines(log), c.lines);
    EXPECT_EQ(
        peer.buttons().appliedHIDPermissionSnapshot,
        (HIDPermissionSnapshot{.inputMonitoringGranted = true, .accessibilityGranted = c.trusted}));
  }
}

TEST(BridgeAppModelHIDSettingsTest, ABusyTapSessionDefersTheRunUntilItHasEnded) {
  Testbed bed;
  bed.settings().voiceFnTapModeEnabled = true;
  bed.accessibility().setTrusted(true);
  bed.makeModel();
  auto peer = bed.peer();
  VoiceFnTapSessionController& session = peer.voiceFnTapSession();
  session.setEnabled(true);
  ASSERT_TRUE(session.startVoice());
  ASSERT_FALSE(session.phase().is<VoiceFnTapPhase::Idle>());
  mapperAnswers(bed, Mapping::noService);
  bed.settings().voiceKeyMode = VoiceKeyMode::leftCommand;
  lumaro::ScopedLogCapture log;

  bed.model().applyHIDSettings(true, false);

  // The half-done session is ended, and its audio held back until the remote stops.
  EXPECT_FALSE(session.isEnabled());
  EXPECT_TRUE(session.phase().is<VoiceFnTapPhase::Idle>());
  EXPECT_TRUE(session.suppressAudioUntilRemoteStop());
  EXPECT_TRUE(voiceKeyLines(log).empty());

  session.stopVoice();
  EXPECT_EQ(voiceKeyLines(log),
            Lines{"VOICE KEY mode_pending_mapping reason=no_matching_service mode=left_command"});
}

class BridgeAppModelPermissionChangeTest : public ::testing::Test {
 protected:
  BridgeAppModelPermissionChangeTest() {
    bed.settings().customMappingEnabled = true;
    bed.accessibility().setTrusted(true);
    bed.hidManagers().setListenAccess(true);
    bed.makeModel();
    peer().lifecycle().started = true;
  }

  BridgeAppModelTestPeer peer() { return bed.peer(); }

  // The public events of the permission component in the application's log.
  Lines permissionEvents() {
    AppLogger& logger = bed.application().logger();
    logger.flush();
    Lines events;
    for (const std::string& message :
         lumaro::test::plainTextLogMessages(LogSegmentFiles::plaintextLogURL(logger.logURL()))) {
      if (message.find("component=permission") != std::string::npos) {
        events.push_back(message);
      }
    }
    return events;
  }

  Testbed bed;
  lumaro::ScopedLogCapture log;
};

TEST_F(BridgeAppModelPermissionChangeTest, WhileStoppedOnlyTheHCIChannelIsDecidedAgain) {
  peer().lifecycle().started = false;
  peer().buttons().appliedHIDPermissionSnapshot = HIDPermissionSnapshot{};
  bed.chromecast().setHasK4HCICandidate(true);
  peer().published().k4HCIStatus = K4T4THCIStatus::authorizationNeeded;

  bed.model().refreshHIDAfterPermissionChange();

  EXPECT_EQ(peer().published().k4HCIStatus.get(), K4T4THCIStatus::disabled);
  EXPECT_EQ(peer().buttons().appliedHIDPermissionSnapshot, HIDPermissionSnapshot{});
  EXPECT_TRUE(log.linesStartingWith("HID PERMISSIONS").empty());
}

TEST_F(BridgeAppModelPermissionChangeTest, UnchangedPermissionsWriteNothing) {
  const HIDPermissionSnapshot granted{.inputMonitoringGranted = true, .accessibilityGranted = true};
  peer().buttons().appliedHIDPermissionSnapshot = granted;
  peer().published().isStreaming = true;

  bed.model().refreshHIDAfterPermissionChange();

  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(permissionEvents().empty());
}

TEST_F(BridgeAppModelPermissionChangeTest, AChangeIsLoggedRecordedAndAppliedOnce) {
  peer().buttons().appliedHIDPermissionSnapshot =
      HIDPermissionSnapshot{.inputMonitoringGranted = false, .accessibilityGranted = true};

  bed.model().refreshHIDAfterPermissionChange();

  EXPECT_EQ(log.linesStartingWith("HID PERMISSIONS changed"),
            Lines{"HID PERMISSIONS changed input=false->true accessibility=true->true "
                  "recovery=apply_settings"});
  const Lines events = permissionEvents();
  ASSERT_EQ(events.size(), 2U);
  EXPECT_NE(events[0].find("action=input_monitoring"), std::string::npos);
  EXPECT_NE(events[1].find("action=accessibility"), std::string::npos);
  for (const std::string& event : events) {
    for (const char* field :
         {"phase=observed", "result=granted", "reason=status_changed", "source=app"}) {
      EXPECT_NE(event.find(field), std::string::npos) << event;
    }
  }
  EXPECT_EQ(peer().buttons().appliedHIDPermissionSnapshot,
            (HIDPermissionSnapshot{.inputMonitoringGranted = true, .accessibilityGranted = true}));
}

TEST_F(BridgeAppModelPermissionChangeTest, NoFeatureDependingOnThePermissionsSkipsTheRun) {
  bed.settings().customMappingEnabled = false;
  peer().buttons().appliedHIDPermissionSnapshot = HIDPermissionSnapshot{};

  bed.model().refreshHIDAfterPermissionChange();

  EXPECT_TRUE(log.linesStartingWith("HID PERMISSIONS").empty());
  EXPECT_EQ(peer().buttons().appliedHIDPermissionSnapshot, HIDPermissionSnapshot{});
}

TEST(BridgeAppModelVoiceKeyWarningTest, TheWarningNamesTheToolThatHoldsTheRemote) {
  struct Case {
    const char* hidStatus;
    const char* shortcutStatus;
    bool karabiner;
    std::optional<VoiceKeyCompatibilityWarning> expected;
  };
  const char* ready = "button_mapping.status.ready";
  const char* enabled = "voice_button.status.fn_enabled";
  const Case cases[] = {
      {"button_mapping.error.exclusive_access.karabiner", enabled, true,
       VoiceKeyCompatibilityWarning::karabiner},
      {"button_mapping.error.exclusive_access.karabiner", enabled, false,
       VoiceKeyCompatibilityWarning::otherInputTool},
      {"button_mapping.error.exclusive_access", enabled, true,
       VoiceKeyCompatibilityWarning::otherInputTool},
      {ready, "voice_button.status.waiting", true, VoiceKeyCompatibilityWarning::karabiner},
      {"button_mapping.status.waiting_for_device", enabled, false, std::nullopt},
      {"button_mapping.status.disconnected", enabled, true,
       VoiceKeyCompatibilityWarning::karabiner},
      {ready, enabled, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hidStatus) + " " + c.shortcutStatus);
    Testbed bed;
    bed.settings().customMappingEnabled = true;
    if (c.karabiner) {
      bed.workspace().launchApplication(
          lumaro::platform::RunningApplication{.processIdentifier = 7,
                                               .bundleIdentifier = "org.pqrs.Karabiner-Elements",
                                               .localizedName = "Karabiner-Elements"});
    }
    bed.makeModel();
    auto peer = bed.peer();
    peer.published().isConnected = true;
    peer.published().hidStatus = LocalizedMessage{c.hidStatus, {}};
    peer.published().voiceShortcutStatus = LocalizedMessage{c.shortcutStatus, {}};
    lumaro::ScopedLogCapture log;

    bed.model().refreshVoiceKeyCompatibilityWarning();
    bed.model().refreshVoiceKeyCompatibilityWarning();

    EXPECT_EQ(peer.published().voiceKeyCompatibilityWarning.get(), c.expected);
    const std::string reason = !c.expected ? "none"
                               : *c.expected == VoiceKeyCompatibilityWarning::karabiner
                                   ? "karabiner"
                                   : "other_input_tool";
    EXPECT_EQ(
        log.linesStartingWith("HID VOICE_KEY_COMPATIBILITY"),
        c.expected ? Lines{"HID VOICE_KEY_COMPATIBILITY state=warning reason=" + reason} : Lines{});
  }
}

TEST(BridgeAppModelVoiceKeyWarningTest, ADisconnectedRemoteClearsTheWarning) {
  Testbed bed;
  bed.settings().customMappingEnabled = true;
  bed.makeModel();
  auto peer = bed.peer();
  peer.published().voiceKeyCompatibilityWarning = VoiceKeyCompatibilityWarning::otherInputTool;
  peer.published().hidStatus = LocalizedMessage{"button_mapping.error.exclusive_access", {}};
  lumaro::ScopedLogCapture log;

  bed.model().refreshVoiceKeyCompatibilityWarning();

  EXPECT_EQ(peer.published().voiceKeyCompatibilityWarning.get(), std::nullopt);
  EXPECT_EQ(log.linesStartingWith("HID VOICE_KEY_COMPATIBILITY"),
            Lines{"HID VOICE_KEY_COMPATIBILITY state=clear reason=none"});
}

}  // namespace
}  // namespace kestrune
