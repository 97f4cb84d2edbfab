// The remote panels' decisions over a recording coordinator: the cards' values and actions, the
// devices panel's history and Bluetooth block, the panel of the remote in use with its photo,
// status lines and empty state, the selector's cards in either form, its reveals, and the
// battery policy.

#include "Kestrune/settings_window/views/RemoteDevicesPresenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings_window/RemoteBatteryPresentationPolicy.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune {
namespace {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::SystemColor;
using Kind = ConnectionRemotePhotoChoice::Kind;
using Status = RemoteDeviceCardStatus;

lumaro::Uuid uuid(int n) {
  return *lumaro::Uuid::parse("00000000-0000-4000-8000-00000000000" + std::to_string(n));
}

RemoteDeviceProfile remote(int n, XiaomiRemoteModel model, bool reachable = true) {
  RemoteDeviceProfile profile;
  profile.id = uuid(n);
  profile.model = model;
  if (reachable) {
    profile.bluetoothIdentifier = uuid(n + 5);
  }
  return profile;
}

std::vector<lumaro::Uuid> ids(const std::vector<RemoteDeviceProfile>& profiles) {
  std::vector<lumaro::Uuid> result;
  for (const auto& profile : profiles) {
    result.push_back(profile.id);
  }
  return result;
}

class RemoteDevicesPresenterTest : public test::SettingsViewTest {
 protected:
  RemoteDevicesPresenterTest() { makeView(); }

  RemoteDevicesPresenter presenter() const {
    return RemoteDevicesPresenter(view->ports().connection);
  }
  void remember(std::vector<RemoteDeviceProfile> profiles) {
    settings->profiles().remoteDeviceProfiles = std::move(profiles);
  }
  std::string text(const char* key) { return texts.text(key); }
  RemoteDeviceCardInputs card(int n, bool history) {
    for (const auto& profile : settings->profiles().remoteDeviceProfiles.get()) {
      if (profile.id == uuid(n)) {
        return presenter().cardInputs(profile, history);
      }
    }
    ADD_FAILURE() << "no profile " << n;
    return {};
  }
};

TEST_F(RemoteDevicesPresenterTest, HistoryListsTheRememberedRemotesThatAreNotConnected) {
  remember({remote(1, XiaomiRemoteModel::rc001), remote(2, XiaomiRemoteModel::rc003)});
  coordinator.connection.connectedIDs = {uuid(1)};
  DevicesPanelPresentation panel = presenter().devicesPanel(true);
  EXPECT_EQ(ids(panel.history), std::vector{uuid(2)});
  EXPECT_EQ(panel.historyHeaderValueKey, "connection.history.expanded");
  EXPECT_EQ(presenter().devicesPanel(false).historyHeaderValueKey, "connection.history.collapsed");

  coordinator.connection.connectedIDs = {uuid(1), uuid(2)};
  panel = presenter().devicesPanel(true);
  EXPECT_TRUE(panel.history.empty());
  EXPECT_EQ(panel.historyEmptyKey, "connection.history.all_connected");

  remember({});
  EXPECT_EQ(presenter().devicesPanel(true).historyEmptyKey, "connection.devices.history.empty");
}

TEST_F(RemoteDevicesPresenterTest, OnlyRemotesThatCanBeReachedAgainAreRemembered) {
  auto fingerprinted = remote(3, XiaomiRemoteModel::rc001, false);
  fingerprinted.hidFingerprint = "2717:32b9";
  remember({remote(1, XiaomiRemoteModel::rc003, false),
            remote(2, XiaomiRemoteModel::chromecastVoiceRemote, false), fingerprinted,
            remote(4, XiaomiRemoteModel::unknown, false),
            remote(5, XiaomiRemoteModel::appleSiriRemoteA2540, false)});
  // Card order: the Xiaomi remote, the Siri Remote, the Chromecast remote.
  EXPECT_EQ(ids(presenter().previouslyConnectedProfiles()),
            (std::vector{uuid(3), uuid(5), uuid(2)}));
}

TEST_F(RemoteDevicesPresenterTest, AHistoryCardCancelsWhileConnectingAndConnectsOtherwise) {
  remember({remote(1, XiaomiRemoteModel::rc001)});
  coordinator.connection.unconnectable = {uuid(1)};
  coordinator.connection.cardStatuses[uuid(1)] = Status::connecting;
  RemoteDeviceCardInputs history = card(1, true);
  EXPECT_EQ(history.connectionTitle, text("connection.history.cancel"));
  EXPECT_FALSE(history.connectionDisabled) << "cancel stays usable";
  EXPECT_FALSE(history.selected);
  EXPECT_FALSE(history.settlesTransientStatus);
  RemoteDeviceCardRequests shown;
  const auto followed =
      followRemoteCardRequests(shown, uuid(1), view->ports().connection.deviceRequests);
  shown.connectionRequested().emit(history.status);
  EXPECT_EQ(calls.back(), "cancelRemoteConnection(" + uuid(1).uuidString() + ")");

  coordinator.connection.cardStatuses[uuid(1)] = Status::disconnected;
  history = card(1, true);
  EXPECT_EQ(history.connectionTitle, text("connection.history.connect"));
  EXPECT_TRUE(history.connectionDisabled);
  coordinator.connection.unconnectable.clear();
  history = card(1, true);
  EXPECT_FALSE(history.connectionDisabled);
  shown.connectionRequested().emit(history.status);
  EXPECT_EQ(calls.back(), "connectRemoteProfile(" + uuid(1).uuidString() + ")");
}

TEST_F(RemoteDevicesPresenterTest, TheSelectedProfilesSelectorCardIsSelectedAndSelectsByHand) {
  remember({remote(1, XiaomiRemoteModel::rc001)});
  settings->profiles().selectedRemoteProfileID = uuid(1);
  coordinator.connection.connectedIDs = {uuid(1)};
  coordinator.connection.systemNames[uuid(1)] = "Living room";
  const RemoteDeviceCardInputs selector = card(1, false);
  EXPECT_TRUE(selector.selected);
  EXPECT_TRUE(selector.settlesTransientStatus);
  EXPECT_FALSE(selector.connectionTitle);
  EXPECT_EQ(selector.modelName, text("remote.device.model.rc001"));
  EXPECT_EQ(selector.systemName, "Living room");
  EXPECT_EQ(selector.statusDetail, text("remote.card.detail.connected"));
  EXPECT_FALSE(card(1, true).selected);

  calls.clear();
  RemoteDeviceCardRequests shown;
  const auto followed =
      followRemoteCardRequests(shown, uuid(1), view->ports().connection.deviceRequests);
  shown.selectRequested().emit();
  EXPECT_EQ(calls, (std::vector<std::string>{"noteManualRemoteProfileSelection",
                                             "selectRemoteProfile(" + uuid(1).uuidString() + ")"}));
}

TEST_F(RemoteDevicesPresenterTest, CardDetailsNamesAndActivation) {
  remember({remote(1, XiaomiRemoteModel::chromecastVoiceRemote),
            remote(2, XiaomiRemoteModel::appleSiriRemoteA2854)});
  coordinator.connection.connectedIDs = {uuid(1), uuid(2)};
  coordinator.connection.batteryLevels = {{uuid(1), 80}};
  coordinator.connection.cardStatuses[uuid(1)] = Status::confirming;
  coordinator.connection.cardStatuses[uuid(2)] = Status::notFound;
  const RemoteDeviceCardInputs chromecast = card(1, false);
  EXPECT_EQ(chromecast.statusDetail, text("k4t4t.hci.status.button_check_pending"));
  EXPECT_FALSE(chromecast.showsBattery);
  EXPECT_EQ(chromecast.systemName, text("remote.device.system_name_unknown"));
  EXPECT_FALSE(chromecast.enableTitle);

  RemoteDeviceCardInputs siri = card(2, false);
  EXPECT_EQ(siri.statusDetail, text("remote.card.detail.not_found"));
  EXPECT_FALSE(siri.enableTitle);
  coordinator.connection.activationNeeded = true;
  siri = card(2, false);
  EXPECT_EQ(siri.enableTitle, text("siri_remote.activation.enable"));
  RemoteDeviceCardRequests shown;
  const auto followed =
      followRemoteCardRequests(shown, uuid(2), view->ports().connection.deviceRequests);
  shown.enableRequested().emit();
  EXPECT_EQ(calls.back(), "activateSiriRemoteFromCard");
}

TEST_F(RemoteDevicesPresenterTest, StreamingOrTheSiriRemoteAsVoiceSourceDisablesEveryCard) {
  remember({remote(1, XiaomiRemoteModel::rc001), remote(2, XiaomiRemoteModel::rc003)});
  coordinator.connection.connectedIDs = {uuid(1)};
  EXPECT_FALSE(card(1, false).actionsDisabled);
  EXPECT_FALSE(card(2, true).actionsDisabled);
  coordinator.connection.streaming = true;
  EXPECT_TRUE(card(1, false).actionsDisabled);
  EXPECT_TRUE(card(2, true).actionsDisabled);
  coordinator.connection.streaming = false;
  coordinator.connection.voiceSource = OnboardingControlSource::xiaomiRemote;
  EXPECT_FALSE(card(1, false).actionsDisabled);
  coordinator.connection.voiceSource = OnboardingControlSource::siriRemote;
  EXPECT_TRUE(card(1, false).actionsDisabled);
  EXPECT_TRUE(card(2, true).actionsDisabled);
}

TEST_F(RemoteDevicesPresenterTest, ACardShowsTheBatteryOfAConnectedRemoteOnly) {
  remember(
      {remote(1, XiaomiRemoteModel::rc001), remote(2, XiaomiRemoteModel::appleSiriRemoteA2540)});
  coordinator.connection.batteryLevels = {{uuid(1), 60}, {uuid(2), 30}};
  EXPECT_FALSE(card(1, true).showsBattery) << "not connected";
  EXPECT_FALSE(card(1, true).batteryLevel);

  coordinator.connection.connectedIDs = {uuid(1), uuid(2)};
  coordinator.connection.batteryLevels.clear();
  EXPECT_FALSE(card(1, false).showsBattery) << "connected, nothing known";
  coordinator.connection.batteryLevels = {{uuid(1), 60}};
  EXPECT_TRUE(card(1, false).showsBattery);
  EXPECT_EQ(card(1, false).batteryLevel, 60);
  EXPECT_FALSE(card(2, false).showsBattery);
  coordinator.connection.powerStates = {{uuid(2), RemotePowerState::charging}};
  EXPECT_TRUE(card(2, false).showsBattery);
  EXPECT_EQ(card(2, false).powerState, RemotePowerState::charging);
}

TEST(RemoteBatteryPresentationPolicyTests, ShowsTheBatteryByModelLevelAndPowerState) {
  using M = XiaomiRemoteModel;
  using P = RemotePowerState;
  struct Case {
    M model;
    std::optional<int> level;
    std::optional<P> power;
    bool shows;
  };
  const Case cases[] = {
      {M::chromecastVoiceRemote, 90, P::charging, false},
      {M::rc001, std::nullopt, std::nullopt, true},
      {M::rc003, 5, P::onBattery, true},
      {M::unknown, std::nullopt, P::unknown, true},
      {M::appleSiriRemoteA2854, 40, std::nullopt, true},
      {M::appleSiriRemoteA2854, std::nullopt, P::charging, true},
      {M::appleSiriRemoteA2540, std::nullopt, P::externalPower, true},
      {M::appleSiriRemoteA2540, std::nullopt, P::onBattery, false},
      {M::appleSiriRemoteA2854, std::nullopt, P::unknown, false},
      {M::appleSiriRemoteA2854, std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(lumaro::toRaw(c.model)) + " " + std::to_string(c.level.value_or(-1)));
    EXPECT_EQ(RemoteBatteryPresentationPolicy::shouldShowBattery(c.model, c.level, c.power),
              c.shows);
  }
}

TEST_F(RemoteDevicesPresenterTest, TheBluetoothBlockShowsTheCoordinatorsMessage) {
  EXPECT_FALSE(presenter().devicesPanel(true).bluetoothBlock);
  coordinator.connection.block = LocalizedMessage{"connection.history.open_bluetooth", {}};
  EXPECT_EQ(presenter().devicesPanel(true).bluetoothBlock,
            text("connection.history.open_bluetooth"));
  presenter().openBluetoothPrivacySettings();
  EXPECT_EQ(calls.back(), "openBluetoothPrivacySettings");
}

TEST_F(RemoteDevicesPresenterTest, TheNewDeviceRowLogsOnceThenRestartsOnboarding) {
  settings->onboarding().onboardingCompletedVersion = 3;
  std::vector<std::string> loggedBeforeRestart;
  auto subscription = settings->onboarding().onboardingCompletedVersion.onWillChange(
      [&](const auto&) { loggedBeforeRestart = log.linesStartingWith("CONNECTION NEW DEVICE"); });
  presenter().newDeviceRequested();
  EXPECT_EQ(loggedBeforeRestart,
            std::vector<std::string>{std::string(RemoteDevicesPresenter::kNewDeviceLogLine)});
  EXPECT_EQ(log.linesStartingWith("CONNECTION NEW DEVICE").size(), 1u);
  EXPECT_EQ(settings->onboarding().onboardingCompletedVersion.get(), 0);
}

TEST_F(RemoteDevicesPresenterTest, EmptyStateOffersDiscoveryOnlyWithoutRememberedRemotes) {
  remember({remote(1, XiaomiRemoteModel::rc001)});
  ConnectionDevicePanelPresentation panel = presenter().connectionDevicePanel();
  EXPECT_FALSE(panel.showsConnectedContent);
  EXPECT_FALSE(panel.offersDiscovery);
  EXPECT_TRUE(panel.statusText.empty());

  remember({});
  panel = presenter().connectionDevicePanel();
  EXPECT_TRUE(panel.offersDiscovery);
  EXPECT_EQ(panel.statusText, coordinator.connection.statusText);
  EXPECT_EQ(panel.discoveryTitleKey, "connection.history.find");
  calls.clear();
  presenter().discoveryPressed();
  EXPECT_EQ(calls, std::vector<std::string>{"toggleBluetoothDiscovery"});

  coordinator.connection.discoveryActive = true;
  EXPECT_EQ(presenter().connectionDevicePanel().discoveryTitleKey, "connection.history.cancel");
}

TEST_F(RemoteDevicesPresenterTest, ConnectedContentShowsTheSelectedRemotesPhotoAndLines) {
  remember({remote(1, XiaomiRemoteModel::rc003), remote(2, XiaomiRemoteModel::rc001)});
  settings->profiles().selectedRemoteProfileID = uuid(1);
  coordinator.connection.connectedIDs = {uuid(2)};
  ConnectionDevicePanelPresentation panel = presenter().connectionDevicePanel();
  EXPECT_TRUE(panel.showsConnectedContent);
  EXPECT_EQ(ids(presenter().selectorProfiles(true)), std::vector{uuid(2)});
  EXPECT_EQ(panel.photo, (ConnectionRemotePhotoChoice{Kind::catalog, "RC003-remote-photo"}));
  EXPECT_TRUE(panel.statusLines.empty()) << "the selected remote is not connected";

  coordinator.connection.connectedIDs = {uuid(1), uuid(2)};
  coordinator.connection.statusText = "Connected to MI RC";
  coordinator.connection.shortcutStatus = {"voice_button.status.waiting", {}};
  panel = presenter().connectionDevicePanel();
  const ColorSpec blue = ColorSpec::dynamic(lumaro::viewkit::kDefaultAccent);
  EXPECT_EQ(panel.statusLines, (std::vector<ConnectionStatusLineValue>{
                                   {"antenna.radiowaves.left.and.right", "Connected to MI RC",
                                    ColorSpec::system(SystemColor::orange)},
                                   {"waveform", text("connection.status.voice_ready"), blue},
                                   {"mic.fill", text("voice_button.status.waiting"), blue},
                               }));
  coordinator.connection.connected = true;
  coordinator.connection.streaming = true;
  panel = presenter().connectionDevicePanel();
  EXPECT_EQ(panel.statusLines[0].tint, ColorSpec::system(SystemColor::green));
  EXPECT_EQ(panel.statusLines[1],
            (ConnectionStatusLineValue{"waveform", text("connection.status.voice_streaming"),
                                       ColorSpec::system(SystemColor::orange)}));
}

TEST_F(RemoteDevicesPresenterTest, ThePhotoFollowsTheSelectedModel) {
  struct Case {
    std::optional<XiaomiRemoteModel> selected;
    ConnectionRemotePhotoChoice photo;
  };
  const Case cases[] = {
      {std::nullopt, {Kind::unrecognized, ""}},
      {XiaomiRemoteModel::appleSiriRemoteA2854, {Kind::unrecognized, ""}},
      {XiaomiRemoteModel::appleSiriRemoteA2540, {Kind::unrecognized, ""}},
      {XiaomiRemoteModel::chromecastVoiceRemote, {Kind::chromecast, ""}},
      {XiaomiRemoteModel::rc001, {Kind::catalog, "RC001-remote-photo"}},
      {XiaomiRemoteModel::unknown, {Kind::unrecognized, ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selected ? std::string(lumaro::toRaw(*c.selected)) : "none");
    remember(c.selected ? std::vector{remote(1, *c.selected)} : std::vector<RemoteDeviceProfile>{});
    settings->profiles().selectedRemoteProfileID =
        c.selected ? std::optional(uuid(1)) : std::nullopt;
    EXPECT_EQ(presenter().remotePhoto(), c.photo);
  }
}

TEST_F(RemoteDevicesPresenterTest, TheHorizontalSelectorAlsoListsRemotesWithAnAdapterOfTheirOwn) {
  remember(
      {remote(1, XiaomiRemoteModel::rc001), remote(2, XiaomiRemoteModel::chromecastVoiceRemote),
       remote(3, XiaomiRemoteModel::appleSiriRemoteA2854), remote(4, XiaomiRemoteModel::rc003)});
  coordinator.connection.connectedIDs = {uuid(4)};
  EXPECT_EQ(ids(presenter().selectorProfiles(true)), std::vector{uuid(4)});
  EXPECT_EQ(ids(presenter().selectorProfiles(false)), (std::vector{uuid(4), uuid(3), uuid(2)}));
  coordinator.connection.connectedIDs.clear();
  EXPECT_TRUE(presenter().selectorProfiles(true).empty());
  EXPECT_EQ(presenter().selectorEmptyState(true).statusText, coordinator.connection.statusText);
  presenter().reconnect();
  EXPECT_EQ(calls.back(), "reconnect");
}

TEST_F(RemoteDevicesPresenterTest, RepeatsOfOneSerialFoldIntoTheConnectedCardAtTheFirstPlace) {
  // Sorted by identifier within the model and name: 1 first, the connected 2 second.
  remember({remote(2, XiaomiRemoteModel::rc001), remote(1, XiaomiRemoteModel::rc001),
            remote(3, XiaomiRemoteModel::rc003)});
  coordinator.connection.systemNames = {
      {uuid(1), "AB12CD34EF"}, {uuid(2), "AB12CD34EF"}, {uuid(3), "Den"}};
  coordinator.connection.connectedIDs = {uuid(2), uuid(3)};
  EXPECT_EQ(ids(presenter().selectorProfiles(false)), (std::vector{uuid(2), uuid(3)}));
}

TEST(RemoteSelectorRevealTriggerTests, RevealsOnFirstBuildOnSelectionAndOnNewCards) {
  RemoteDeviceProfile one;
  one.id = uuid(1);
  RemoteDeviceProfile two;
  two.id = uuid(2);
  const std::vector profiles{one, two};
  RemoteSelectorRevealTrigger trigger;
  EXPECT_EQ(trigger.built(uuid(1), {uuid(1)}, profiles), (RemoteSelectorReveal{uuid(1), false}));
  EXPECT_EQ(trigger.built(uuid(1), {uuid(1)}, profiles), std::nullopt) << "nothing changed";
  EXPECT_EQ(trigger.built(uuid(2), {uuid(1)}, profiles), (RemoteSelectorReveal{uuid(2), true}))
      << "selected without a card: the scroll finds no target";
  EXPECT_EQ(trigger.built(uuid(2), {uuid(1), uuid(2)}, profiles),
            (RemoteSelectorReveal{uuid(2), false}));
  EXPECT_EQ(trigger.built(uuid(3), {uuid(1), uuid(2)}, profiles), std::nullopt) << "stale id";
  EXPECT_EQ(trigger.built(std::nullopt, {uuid(1)}, profiles), std::nullopt);
}

}  // namespace
}  // namespace kestrune
