// The registry of remotes: registering a remote met over Bluetooth, HID or as the Chromecast
// remote, selecting a profile into the mirrors, what the drivers learn of a remote (names,
// serial number, model), and how the list is saved, also after a load that found it unreadable.

#include <gtest/gtest.h>

#include "Foundation/Log.h"
#include "Kestrune/remote_profiles/RemoteDeviceIdentity.h"
#include "Kestrune/settings/SettingsJson.h"
#include "tests/support/settings/SettingsStoreFixture.h"

namespace kestrune {
namespace {

using lumaro::Uuid;
using test::ownMappings;
using test::profileUuid;
using test::remoteProfile;
using test::SettingsDomain;

using test::kPeripheral;

TEST(AppSettingsRegistry, BluetoothRemoteIsFoundAdoptedOrAdded) {
  SettingsDomain domain;
  auto hidOnly = remoteProfile(1);
  hidOnly.hidFingerprint = "f00d";
  auto settings = domain.loadWithProfiles({remoteProfile(2, XiaomiRemoteModel::rc001), hidOnly},
                                          profileUuid(2));

  // The unknown-model profile without an identifier is this remote's HID side.
  EXPECT_EQ(settings->profiles().registerBluetoothRemote(kPeripheral), profileUuid(1));
  EXPECT_EQ(settings->profiles().remoteDeviceProfiles->at(1).bluetoothIdentifier, kPeripheral);
  EXPECT_EQ(domain.writeCount("remoteDeviceProfiles"), 1u);

  domain.recording.clear();
  EXPECT_EQ(settings->profiles().registerBluetoothRemote(kPeripheral), profileUuid(1));
  EXPECT_TRUE(domain.recording.operations().empty());
  EXPECT_EQ(settings->profiles().profileID(kPeripheral), profileUuid(1));

  // Once every profile has a model or an identifier, a new remote gets a profile of its own.
  const Uuid other = profileUuid(90);
  const Uuid added = settings->profiles().registerBluetoothRemote(other);
  ASSERT_EQ(settings->profiles().remoteDeviceProfiles->size(), 3u);
  auto expected = remoteProfile(0);
  expected.id = added;
  expected.bluetoothIdentifier = other;
  EXPECT_EQ(settings->profiles().remoteDeviceProfiles->back(), expected);
  EXPECT_EQ(settings->profiles().profileID(profileUuid(91)), std::nullopt);
}

TEST(AppSettingsRegistry, HidRemoteTakesTheSelectedProfileFirst) {
  SettingsDomain domain;
  auto settings = domain.loadWithProfiles(
      {remoteProfile(1), remoteProfile(2, XiaomiRemoteModel::rc003)}, profileUuid(2));

  EXPECT_EQ(settings->profiles().registerHIDRemote("aa01"), profileUuid(2));
  EXPECT_EQ(settings->profiles().registerHIDRemote("aa02"), profileUuid(1));
  EXPECT_EQ(domain.writeCount("remoteDeviceProfiles"), 2u);
  domain.recording.clear();
  EXPECT_EQ(settings->profiles().registerHIDRemote("aa01"), profileUuid(2));
  EXPECT_TRUE(domain.recording.operations().empty());
  EXPECT_EQ(settings->profiles().profileID(std::string_view("aa02")), profileUuid(1));
  EXPECT_EQ(settings->profiles().profileID(std::string_view("AA02")), std::nullopt);

  // Every profile holds a fingerprint: a new unknown one with the default mappings.
  const Uuid added = settings->profiles().registerHIDRemote("aa03");
  ASSERT_EQ(settings->profiles().remoteDeviceProfiles->size(), 3u);
  auto expected = remoteProfile(0);
  expected.id = added;
  expected.hidFingerprint = "aa03";
  EXPECT_EQ(settings->profiles().remoteDeviceProfiles->back(), expected);
  // The stored list is the registry.
  EXPECT_EQ(domain.json("remoteDeviceProfiles"),
            encodedJson(settings->profiles().remoteDeviceProfiles.get()));
}

TEST(AppSettingsRegistry, ChromecastRemoteIsFoundAdoptedOrAdded) {
  {
    SCOPED_TRACE("a Chromecast profile exists");
    SettingsDomain domain;
    auto settings = domain.loadWithProfiles(
        {remoteProfile(1), remoteProfile(2, XiaomiRemoteModel::chromecastVoiceRemote)},
        profileUuid(1));
    EXPECT_EQ(settings->profiles().registerChromecastRemote(), profileUuid(2));
    EXPECT_TRUE(domain.recording.operations().empty());
  }
  {
    SCOPED_TRACE("a bare unknown profile becomes the Chromecast one, mappings and all");
    SettingsDomain domain;
    auto withHandle = remoteProfile(1);
    withHandle.bluetoothIdentifier = kPeripheral;
    auto bare = remoteProfile(2);
    bare.mappings = ownMappings();
    bare.mappings.interactionSettings = RemoteButtonInteractionSettings{450, 800, {}, {}};
    auto settings = domain.loadWithProfiles({withHandle, bare}, profileUuid(1));
    EXPECT_EQ(settings->profiles().registerChromecastRemote(), profileUuid(2));
    EXPECT_EQ(settings->profiles().remoteDeviceProfiles->at(1).model,
              XiaomiRemoteModel::chromecastVoiceRemote);
    EXPECT_EQ(settings->profiles().remoteDeviceProfiles->at(1).mappings, bare.mappings);
    // The model's first timing comes from the profile's own valid times.
    EXPECT_EQ(settings->interaction().buttonGestureTiming(XiaomiRemoteModel::chromecastVoiceRemote),
              (RemoteButtonGestureTiming{450, 800, std::nullopt}));
    EXPECT_EQ(domain.writeCount("buttonGestureTimingsByModel"), 1u);
  }
  {
    SCOPED_TRACE("another profile is selected: a new one with the default mappings");
    SettingsDomain domain;
    auto rc001 = remoteProfile(1, XiaomiRemoteModel::rc001);
    rc001.mappings = ownMappings();
    auto settings = domain.loadWithProfiles({rc001}, profileUuid(1));
    const Uuid added = settings->profiles().registerChromecastRemote();
    ASSERT_EQ(settings->profiles().remoteDeviceProfiles->size(), 2u);
    auto expected = remoteProfile(0, XiaomiRemoteModel::chromecastVoiceRemote);
    expected.id = added;
    EXPECT_EQ(settings->profiles().remoteDeviceProfiles->back(), expected);
    EXPECT_EQ(settings->interaction().buttonGestureTimingsByModel.get(),
              (std::map<std::string, RemoteButtonGestureTiming>{{"chromecast_voice_remote", {}}}));
  }
  {
    SCOPED_TRACE("nothing selected: a new one with a copy of the mirrors");
    SettingsDomain domain;
    auto withHandle = remoteProfile(1);
    withHandle.hidFingerprint = "f00d";
    auto settings = domain.loadWithProfiles({withHandle}, std::nullopt);
    settings->profiles().buttonRapidPressEnabled = {{RemoteButton::up, true}};
    settings->profiles().secondaryButtonBindings = {
        {RemoteButton::ok, {{ButtonTrigger::longPress, test::configured(ButtonAction::escape)}}}};
    const Uuid added = settings->profiles().registerChromecastRemote();
    const auto& mappings = settings->profiles().remoteDeviceProfiles->back().mappings;
    EXPECT_EQ(settings->profiles().remoteDeviceProfiles->back().id, added);
    EXPECT_EQ(mappings.parsedButtonBindings(), ProfileBindingStore::defaultBindings());
    EXPECT_EQ(mappings.buttonRapidPressEnabled, (std::map<std::string, bool>{{"up", true}}));
    EXPECT_EQ(mappings.parsedSecondaryButtonBindings(),
              settings->profiles().secondaryButtonBindings.get());
    EXPECT_EQ(mappings.interactionSettings, settings->interaction().interactionSettings.get());
  }
}

TEST(AppSettingsRegistry, SelectingAProfileLoadsItsTablesIntoTheMirrors) {
  SettingsDomain domain;
  auto bindsOne = remoteProfile(2, XiaomiRemoteModel::rc001);
  bindsOne.mappings.buttonBindings = {{"ok", ButtonAction::commandCopy}};
  bindsOne.mappings.buttonShortcuts = {{"ok", CustomKeyboardShortcut{8, 1048576, "C"}}};
  bindsOne.mappings.buttonRapidPressEnabled = std::map<std::string, bool>{{"down", true}};
  auto timed = remoteProfile(1);
  timed.mappings.interactionSettings =
      RemoteButtonInteractionSettings{450, 700, {{"up", "repeatSingle"}}, {}};
  auto settings = domain.loadWithProfiles({timed, bindsOne}, std::nullopt);
  settings->profiles().selectRemoteProfile(profileUuid(1));
  std::vector<std::optional<Uuid>> told;
  const lumaro::Subscription hearing = settings->interaction().interactionModeChanged().connect(
      [&](std::optional<Uuid> id) { told.push_back(id); });
  const auto stored = settings->profiles().remoteDeviceProfiles.get();
  domain.recording.clear();

  settings->profiles().selectRemoteProfile(profileUuid(2));
  EXPECT_EQ(settings->profiles().selectedRemoteProfileID.get(), profileUuid(2));
  EXPECT_EQ(domain.defaults.string("selectedRemoteProfileID"), profileUuid(2).uuidString());
  auto bindings = ProfileBindingStore::defaultBindings();
  bindings[RemoteButton::ok] = ButtonAction::commandCopy;
  EXPECT_EQ(settings->profiles().buttonBindings.get(), bindings);
  EXPECT_EQ(settings->profiles().buttonShortcuts->at(RemoteButton::ok).keyLabel, "C");
  EXPECT_TRUE(settings->profiles().buttonApplicationProfileIDs->empty());
  EXPECT_EQ(settings->profiles().buttonRapidPressEnabled.get(),
            (std::map<RemoteButton, bool>{{RemoteButton::down, true}}));
  EXPECT_EQ(settings->interaction().interactionSettings.get(), RemoteButtonInteractionSettings{});
  // The hook hears the profile selected before; the profile itself is not rewritten.
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.front(), profileUuid(1));
  EXPECT_EQ(settings->profiles().remoteDeviceProfiles.get(), stored);
  EXPECT_EQ(domain.writeCount("remoteDeviceProfiles"), 0u);

  // The selected profile again, or one that does not exist: nothing at all.
  told.clear();
  domain.recording.clear();
  settings->profiles().selectRemoteProfile(profileUuid(2));
  settings->profiles().selectRemoteProfile(profileUuid(99));
  EXPECT_TRUE(told.empty());
  EXPECT_TRUE(domain.recording.operations().empty());
  EXPECT_EQ(settings->profiles().selectedRemoteProfileID.get(), profileUuid(2));

  // Selecting back loads the first profile's own timings; later changes go into it.
  settings->profiles().selectRemoteProfile(profileUuid(1));
  EXPECT_EQ(settings->interaction().interactionSettings->doubleClickMilliseconds, 450);
  EXPECT_EQ(settings->profiles().buttonBindings.get(), ProfileBindingStore::defaultBindings());
  settings->profiles().buttonRapidPressEnabled = {{RemoteButton::left, true}};
  EXPECT_EQ(settings->profiles().remoteDeviceProfiles->at(0).mappings.buttonRapidPressEnabled,
            (std::map<std::string, bool>{{"left", true}}));
  EXPECT_EQ(settings->profiles().remoteDeviceProfiles->at(1), stored.at(1));
}

TEST(AppSettingsRegistry, FingerprintMovesOntoOneProfileOnly) {
  SettingsDomain domain;
  auto first = remoteProfile(1);
  first.hidFingerprint = "f00d";
  auto third = remoteProfile(3);
  third.hidFingerprint = "f00d";
  auto settings = domain.loadWithProfiles({first, remoteProfile(2), third}, profileUuid(1));

  settings->profiles().bindHIDFingerprint("f00d", profileUuid(99));
  EXPECT_TRUE(domain.recording.operations().empty());

  // Each holder gives it up in a save of its own, then the target takes it.
  settings->profiles().bindHIDFingerprint("f00d", profileUuid(2));
  EXPECT_EQ(domain.writeCount("remoteDeviceProfiles"), 3u);
  std::vector<std::optional<std::string>> fingerprints;
  for (const auto& profile : settings->profiles().remoteDeviceProfiles.get()) {
    fingerprints.push_back(profile.hidFingerprint);
  }
  EXPECT_EQ(fingerprints,
            (std::vector<std::optional<std::string>>{std::nullopt, "f00d", std::nullopt}));
  EXPECT_EQ(settings->profiles().profileID(std::string_view("f00d")), profileUuid(2));
}

TEST(AppSettingsRegistry, SystemNameAndCustomName) {
  struct Case {
    const char* name;
    XiaomiRemoteModel model;
    std::optional<std::string> storedSystemName;
    std::string storedCustomName;
    std::optional<std::string> systemName;
    std::optional<std::string> serialNumber;
    bool changed;
    std::optional<std::string> systemNameAfter;
    std::string customNameAfter;
  };
  using M = XiaomiRemoteModel;
  const Case cases[] = {
      {"a new name", M::rc001, {}, "", "Living\troom\n", {}, true, "Living room", "Living room"},
      {"the same name again", M::rc001, "Desk", "Desk", "Desk", {}, false, "Desk", "Desk"},
      {"a blank name", M::rc001, "Desk", "Desk", " \n", {}, false, "Desk", "Desk"},
      {"no name", M::rc001, "Desk", "Desk", {}, "SN12345678", false, "Desk", "Desk"},
      {"the serial number as the name",
       M::rc001,
       {},
       "",
       "XMRM12345",
       "XMRM12345",
       true,
       {},
       "XMRM12345"},
      {"a serial-like name", M::rc001, "Desk", "Desk", "ABCD12345", {}, true, "Desk", "ABCD12345"},
      {"a Siri Remote named by its serial",
       M::appleSiriRemoteA2854,
       {},
       "Desk",
       "SN1234567",
       "SN1234567",
       true,
       {},
       ""},
      {"only the system name changes", M::rc001, "Old", "Desk", "Desk", {}, true, "Desk", "Desk"},
      {"a factory name clears the custom name",
       M::rc001,
       {},
       "Desk",
       "Mi RC",
       {},
       true,
       "Mi RC",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsDomain domain;
    auto profile = remoteProfile(1, c.model);
    profile.lastKnownBluetoothName = c.storedSystemName;
    profile.customName = c.storedCustomName;
    auto settings = domain.loadWithProfiles({profile}, profileUuid(1));
    EXPECT_EQ(settings->profiles().updateRemoteProfileSystemName(profileUuid(1), c.systemName,
                                                                 c.serialNumber),
              c.changed);
    const auto& after = settings->profiles().remoteDeviceProfiles->front();
    EXPECT_EQ(after.lastKnownBluetoothName, c.systemNameAfter);
    EXPECT_EQ(after.customName, c.customNameAfter);
    EXPECT_EQ(domain.writeCount("remoteDeviceProfiles") > 0, c.changed);
  }
  SettingsDomain domain;
  auto settings = domain.loadWithProfiles({remoteProfile(1)}, profileUuid(1));
  EXPECT_FALSE(
      settings->profiles().updateRemoteProfileSystemName(profileUuid(2), "Desk", std::nullopt));
}

TEST(AppSettingsRegistry, HardwareIdentityIsTheSerialNumbersToken) {
  SettingsDomain domain;
  auto settings = domain.loadWithProfiles({remoteProfile(1)}, profileUuid(1));
  EXPECT_FALSE(
      settings->profiles().updateRemoteProfileHardwareIdentity(profileUuid(1), std::nullopt));
  EXPECT_FALSE(settings->profiles().updateRemoteProfileHardwareIdentity(profileUuid(1), " \n"));
  EXPECT_FALSE(
      settings->profiles().updateRemoteProfileHardwareIdentity(profileUuid(2), "ab12cd34"));
  EXPECT_TRUE(domain.recording.operations().empty());

  EXPECT_TRUE(settings->profiles().updateRemoteProfileHardwareIdentity(profileUuid(1), "ab12cd34"));
  EXPECT_EQ(settings->profiles().remoteDeviceProfiles->front().hardwareIdentity,
            RemoteDeviceIdentity::token("AB12CD34"));
  domain.recording.clear();
  EXPECT_FALSE(
      settings->profiles().updateRemoteProfileHardwareIdentity(profileUuid(1), " AB12CD34\n"));
  EXPECT_TRUE(domain.recording.operations().empty());
}

TEST(AppSettingsRegistry, ModelChangesAndInheritedMappings) {
  SettingsDomain domain;
  auto selected = remoteProfile(1, XiaomiRemoteModel::rc001);
  selected.mappings = ownMappings();
  auto own = remoteProfile(3);
  own.mappings.buttonBindings["youtube"] = ButtonAction::playPause;
  auto settings =
      domain.loadWithProfiles({selected, remoteProfile(2), own, remoteProfile(4)}, profileUuid(1));
  lumaro::ScopedLogCapture log;

  // Unknown, or the model it has: nothing.
  settings->profiles().updateRemoteProfileModel(profileUuid(2), XiaomiRemoteModel::unknown);
  settings->profiles().updateRemoteProfileModel(profileUuid(1), XiaomiRemoteModel::rc001);
  settings->profiles().updateRemoteProfileModel(profileUuid(99), XiaomiRemoteModel::rc001);
  EXPECT_TRUE(domain.recording.operations().empty());

  // Default mappings and the selected profile's model: a copy of its mappings.
  settings->profiles().updateRemoteProfileModel(profileUuid(2), XiaomiRemoteModel::rc001);
  EXPECT_EQ(settings->profiles().remoteDeviceProfiles->at(1).model, XiaomiRemoteModel::rc001);
  EXPECT_EQ(settings->profiles().remoteDeviceProfiles->at(1).mappings, ownMappings());
  EXPECT_EQ(log.lines(), std::vector<std::string>{"SETTINGS REMOTE_PROFILE_MAPPINGS "
                                                  "phase=completed result=inherited "
                                                  "reason=same_model"});
  // Mappings of its own, or another model: the model alone.
  settings->profiles().updateRemoteProfileModel(profileUuid(3), XiaomiRemoteModel::rc001);
  EXPECT_EQ(settings->profiles().remoteDeviceProfiles->at(2).mappings, own.mappings);
  settings->profiles().updateRemoteProfileModel(profileUuid(4), XiaomiRemoteModel::rc003);
  EXPECT_EQ(settings->profiles().remoteDeviceProfiles->at(3).mappings, defaultRemoteMappings());
  EXPECT_EQ(log.lines().size(), 1u);
  // Each model got a timing when its first profile took it; none has times of its own.
  EXPECT_EQ(settings->interaction().buttonGestureTimingsByModel.get(),
            (std::map<std::string, RemoteButtonGestureTiming>{{"rc001", {}}, {"rc003", {}}}));
  EXPECT_EQ(domain.writeCount("buttonGestureTimingsByModel"), 2u);

  // The selected profile's mappings are the defaults: nothing to inherit.
  SettingsDomain plain;
  auto plainSettings = plain.loadWithProfiles(
      {remoteProfile(1, XiaomiRemoteModel::rc003), remoteProfile(2)}, profileUuid(1));
  plainSettings->profiles().updateRemoteProfileModel(profileUuid(2), XiaomiRemoteModel::rc003);
  EXPECT_EQ(plainSettings->profiles().remoteDeviceProfiles->at(1).mappings,
            defaultRemoteMappings());
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST(AppSettingsRegistry, SettingsModelOfAProfileOrTheSelectedOne) {
  SettingsDomain domain;
  auto settings = domain.loadWithProfiles(
      {remoteProfile(1, XiaomiRemoteModel::rc003), remoteProfile(2)}, profileUuid(1));
  EXPECT_EQ(settings->profiles().settingsModel(std::nullopt), XiaomiRemoteModel::rc003);
  EXPECT_EQ(settings->profiles().settingsModel(profileUuid(2)), XiaomiRemoteModel::unknown);
  EXPECT_EQ(settings->profiles().settingsModel(profileUuid(99)), std::nullopt);
  EXPECT_EQ(settings->profiles().selectedRemoteProfile()->id, profileUuid(1));
  settings->profiles().selectedRemoteProfileID = profileUuid(99);
  EXPECT_EQ(settings->profiles().settingsModel(std::nullopt), std::nullopt);
  EXPECT_EQ(settings->profiles().selectedRemoteProfile(), std::nullopt);
}

// A list that was unreadable at load is never lost: the first save moves its bytes aside.
TEST(AppSettingsRegistry, RegisteringAfterAnUnreadableLoadKeepsTheStoredBytes) {
  for (const char* stored : {"[]", "[{\"id\":3}]", "garbage"}) {
    SCOPED_TRACE(stored);
    SettingsDomain domain;
    domain.setJson("remoteDeviceProfiles", stored);
    lumaro::ScopedLogCapture log;
    auto settings = domain.load();
    EXPECT_EQ(domain.json("remoteDeviceProfiles"), stored);
    EXPECT_FALSE(domain.has("remoteDeviceProfilesUnreadableBackup"));
    log.clear();

    const Uuid id = settings->profiles().registerBluetoothRemote(kPeripheral);
    EXPECT_EQ(id, settings->profiles().selectedRemoteProfileID.get());
    EXPECT_EQ(domain.json("remoteDeviceProfilesUnreadableBackup"), stored);
    EXPECT_EQ(domain.json("remoteDeviceProfiles"),
              encodedJson(settings->profiles().remoteDeviceProfiles.get()));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"SETTINGS REMOTE_PROFILES phase=completed "
                                                     "result=recovery_snapshot_saved "
                                                     "reason=stored_decode_failed"}));
    // Moved once: later saves leave the backup alone.
    log.clear();
    settings->profiles().registerHIDRemote("f00d");
    EXPECT_EQ(domain.json("remoteDeviceProfilesUnreadableBackup"), stored);
    EXPECT_TRUE(log.lines().empty());
  }
}

}  // namespace
}  // namespace kestrune
