// The button road bringing the HID settings into line with changed permissions on the
// simulated host, over a fake of its port: the follow-up with its line and public events, and
// the voice-key compatibility warning.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Kestrune/diagnostics/LogSegmentFiles.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/PermissionRecords.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "tests/support/PlainTextLog.h"
#include "tests/support/hid_monitor/HIDMonitorCalls.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/model/ButtonRoadTestbed.h"

namespace kestrune {
namespace {

using Lines = std::vector<std::string>;
using Testbed = kestrune::test::BridgeAppModelTestbed;

// The road of a selected remote with a HID monitor, whose monitor has reported `hidStatus`.
ButtonRoad& roadShowing(Testbed& bed, test::ButtonRoadTestbed& buttons, const char* hidStatus) {
  const lumaro::Uuid remote = bed.settings().profiles().registerHIDRemote("aa01");
  bed.settings().profiles().selectRemoteProfile(remote);
  ButtonRoad& road = buttons.make();
  road.startHIDMonitors(false);
  bed.mainQueue().runDue();
  test::HIDMonitorCalls(*road.hidMonitor("aa01")).onStatus(LocalizedMessage{hidStatus, {}});
  return road;
}

class ButtonRoadPermissionChangeTest : public ::testing::Test {
 protected:
  ButtonRoadPermissionChangeTest() {
    bed.settings().preferences().customMappingEnabled = true;
    bed.accessibility().setTrusted(true);
    bed.hidManagers().setListenAccess(true);
    buttons.make();
    buttons.port().isStarted = true;
  }

  ButtonRoad& road() { return buttons.road(); }
  // The HID settings applied while the permissions were as given; nothing logged after.
  void applyWith(HIDPermissionSnapshot permissions) {
    bed.hidManagers().setListenAccess(permissions.inputMonitoringGranted);
    bed.accessibility().setTrusted(permissions.accessibilityGranted);
    road().applyHIDSettings(true, false);
    bed.hidManagers().setListenAccess(true);
    bed.accessibility().setTrusted(true);
    bed.mainQueue().runDue();
    buttons.port().calls.clear();
    log.clear();
  }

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
  test::ButtonRoadTestbed buttons{bed};
  lumaro::ScopedLogCapture log;
};

TEST_F(ButtonRoadPermissionChangeTest, WhileStoppedOnlyTheHCIChannelIsDecidedAgain) {
  applyWith(HIDPermissionSnapshot{});
  buttons.port().isStarted = false;

  road().refreshHIDAfterPermissionChange();

  EXPECT_EQ(buttons.port().calls, Lines{"refreshK4HCIAvailability"});
  EXPECT_EQ(road().appliedHIDPermissions(), HIDPermissionSnapshot{});
  EXPECT_TRUE(log.linesStartingWith("HID PERMISSIONS").empty());
}

TEST_F(ButtonRoadPermissionChangeTest, UnchangedPermissionsWriteNothing) {
  const HIDPermissionSnapshot granted{.inputMonitoringGranted = true, .accessibilityGranted = true};
  applyWith(granted);
  buttons.published().isStreaming = true;

  road().refreshHIDAfterPermissionChange();

  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(permissionEvents().empty());
}

TEST_F(ButtonRoadPermissionChangeTest, AChangeIsLoggedRecordedAndAppliedOnce) {
  applyWith(HIDPermissionSnapshot{.inputMonitoringGranted = false, .accessibilityGranted = true});

  road().refreshHIDAfterPermissionChange();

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
  EXPECT_EQ(road().appliedHIDPermissions(),
            (HIDPermissionSnapshot{.inputMonitoringGranted = true, .accessibilityGranted = true}));
}

TEST_F(ButtonRoadPermissionChangeTest, NoFeatureDependingOnThePermissionsSkipsTheRun) {
  bed.settings().preferences().customMappingEnabled = false;
  applyWith(HIDPermissionSnapshot{});

  road().refreshHIDAfterPermissionChange();

  EXPECT_TRUE(log.linesStartingWith("HID PERMISSIONS").empty());
  EXPECT_EQ(road().appliedHIDPermissions(), HIDPermissionSnapshot{});
}

TEST(ButtonRoadVoiceKeyWarningTest, TheWarningNamesTheToolThatHoldsTheRemote) {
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
    bed.settings().preferences().customMappingEnabled = true;
    if (c.karabiner) {
      bed.workspace().launchApplication(
          lumaro::platform::RunningApplication{.processIdentifier = 7,
                                               .bundleIdentifier = "org.pqrs.Karabiner-Elements",
                                               .localizedName = "Karabiner-Elements"});
    }
    test::ButtonRoadTestbed buttons(bed);
    buttons.published().voiceShortcutStatus = LocalizedMessage{c.shortcutStatus, {}};
    ButtonRoad& road = roadShowing(bed, buttons, c.hidStatus);
    // As the Bluetooth remotes publish it once the remote is connected.
    buttons.published().isConnected = true;
    lumaro::ScopedLogCapture log;

    road.refreshVoiceKeyCompatibilityWarning();
    road.refreshVoiceKeyCompatibilityWarning();

    EXPECT_EQ(buttons.published().voiceKeyCompatibilityWarning.get(), c.expected);
    const std::string reason = !c.expected ? "none"
                               : *c.expected == VoiceKeyCompatibilityWarning::karabiner
                                   ? "karabiner"
                                   : "other_input_tool";
    EXPECT_EQ(
        log.linesStartingWith("HID VOICE_KEY_COMPATIBILITY"),
        c.expected ? Lines{"HID VOICE_KEY_COMPATIBILITY state=warning reason=" + reason} : Lines{});
  }
}

TEST(ButtonRoadVoiceKeyWarningTest, ADisconnectedRemoteClearsTheWarning) {
  Testbed bed;
  bed.settings().preferences().customMappingEnabled = true;
  test::ButtonRoadTestbed buttons(bed);
  // The warning shown while the remote was connected.
  buttons.published().isConnected = true;
  ButtonRoad& road = roadShowing(bed, buttons, "button_mapping.error.exclusive_access");
  ASSERT_EQ(buttons.published().voiceKeyCompatibilityWarning.get(),
            VoiceKeyCompatibilityWarning::otherInputTool);
  buttons.published().isConnected = false;
  lumaro::ScopedLogCapture log;

  road.refreshVoiceKeyCompatibilityWarning();

  EXPECT_EQ(buttons.published().voiceKeyCompatibilityWarning.get(), std::nullopt);
  EXPECT_EQ(log.linesStartingWith("HID VOICE_KEY_COMPATIBILITY"),
            Lines{"HID VOICE_KEY_COMPATIBILITY state=clear reason=none"});
}

}  // namespace
}  // namespace kestrune
