// The onboarding window's port over the real coordinator answers as the coordinator does.

#include "Kestrune/model/chromecast_remote/ChromecastRemote.h"
#include "Kestrune/onboarding_controller/BridgeAppModelOnboardingCoordinator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/model/companion_remotes/CompanionRemotes.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/ChromecastVoiceState.h"
#include "Kestrune/model/voice_road/SiriRemoteState.h"
#include "LumaroMacRemoteCore/RemoteEndpointListeners.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

namespace core = lumaro_mac_remote_core;

TEST(BridgeAppModelOnboardingCoordinator, answersWhetherEachControlSourceIsConnectedAsTheModel) {
  const lumaro::Uuid xiaomi = lumaro::Uuid::parse("11111111-1111-4111-8111-111111111111").value();
  const lumaro::Uuid chromecast =
      lumaro::Uuid::parse("22222222-2222-4222-8222-222222222222").value();
  const lumaro::Uuid deleted = lumaro::Uuid::parse("33333333-3333-4333-8333-333333333333").value();
  test::BridgeAppModelTestbed bed;
  bed.settings().profiles().remoteDeviceProfiles =
      std::vector{test::remoteProfile(xiaomi, XiaomiRemoteModel::unknown),
                  test::remoteProfile(chromecast, XiaomiRemoteModel::chromecastVoiceRemote)};
  BridgeAppModel& model = bed.makeModel();
  BridgeAppModelOnboardingCoordinator port(model);

  const std::function<void()> arrangements[] = {
      [] {},
      [&] {
        bed.roles().bluetoothRemotes.showScreenshotConnectedProfiles(std::set{chromecast, deleted});
      },
      [&] { EXPECT_EQ(bed.roles().chromecastRemote.ensureProfile(), chromecast); },
      [&] { bed.roles().bluetoothRemotes.showScreenshotConnectedProfiles(std::set{xiaomi}); },
      [&] {
        // The running watch server reports its peer.
        CompanionRemotes& companions = bed.roles().companionRemotes;
        companions.enablePhoneRemoteConnection();
        model.startIfNeeded();
        companions.updateNearbyRemoteLifecycle("phone_connection_changed");
        bed.mainQueue().runDue();
        companions.watchRemoteListener().connectionStateChanged(true);
        bed.mainQueue().runDue();
        EXPECT_TRUE(model.published().isWatchRemoteConnected.get());
      },
      [&] { model.enableWebRemoteConnection(); },
      [&] {
        model.setWebRemoteState(
            core::WebRemoteSessionState{core::WebRemoteSessionState::Connected{}});
      },
  };
  int step = 0;
  for (const auto& arrange : arrangements) {
    arrange();
    for (const OnboardingControlSource source :
         {OnboardingControlSource::unselected, OnboardingControlSource::xiaomiRemote,
          OnboardingControlSource::siriRemote, OnboardingControlSource::chromecastRemote,
          OnboardingControlSource::appleCompanion, OnboardingControlSource::webRemote}) {
      EXPECT_EQ(port.isOnboardingControlSourceConnected(source),
                model.isOnboardingControlSourceConnected(source))
          << "after arrangement " << step << ", " << lumaro::toRaw(source);
    }
    ++step;
  }
  // The published values are the coordinator's own.
  EXPECT_EQ(&port.webRemoteState(), &model.published().webRemoteState);
  EXPECT_TRUE(port.isOnboardingControlSourceConnected(OnboardingControlSource::webRemote));
}

TEST(BridgeAppModelOnboardingCoordinator, forwardsThePermissionRequestsToTheModel) {
  test::BridgeAppModelTestbed bed;
  BridgeAppModel& model = bed.makeModel();
  BridgeAppModelOnboardingCoordinator port(model);
  port.setAutomaticHIDPermissionRequestsDeferred(true);
  EXPECT_TRUE(model.automaticHIDPermissionRequestsDeferred());
  port.setAutomaticHIDPermissionRequestsDeferred(false);
  EXPECT_FALSE(model.automaticHIDPermissionRequestsDeferred());

  port.requestInputMonitoringPermission();
  port.requestAccessibilityPermission();
  EXPECT_EQ(bed.workspace().openedURLs(),
            (std::vector<std::string>{
                "x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent",
                "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"}));
}

TEST(BridgeAppModelOnboardingCoordinator, theAudioMembersAreTheModelsOwn) {
  test::BridgeAppModelTestbed bed;
  BridgeAppModel& model = bed.makeModel();
  BridgeAppModelOnboardingCoordinator port(model);
  EXPECT_EQ(&port.audioStatus(), &model.published().audioStatus);
  // The level is clamped and stored as the model does it.
  port.updateOutputVolumePercent(1500);
  EXPECT_EQ(bed.settings().voiceAudio().outputVolumePercent.get(), 1000);
  port.updateOutputVolumePercent(260);
  EXPECT_EQ(bed.settings().voiceAudio().outputVolumePercent.get(), 260);
}

TEST(BridgeAppModelOnboardingCoordinator, theHCIChannelMembersAreTheModelsOwn) {
  test::BridgeAppModelTestbed bed;
  BridgeAppModel& model = bed.makeModel();
  BridgeAppModelOnboardingCoordinator port(model);
  EXPECT_EQ(&port.k4HCIStatus(), &model.published().k4HCIStatus);
  EXPECT_FALSE(port.hasK4HCICandidate());
  EXPECT_FALSE(port.canUseK4HCI());

  bed.peer().markStarted();
  bed.settings().preferences().customMappingEnabled = true;
  bed.chromecast().setHasK4HCICandidate(true);
  bed.chromecast().setSupportsHCIButtonChannel(true);
  bed.hidManagers().setListenAccess(true);
  EXPECT_TRUE(port.hasK4HCICandidate());
  EXPECT_TRUE(port.canUseK4HCI());

  // The switch goes through the coordinator, which finds Accessibility missing.
  bed.accessibility().setTrusted(false);
  port.setK4HCIEnabled(true);
  EXPECT_TRUE(bed.settings().preferences().chromecastHCIButtonsEnabled.get());
  EXPECT_EQ(port.k4HCIStatus().get(), K4T4THCIStatus::permissionRequired);
  EXPECT_FALSE(port.hciRequested());

  // The authorize passes no permissions: the coordinator reads them now.
  bed.accessibility().setTrusted(true);
  port.authorizeK4HCI();
  EXPECT_TRUE(port.hciRequested());
  const auto& calls = bed.chromecast().calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "hci.start"), 1);
}

}  // namespace
}  // namespace kestrune
