// Profiles that stand for one remote: folded when the store loads, collapsed in the live
// registry with a preferred set, and the Bluetooth and HID sides of one Xiaomi remote joined;
// each with its log line and the map from every removed profile to the one that absorbed it.

#include <gtest/gtest.h>

#include "Foundation/Log.h"
#include "Kestrune/settings/SettingsJson.h"
#include "tests/support/settings/SettingsStoreFixture.h"

namespace kestrune {
namespace {

using lumaro::Uuid;
using test::ownMappings;
using test::profileUuid;
using test::remoteProfile;
using test::SettingsDomain;
using Replacements = std::map<Uuid, Uuid>;

using test::kPeripheral;
using test::kSerialToken;

std::vector<Uuid> idsOf(const std::vector<RemoteDeviceProfile>& profiles) {
  std::vector<Uuid> ids;
  for (const auto& profile : profiles) {
    ids.push_back(profile.id);
  }
  return ids;
}

// Two remotes stored twice each: the living-room remote by its serial number (once seen over
// Bluetooth with a name, once over HID with bindings of its own, the latter selected), the
// bedroom remote by its HID fingerprint; and one remote stored once.
std::vector<RemoteDeviceProfile> twoRemotesStoredTwice() {
  auto livingRoomOverBluetooth = remoteProfile(1, XiaomiRemoteModel::rc001);
  livingRoomOverBluetooth.customName = "Living room";
  livingRoomOverBluetooth.hardwareIdentity = kSerialToken;
  livingRoomOverBluetooth.bluetoothIdentifier = kPeripheral;
  auto livingRoomOverHid = remoteProfile(2);
  livingRoomOverHid.hardwareIdentity = kSerialToken;
  livingRoomOverHid.hidFingerprint = "f00d";
  livingRoomOverHid.mappings = ownMappings();
  auto bedroom = remoteProfile(3, XiaomiRemoteModel::rc003);
  bedroom.hidFingerprint = "beef";
  auto bedroomAgain = remoteProfile(4);
  bedroomAgain.hidFingerprint = "beef";
  bedroomAgain.mappings = ownMappings();
  return {livingRoomOverBluetooth, livingRoomOverHid, bedroom, bedroomAgain, remoteProfile(5)};
}

TEST(AppSettingsDeduplication, LoadKeepsOneProfilePerRemoteAndTheSelection) {
  SettingsDomain domain;
  domain.setJson("remoteDeviceProfiles", *encodedJson(twoRemotesStoredTwice()));
  domain.defaults.set("selectedRemoteProfileID", profileUuid(2).uuidString());
  lumaro::ScopedLogCapture log;
  auto settings = domain.load();

  const auto& profiles = settings->profiles().remoteDeviceProfiles.get();
  EXPECT_EQ(idsOf(profiles), (std::vector<Uuid>{profileUuid(2), profileUuid(3), profileUuid(5)}));
  EXPECT_EQ(log.linesStartingWith("SETTINGS REMOTE_PROFILES"),
            std::vector<std::string>{"SETTINGS REMOTE_PROFILES phase=completed "
                                     "result=deduplicated removed=2 remaining=3"});
  // The selected profile survives, completed from the one it absorbed, and fills the mirrors.
  EXPECT_EQ(settings->profiles().selectedRemoteProfileID.get(), profileUuid(2));
  EXPECT_EQ(profiles[0].model, XiaomiRemoteModel::rc001);
  EXPECT_EQ(profiles[0].customName, "Living room");
  EXPECT_EQ(profiles[0].bluetoothIdentifier, kPeripheral);
  EXPECT_EQ(profiles[0].hidFingerprint, "f00d");
  EXPECT_EQ(settings->profiles().buttonBindings->at(RemoteButton::ok), ButtonAction::commandCopy);
  // Of two equal scores the earlier profile survives, taking the other's bindings.
  EXPECT_EQ(profiles[1].model, XiaomiRemoteModel::rc003);
  EXPECT_EQ(profiles[1].mappings.buttonBindings, ownMappings().buttonBindings);

  // The folded list is stored, and the next load finds nothing to fold.
  EXPECT_EQ(domain.json("remoteDeviceProfiles"), encodedJson(profiles));
  log.clear();
  auto again = domain.load();
  EXPECT_EQ(idsOf(again->profiles().remoteDeviceProfiles.get()), idsOf(profiles));
  EXPECT_TRUE(log.linesStartingWith("SETTINGS REMOTE_PROFILES").empty());
}

TEST(AppSettingsDeduplication, CollapseWithoutDuplicatesChangesNothing) {
  SettingsDomain domain;
  auto settings = domain.loadWithProfiles({remoteProfile(1), remoteProfile(2)}, profileUuid(2));
  lumaro::ScopedLogCapture log;
  EXPECT_TRUE(settings->profiles().collapseDuplicateRemoteProfiles({profileUuid(1)}).empty());
  EXPECT_TRUE(domain.recording.operations().empty());
  EXPECT_TRUE(log.lines().empty());
}

TEST(AppSettingsDeduplication, CollapseKeepsTheConnectedProfileAndMovesTheSelection) {
  SettingsDomain domain;
  auto selected = remoteProfile(1, XiaomiRemoteModel::rc001);
  selected.hardwareIdentity = kSerialToken;
  selected.mappings = ownMappings();
  auto connected = remoteProfile(2);
  connected.hardwareIdentity = kSerialToken;
  connected.bluetoothIdentifier = kPeripheral;
  auto third = remoteProfile(3);
  third.customName = "A1B2C3D4E5";  // the same serial number, as its name
  auto settings =
      domain.loadWithProfiles({remoteProfile(4), selected, connected, third}, profileUuid(1));
  std::vector<std::optional<Uuid>> told;
  const lumaro::Subscription hearing = settings->interaction().interactionModeChanged().connect(
      [&](std::optional<Uuid> id) { told.push_back(id); });
  lumaro::ScopedLogCapture log;

  const auto replacements = settings->profiles().collapseDuplicateRemoteProfiles({profileUuid(2)});
  EXPECT_EQ(replacements,
            (Replacements{{profileUuid(1), profileUuid(2)}, {profileUuid(3), profileUuid(2)}}));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"SETTINGS REMOTE_PROFILES phase=completed "
                                                  "result=deduplicated removed=2 remaining=2"});
  const auto& profiles = settings->profiles().remoteDeviceProfiles.get();
  EXPECT_EQ(idsOf(profiles), (std::vector<Uuid>{profileUuid(4), profileUuid(2)}));
  EXPECT_EQ(profiles[1].model, XiaomiRemoteModel::rc001);
  EXPECT_EQ(profiles[1].mappings, ownMappings());
  EXPECT_EQ(profiles[1].bluetoothIdentifier, kPeripheral);

  // The selection follows, without reloading the mirrors.
  EXPECT_EQ(settings->profiles().selectedRemoteProfileID.get(), profileUuid(2));
  EXPECT_EQ(told, (std::vector<std::optional<Uuid>>{profileUuid(1)}));
  EXPECT_EQ(settings->profiles().buttonBindings.get(), ProfileBindingStore::defaultBindings());
  EXPECT_EQ(domain.writeCount("remoteDeviceProfiles"), 1u);
  EXPECT_EQ(domain.writeCount("selectedRemoteProfileID"), 1u);
  EXPECT_EQ(domain.json("remoteDeviceProfiles"), encodedJson(profiles));
  EXPECT_EQ(domain.defaults.string("selectedRemoteProfileID"), profileUuid(2).uuidString());

  // Without a preference the selected profile holds, and the selection is not assigned again.
  domain.recording.clear();
  auto duplicate = remoteProfile(5);
  duplicate.hardwareIdentity = kSerialToken;
  auto withDuplicate = settings->profiles().remoteDeviceProfiles.get();
  withDuplicate.push_back(duplicate);
  settings->profiles().remoteDeviceProfiles = withDuplicate;
  EXPECT_EQ(settings->profiles().collapseDuplicateRemoteProfiles({}),
            (Replacements{{profileUuid(5), profileUuid(2)}}));
  EXPECT_EQ(domain.writeCount("selectedRemoteProfileID"), 0u);
}

// The sides of one rc001 or rc003 registered apart, and what the coordinator reports of them.
struct PairCase {
  const char* name;
  XiaomiRemoteModel model = XiaomiRemoteModel::rc001;
  bool hidActive = true;
  bool bluetoothConnected = true;
  int selected = 9;
  std::string hidName = "";
  std::string bluetoothName = "";
  bool thirdOfTheModel = false;
  bool hidSideHasIdentifier = false;
  bool joined = true;
};

TEST(AppSettingsDeduplication, ReconcileJoinsTheTwoSidesOfOneRemote) {
  const PairCase cases[] = {
      {.name = "an active HID side and a connected Bluetooth side"},
      {.name = "the selected HID side", .hidActive = false, .selected = 1},
      {.name = "the selected Bluetooth side", .selected = 2},
      {.name = "an rc003", .model = XiaomiRemoteModel::rc003},
      {.name = "one side named", .hidName = "Desk"},
      {.name = "both sides named alike", .hidName = "Desk", .bluetoothName = "Desk "},
      {.name = "a HID side neither active nor selected", .hidActive = false, .joined = false},
      {.name = "a Bluetooth side not connected", .bluetoothConnected = false, .joined = false},
      {.name = "two different names", .hidName = "Desk", .bluetoothName = "Sofa", .joined = false},
      {.name = "a third profile of the model", .thirdOfTheModel = true, .joined = false},
      {.name = "a model without two sides",
       .model = XiaomiRemoteModel::appleSiriRemoteA2854,
       .joined = false},
      {.name = "a HID side that also has an identifier",
       .hidSideHasIdentifier = true,
       .joined = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto hidSide = remoteProfile(1, c.model);
    hidSide.hidFingerprint = "f00d";
    hidSide.customName = c.hidName;
    hidSide.mappings = ownMappings();
    if (c.hidSideHasIdentifier) {
      hidSide.bluetoothIdentifier = profileUuid(91);
    }
    auto bluetoothSide = remoteProfile(2, c.model);
    bluetoothSide.bluetoothIdentifier = kPeripheral;
    bluetoothSide.customName = c.bluetoothName;
    bluetoothSide.lastKnownBluetoothName = "XMRM-010";
    std::vector<RemoteDeviceProfile> profiles{remoteProfile(9), hidSide, bluetoothSide};
    if (c.thirdOfTheModel) {
      profiles.push_back(remoteProfile(3, c.model));
    }
    SettingsDomain domain;
    auto settings = domain.loadWithProfiles(profiles, profileUuid(c.selected));
    std::set<Uuid> active, connected{profileUuid(9)};
    if (c.hidActive) {
      active.insert(profileUuid(1));
    }
    if (c.bluetoothConnected) {
      connected.insert(profileUuid(2));
    }
    lumaro::ScopedLogCapture log;

    const auto replacements =
        settings->profiles().reconcileComplementaryRemoteProfiles(connected, active);
    if (!c.joined) {
      EXPECT_TRUE(replacements.empty());
      EXPECT_EQ(settings->profiles().remoteDeviceProfiles.get(), profiles);
      EXPECT_TRUE(domain.recording.operations().empty());
      EXPECT_TRUE(log.lines().empty());
      continue;
    }
    EXPECT_EQ(replacements, (Replacements{{profileUuid(2), profileUuid(1)}}));
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"SETTINGS REMOTE_PROFILE_PAIR phase=completed result=merged "
                                       "model=" +
                                       std::string(lumaro::toRaw(c.model)) +
                                       " kept=hid reason=complementary_identity"});
    auto joined = hidSide;
    joined.bluetoothIdentifier = kPeripheral;
    joined.lastKnownBluetoothName = "XMRM-010";
    joined.customName = c.hidName.empty() ? c.bluetoothName : c.hidName;
    EXPECT_EQ(settings->profiles().remoteDeviceProfiles.get(),
              (std::vector<RemoteDeviceProfile>{remoteProfile(9), joined}));
    EXPECT_EQ(settings->profiles().selectedRemoteProfileID.get(),
              profileUuid(c.selected == 2 ? 1 : c.selected));
    EXPECT_EQ(domain.writeCount("remoteDeviceProfiles"), 2u);
    EXPECT_EQ(domain.writeCount("selectedRemoteProfileID"), c.selected == 2 ? 1u : 0u);
  }
}

TEST(AppSettingsDeduplication, ReconcileJoinsEachModelInTurn) {
  std::vector<RemoteDeviceProfile> profiles;
  for (auto model : {XiaomiRemoteModel::rc003, XiaomiRemoteModel::rc001}) {
    const int base = model == XiaomiRemoteModel::rc001 ? 10 : 20;
    auto hidSide = remoteProfile(base + 1, model);
    hidSide.hidFingerprint = "f" + std::to_string(base);
    auto bluetoothSide = remoteProfile(base + 2, model);
    bluetoothSide.bluetoothIdentifier = profileUuid(base + 3);
    profiles.push_back(bluetoothSide);
    profiles.push_back(hidSide);
  }
  SettingsDomain domain;
  auto settings = domain.loadWithProfiles(profiles, profileUuid(12));
  lumaro::ScopedLogCapture log;
  const auto replacements = settings->profiles().reconcileComplementaryRemoteProfiles(
      {profileUuid(12), profileUuid(22)}, {profileUuid(21)});
  // The rc001 HID side is neither active nor selected (its Bluetooth side is): only the rc003
  // pair joins.
  EXPECT_EQ(replacements, (Replacements{{profileUuid(22), profileUuid(21)}}));
  EXPECT_EQ(log.lines().size(), 1u);

  // With both HID sides active, both pairs join, rc001 first.
  log.clear();
  settings->profiles().remoteDeviceProfiles = profiles;
  EXPECT_EQ(settings->profiles().reconcileComplementaryRemoteProfiles(
                {profileUuid(12), profileUuid(22)}, {profileUuid(11), profileUuid(21)}),
            (Replacements{{profileUuid(12), profileUuid(11)}, {profileUuid(22), profileUuid(21)}}));
  EXPECT_EQ(idsOf(settings->profiles().remoteDeviceProfiles.get()),
            (std::vector<Uuid>{profileUuid(21), profileUuid(11)}));
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_NE(log.lines()[0].find("model=rc001"), std::string::npos);
  EXPECT_NE(log.lines()[1].find("model=rc003"), std::string::npos);
  EXPECT_EQ(settings->profiles().selectedRemoteProfileID.get(), profileUuid(11));
}

}  // namespace
}  // namespace kestrune
