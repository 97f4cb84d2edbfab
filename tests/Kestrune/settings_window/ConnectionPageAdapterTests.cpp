// The connection family's adapter over a window on a recording coordinator: what the store, the
// coordinator and the connection role announce reaches the family's followers once, on the next
// turn of the main queue, when the reads give the new values; nothing is queued while nobody
// follows; and the requests that write the store do so before they reach the coordinator.

#include "Kestrune/settings_window/ConnectionPageAdapter.h"

#include <functional>
#include <string>
#include <vector>

#include "Kestrune/chromecast/ChromecastVoiceMode.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/ports/ConnectionPagePorts.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune::test {
namespace {

class ConnectionPageAdapterTest : public SettingsViewTest {
 protected:
  ConnectionPageAdapterTest() { makeView(); }

  ConnectionPagePorts& ports() { return view->ports().connection; }
};

TEST_F(ConnectionPageAdapterTest, EachAnnouncementReachesTheFollowersOnceOnTheNextTurn) {
  // What a follower reads when told: the value announced, never the one before it.
  std::vector<std::string> read;
  const auto following = ports().source.changed().connect(
      [&] { read.push_back(ports().source.selectedAudioDeviceUID()); });
  struct Case {
    const char* what;
    std::function<void()> announce;
  };
  const std::vector<Case> cases = {
      {"a setting", [&] { settings->voiceAudio().selectedAudioDeviceUID = "studio-uid"; }},
      {"the coordinator", [&] { coordinator.window.objectWillChange().emit(); }},
      {"the devices panel's fold",
       [&] { view->connection().showsPreviouslyConnectedDevices = false; }},
      {"several in one turn",
       [&] {
         settings->voiceAudio().selectedAudioDeviceUID = "built-in-uid";
         coordinator.window.objectWillChange().emit();
         ports().deviceRequests.setShowsPreviouslyConnectedDevices(true);
       }},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    read.clear();
    each.announce();
    EXPECT_TRUE(read.empty()) << "not before the next turn";
    queue.runDue();
    EXPECT_EQ(read, std::vector<std::string>{settings->voiceAudio().selectedAudioDeviceUID.get()});
  }
  EXPECT_TRUE(ports().devices.showsPreviouslyConnectedDevices());

  // Another role's field is not the family's.
  read.clear();
  view->statistics().selectedStatisticsDate = lumaro::Date{};
  queue.runDue();
  EXPECT_TRUE(read.empty());
}

TEST_F(ConnectionPageAdapterTest, NothingIsQueuedWhileNobodyFollows) {
  settings->voiceAudio().selectedAudioDeviceUID = "studio-uid";
  coordinator.window.objectWillChange().emit();
  EXPECT_EQ(queue.runDue(), 0u);
}

TEST_F(ConnectionPageAdapterTest, StoringRequestsWriteTheStoreBeforeTheCoordinatorActs) {
  ports().requests.selectOutputDevice("studio-uid");
  EXPECT_EQ(settings->voiceAudio().selectedAudioDeviceUID.get(), "studio-uid");
  ports().requests.chooseChromecastVoiceMode(ChromecastVoiceMode::hold);
  EXPECT_EQ(settings->voiceAudio().chromecastVoiceMode.get(), ChromecastVoiceMode::hold);
  EXPECT_EQ(calls, (std::vector<std::string>{"applyAudioSettings(settings_change)",
                                             "syncChromecastRuntimeState"}));

  calls.clear();
  settings->onboarding().onboardingCompletedVersion = 2;
  ports().deviceRequests.setUpNewRemote();
  EXPECT_EQ(settings->onboarding().onboardingCompletedVersion.get(), 0);
  ports().deviceRequests.selectRemoteProfile(profileUuid(1));
  EXPECT_EQ(calls,
            (std::vector<std::string>{"noteManualRemoteProfileSelection",
                                      "selectRemoteProfile(" + profileUuid(1).uuidString() + ")"}));
}

}  // namespace
}  // namespace kestrune::test
