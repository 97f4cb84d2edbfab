// The mapping page family's adapter over a settings window on the virtual main queue: it queues
// nothing while nothing follows it, gathers a turn's changes into one announcement read after the
// values settled (the store announces before it changes), tells of another selected remote first
// (one chosen while no page followed is no news to the next page), and carries the panels' acts
// to the window's roles and the store.

#include "Kestrune/settings_window/MappingPageAdapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"
#include "Kestrune/settings_window/SettingsMappingCoordinator.h"
#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "Kestrune/settings_window/ports/SettingsWindowPorts.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune::test {
namespace {

class MappingPageAdapterTest : public SettingsViewTest {
 protected:
  MappingPageAdapterTest() {
    settings->profiles().remoteDeviceProfiles = {remoteProfile(1, XiaomiRemoteModel::rc001),
                                                 remoteProfile(2, XiaomiRemoteModel::rc003)};
    settings->profiles().selectRemoteProfile(profileUuid(1));
    makeView();
    queue.runDue();
  }

  MappingPagePorts& ports() { return view->ports().mapping; }

  // Records each announcement as "remote" or "changed", with what the source read then.
  void follow() {
    followed.push_back(
        ports().page.selectedRemoteChanged().connect([this] { heard.push_back("remote"); }));
    followed.push_back(ports().page.changed().connect([this] {
      heard.push_back(std::string("changed custom=") +
                      (ports().page.isCustomMappingEnabled() ? "on" : "off"));
    }));
  }

  std::vector<std::string> heard;
  std::vector<lumaro::Subscription> followed;
};

TEST_F(MappingPageAdapterTest, NothingIsQueuedWhileNothingFollows) {
  settings->preferences().customMappingEnabled = true;
  view->mapping().selectedRemoteButton = RemoteButton::menu;
  EXPECT_EQ(queue.pendingCount(), 0u);

  follow();
  settings->preferences().customMappingEnabled = false;
  EXPECT_EQ(queue.pendingCount(), 1u);
  queue.runDue();

  // The page went: its changes are read afresh by the next one.
  followed.clear();
  settings->preferences().customMappingEnabled = true;
  view->mapping().selectedRemoteButton = RemoteButton::ok;
  EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST_F(MappingPageAdapterTest, ATurnsChangesAreAnnouncedOnceWithTheSettledValues) {
  follow();
  // The store announces before it changes: the announcement comes a turn later.
  settings->preferences().customMappingEnabled = true;
  view->mapping().selectedRemoteButton = RemoteButton::menu;
  coordinator.mapping.activeButtons = {RemoteButton::up};
  EXPECT_TRUE(heard.empty());
  queue.runDue();
  EXPECT_EQ(heard, std::vector<std::string>{"changed custom=on"});
  EXPECT_EQ(ports().page.selectedRemoteButton(), RemoteButton::menu);
  EXPECT_EQ(ports().page.activeRemoteButtons(), std::set<RemoteButton>{RemoteButton::up});

  heard.clear();
  queue.runDue();
  EXPECT_TRUE(heard.empty());
}

TEST_F(MappingPageAdapterTest, AnotherSelectedRemoteIsToldBeforeTheChange) {
  follow();
  settings->profiles().selectRemoteProfile(profileUuid(2));
  queue.runDue();
  EXPECT_EQ(heard, (std::vector<std::string>{"remote", "changed custom=off"}));
  EXPECT_EQ(ports().page.selectedRemote(),
            (MappingPageRemote{profileUuid(2), XiaomiRemoteModel::rc003}));

  // The same remote again, or another change: no new remote.
  heard.clear();
  settings->profiles().selectRemoteProfile(profileUuid(2));
  settings->preferences().customMappingEnabled = true;
  queue.runDue();
  EXPECT_EQ(heard, std::vector<std::string>{"changed custom=on"});

  heard.clear();
  settings->profiles().selectedRemoteProfileID = std::nullopt;
  queue.runDue();
  EXPECT_EQ(heard, (std::vector<std::string>{"remote", "changed custom=on"}));
  EXPECT_EQ(ports().page.selectedRemote(), std::nullopt);
}

TEST_F(MappingPageAdapterTest, APageMadeAfterAnotherRemoteWasChosenIsNotToldOfIt) {
  follow();
  followed.clear();
  // Chosen while no page is shown: the next page reads it as it is made.
  settings->profiles().selectRemoteProfile(profileUuid(2));
  queue.runDue();

  follow();
  settings->preferences().customMappingEnabled = true;
  queue.runDue();
  EXPECT_EQ(heard, std::vector<std::string>{"changed custom=on"});

  heard.clear();
  settings->profiles().selectRemoteProfile(profileUuid(1));
  queue.runDue();
  EXPECT_EQ(heard, (std::vector<std::string>{"remote", "changed custom=on"}));
}

TEST_F(MappingPageAdapterTest, ThePanelsActsReachTheRolesTheStoreAndTheCoordinator) {
  MappingPageRequests& requests = ports().requests;
  const MappingPanelSource& panels = ports().panels;

  requests.setSiriRemoteScrollArrowReversed(true);
  EXPECT_TRUE(settings->preferences().siriRemoteScrollArrowReversed.get());
  EXPECT_TRUE(panels.isSiriRemoteScrollArrowReversed());

  RemoteButtonGestureTiming draft = panels.gestureTimingDraft();
  draft.doubleClickMilliseconds = 400;
  requests.setGestureTimingDraft(draft);
  requests.setGestureTimingSaveConfirmed(true);
  EXPECT_EQ(view->mapping().gestureTimingDraft.get(), draft);
  EXPECT_TRUE(panels.isGestureTimingSaveConfirmed());
  requests.saveGestureTiming(draft, XiaomiRemoteModel::rc001);
  EXPECT_EQ(panels.storedGestureTiming(XiaomiRemoteModel::rc001), draft);
  EXPECT_NE(panels.storedGestureTiming(XiaomiRemoteModel::rc003), draft);

  calls.clear();
  requests.chooseVoiceKeyMode(VoiceKeyMode::function);
  requests.setVoiceFnTapModeEnabled(true);
  requests.startGestureLearning();
  EXPECT_EQ(calls,
            (std::vector<std::string>{"setVoiceKeyMode(fn)", "setVoiceFnTapModeEnabled(true)",
                                      "startButtonGestureLearning"}));
}

}  // namespace
}  // namespace kestrune::test
