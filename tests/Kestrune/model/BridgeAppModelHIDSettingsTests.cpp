// The coordinator bringing the voice key and the tap mode into line with the settings and the
// permissions on the simulated host: each answer of the voice-function mapping for the tap mode
// and for a modifier key, and a busy tap session deferring the run.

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
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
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

// Scripts the remote's HID services so that neutralising answers `mapping` when the coordinator
// maps the voice key.
void mapperAnswers(Testbed& bed, Mapping mapping) {
  if (mapping != Mapping::noService) {
    const auto service =
        bed.hidEventSystem().addKeyboardService(0x1001, 0x2717, 0x32B8, 0x3A000001);
    if (mapping == Mapping::failedWithServices) {
      bed.hidEventSystem().refuseWrites(service);
    }
  }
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
    bed.settings().voiceAudio().voiceKeyMode = c.voiceKey;
    bed.settings().voiceAudio().voiceFnTapModeEnabled = c.tapMode;
    bed.accessibility().setTrusted(c.trusted);
    bed.hidManagers().setListenAccess(true);
    bed.makeModel();
    auto peer = bed.peer();
    mapperAnswers(bed, c.mapping);
    // An idle session left enabled by an earlier run.
    bed.roles().voiceRoad.voiceFnTapSession().setEnabled(true);
    if (c.streaming) {
      // Voice streams: the voice road has opened its session.
      peer.beginVoiceSessionIfNeeded(std::nullopt);
    }
    const LocalizedMessage statusBefore = peer.model().published().voiceShortcutStatus.get();
    lumaro::ScopedLogCapture log;

    bed.model().applyHIDSettings(c.fallback, false);

    EXPECT_EQ(bed.settings().voiceAudio().voiceKeyMode.get(), c.voiceKeyAfter);
    EXPECT_EQ(bed.settings().voiceAudio().voiceFnTapModeEnabled.get(), c.tapModeAfter);
    EXPECT_EQ(bed.roles().voiceRoad.voiceFnTapSession().isEnabled(), c.tapSessionEnabled);
    EXPECT_EQ(peer.model().published().voiceShortcutStatus->key,
              c.status.value_or(statusBefore.key));
    EXPECT_EQ(voiceKeyLines(log), c.lines);
    EXPECT_EQ(
        bed.roles().buttonRoad.appliedHIDPermissions(),
        (HIDPermissionSnapshot{.inputMonitoringGranted = true, .accessibilityGranted = c.trusted}));
  }
}

TEST(BridgeAppModelHIDSettingsTest, ABusyTapSessionDefersTheRunUntilItHasEnded) {
  Testbed bed;
  bed.settings().voiceAudio().voiceFnTapModeEnabled = true;
  bed.accessibility().setTrusted(true);
  bed.makeModel();
  VoiceFnTapSessionController& session = bed.roles().voiceRoad.voiceFnTapSession();
  session.setEnabled(true);
  ASSERT_TRUE(session.startVoice());
  ASSERT_FALSE(session.phase().is<VoiceFnTapPhase::Idle>());
  mapperAnswers(bed, Mapping::noService);
  bed.settings().voiceAudio().voiceKeyMode = VoiceKeyMode::leftCommand;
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

}  // namespace
}  // namespace kestrune
