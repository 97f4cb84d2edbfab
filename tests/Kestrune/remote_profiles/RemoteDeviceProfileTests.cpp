#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"

#include <gtest/gtest.h>

#include <string>

#include "Kestrune/remote_profiles/RemoteProfilesJson.h"
#include "tests/support/TestTextTable.h"

namespace kestrune {
namespace {

using lumaro::json::DecodeErrorKind;
using lumaro::json::Json;
using M = XiaomiRemoteModel;

const lumaro::Uuid kProfileID = *lumaro::Uuid::parse("3F2504E0-4F89-41D3-9A0C-0305E82C3301");
const lumaro::Uuid kPeripheral = *lumaro::Uuid::parse("7C9E6679-7425-40DE-944B-E07FC1F90AE7");
const lumaro::Uuid kAppProfile = *lumaro::Uuid::parse("0F6B1C1E-2D3A-4B5C-8D9E-A1B2C3D4E5F6");

// A stored profile with keys this build does not know: the button "turbo", the trigger
// "tripleClick" and the fields "legacyNote" in both objects. Every field is present.
Json storedProfileWithUnknownKeys() {
  return *lumaro::json::parse(R"({
    "id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301",
    "model": "rc003",
    "customName": "Living room",
    "lastKnownBluetoothName": "Xiaomi Bluetooth Remote 2",
    "bluetoothIdentifier": "7C9E6679-7425-40DE-944B-E07FC1F90AE7",
    "hidFingerprint": "a1b2",
    "hardwareIdentity": "c3d4",
    "legacyNote": "dropped",
    "mappings": {
      "buttonBindings": {"ok": "returnKey", "turbo": "escape"},
      "buttonShortcuts": {"menu": {"keyCode": 8, "modifierFlagsRawValue": 1048576,
                                   "keyLabel": "C"},
                          "turbo": {"keyCode": 9, "modifierFlagsRawValue": 0, "keyLabel": "V"}},
      "buttonApplicationProfileIDs": {"home": "0F6B1C1E-2D3A-4B5C-8D9E-A1B2C3D4E5F6",
                                      "turbo": "0F6B1C1E-2D3A-4B5C-8D9E-A1B2C3D4E5F6"},
      "secondaryButtonBindings": {
        "back": {"doubleClick": {"action": "escape"}, "tripleClick": {"action": "escape"}},
        "ok": {},
        "tv": {"tripleClick": {"action": "returnKey"}},
        "turbo": {"longPress": {"action": "escape"}}
      },
      "buttonRapidPressEnabled": {"up": true, "down": false, "turbo": true},
      "interactionSettings": {"doubleClickMilliseconds": 350, "longPressMilliseconds": 600,
                              "modes": {"left": "longHold", "turbo": "repeatSingle"}},
      "legacyNote": 3
    }
  })");
}

std::string sorted(const Json& json) {
  return lumaro::json::dump(json, {.sortedKeys = true});
}

TEST(RemoteDeviceProfile, UnknownMapKeysSurviveAndUnknownFieldsAreDropped) {
  auto profile = lumaro::json::fromJson<RemoteDeviceProfile>(storedProfileWithUnknownKeys());
  ASSERT_TRUE(profile) << profile.error().description();
  EXPECT_EQ(profile->id, kProfileID);
  EXPECT_EQ(profile->model, M::rc003);
  EXPECT_EQ(profile->bluetoothIdentifier, kPeripheral);

  const auto& mappings = profile->mappings;
  EXPECT_EQ(mappings.parsedButtonBindings(),
            (std::map<RemoteButton, ButtonAction>{{RemoteButton::ok, ButtonAction::returnKey}}));
  EXPECT_EQ(mappings.parsedButtonShortcuts().size(), 1u);
  EXPECT_TRUE(mappings.parsedButtonShortcuts().contains(RemoteButton::menu));
  EXPECT_EQ(mappings.parsedButtonApplicationProfileIDs(),
            (std::map<RemoteButton, lumaro::Uuid>{{RemoteButton::home, kAppProfile}}));
  // "ok" is stored empty and "tv" holds only an unknown trigger: neither appears.
  const auto secondary = mappings.parsedSecondaryButtonBindings();
  ASSERT_EQ(secondary.size(), 1u);
  EXPECT_EQ(secondary.at(RemoteButton::back),
            (std::map<ButtonTrigger, ConfiguredButtonAction>{
                {ButtonTrigger::doubleClick, {ButtonAction::escape, {}, {}, {}}}}));
  // Stored false entries read as false.
  EXPECT_EQ(mappings.parsedButtonRapidPressEnabled(),
            (std::map<RemoteButton, bool>{{RemoteButton::up, true}, {RemoteButton::down, false}}));
  EXPECT_EQ(mappings.interactionSettings,
            (RemoteButtonInteractionSettings{
                350, 600, {{"left", "longHold"}, {"turbo", "repeatSingle"}}, std::nullopt}));

  // Writing back keeps every map key and leaves the unknown fields out.
  Json expected = storedProfileWithUnknownKeys();
  expected.erase("legacyNote");
  expected["mappings"].erase("legacyNote");
  auto written = lumaro::json::toJson(*profile);
  ASSERT_TRUE(written);
  EXPECT_EQ(sorted(*written), sorted(expected));
  // The record writes its fields in declaration order.
  std::vector<std::string> keys;
  for (const auto& [key, value] : written->items()) {
    keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "model", "customName", "lastKnownBluetoothName",
                                            "bluetoothIdentifier", "hidFingerprint",
                                            "hardwareIdentity", "mappings"}));
}

TEST(RemoteDeviceProfile, OptionalFieldsReadAsAbsentAndAreNotWritten) {
  auto profile = lumaro::json::decode<RemoteDeviceProfile>(
      R"({"id":"3f2504e0-4f89-41d3-9a0c-0305e82c3301","model":"unknown","customName":"",)"
      R"("lastKnownBluetoothName":null,"bluetoothIdentifier":null,)"
      R"("mappings":{"buttonBindings":{},"buttonShortcuts":{},"secondaryButtonBindings":{},)"
      R"("buttonApplicationProfileIDs":null}})");
  ASSERT_TRUE(profile) << profile.error().description();
  EXPECT_EQ(profile->lastKnownBluetoothName, std::nullopt);
  EXPECT_EQ(profile->bluetoothIdentifier, std::nullopt);
  EXPECT_EQ(profile->hidFingerprint, std::nullopt);
  EXPECT_EQ(profile->hardwareIdentity, std::nullopt);
  EXPECT_EQ(profile->mappings.buttonApplicationProfileIDs, std::nullopt);
  EXPECT_EQ(*lumaro::json::encode(*profile),
            R"({"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","model":"unknown","customName":"",)"
            R"("mappings":{"buttonBindings":{},"buttonShortcuts":{},)"
            R"("secondaryButtonBindings":{}}})");
}

TEST(RemoteDeviceProfile, ModelTexts) {
  const std::string prefix = R"({"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","model":")";
  const std::string suffix =
      R"(","customName":"","mappings":{"buttonBindings":{},"buttonShortcuts":{},)"
      R"("secondaryButtonBindings":{}}})";
  for (const auto model : lumaro::allCases<M>()) {
    const std::string raw(lumaro::toRaw(model));
    SCOPED_TRACE(raw);
    auto read = lumaro::json::decode<RemoteDeviceProfile>(prefix + raw + suffix);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->model, model);
    EXPECT_EQ(lumaro::fromRaw<M>(raw), model);
  }

  // The older misspelling is read, and never written.
  auto misspelled =
      lumaro::json::decode<RemoteDeviceProfile>(prefix + "chromecase_voice_remote" + suffix);
  ASSERT_TRUE(misspelled);
  EXPECT_EQ(misspelled->model, M::chromecastVoiceRemote);
  EXPECT_EQ(*lumaro::json::encode(*misspelled), prefix + "chromecast_voice_remote" + suffix);
  EXPECT_EQ(lumaro::fromRaw<M>("chromecase_voice_remote"), std::nullopt);

  for (const char* unsupported : {"rc002", "RC001", ""}) {
    SCOPED_TRACE(unsupported);
    auto refused = lumaro::json::decode<RemoteDeviceProfile>(prefix + unsupported + suffix);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, DecodeErrorKind::dataCorrupted);
    EXPECT_EQ(refused.error().detail, "Unsupported remote model");
  }
}

TEST(RemoteDeviceProfile, MalformedRecordsFail) {
  struct Case {
    const char* name;
    const char* pointer;  // JSON pointer of the value to change in a good profile
    Json value;           // null removes the key
    DecodeErrorKind kind;
  };
  const Case cases[] = {
      {"no id", "/id", nullptr, DecodeErrorKind::keyNotFound},
      {"id not a UUID", "/id", "profile-1", DecodeErrorKind::dataCorrupted},
      {"no model", "/model", nullptr, DecodeErrorKind::keyNotFound},
      {"model not text", "/model", 3, DecodeErrorKind::typeMismatch},
      {"no custom name", "/customName", nullptr, DecodeErrorKind::keyNotFound},
      {"no mappings", "/mappings", nullptr, DecodeErrorKind::keyNotFound},
      {"peripheral not a UUID", "/bluetoothIdentifier", "peripheral",
       DecodeErrorKind::dataCorrupted},
      {"fingerprint not text", "/hidFingerprint", 12, DecodeErrorKind::typeMismatch},
      {"no bindings", "/mappings/buttonBindings", nullptr, DecodeErrorKind::keyNotFound},
      {"no shortcuts", "/mappings/buttonShortcuts", nullptr, DecodeErrorKind::keyNotFound},
      {"no secondary bindings", "/mappings/secondaryButtonBindings", nullptr,
       DecodeErrorKind::keyNotFound},
      {"unknown action", "/mappings/buttonBindings/ok", "teleport", DecodeErrorKind::dataCorrupted},
      {"bindings not an object", "/mappings/buttonBindings", Json::array(),
       DecodeErrorKind::typeMismatch},
      {"rapid press not a flag", "/mappings/buttonRapidPressEnabled/up", "yes",
       DecodeErrorKind::typeMismatch},
      {"malformed shortcut", "/mappings/buttonShortcuts/menu/keyCode", "C",
       DecodeErrorKind::typeMismatch},
      {"unknown configured action", "/mappings/secondaryButtonBindings/back/doubleClick/action",
       "teleport", DecodeErrorKind::dataCorrupted},
      {"application profile not a UUID", "/mappings/buttonApplicationProfileIDs/home", "app",
       DecodeErrorKind::dataCorrupted},
      {"malformed interaction settings", "/mappings/interactionSettings/longPressMilliseconds",
       "long", DecodeErrorKind::typeMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json stored = storedProfileWithUnknownKeys();
    const Json::json_pointer pointer(c.pointer);
    if (c.value.is_null()) {
      stored.at(pointer.parent_pointer()).erase(pointer.back());
    } else {
      stored.at(pointer) = c.value;
    }
    auto read = lumaro::json::fromJson<RemoteDeviceProfile>(stored);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, c.kind) << read.error().description();
  }
  // The interaction settings are read with their own migrations.
  Json migrating = storedProfileWithUnknownKeys();
  migrating["mappings"]["interactionSettings"] =
      *lumaro::json::parse(R"({"modes":{"up":"singleHold"}})");
  auto migrated = lumaro::json::fromJson<RemoteDeviceProfile>(migrating);
  ASSERT_TRUE(migrated);
  EXPECT_EQ(migrated->mappings.interactionSettings,
            (RemoteButtonInteractionSettings{300, 550, {{"up", "once"}}, std::nullopt}));

  // Null in a required field is a missing value.
  Json stored = storedProfileWithUnknownKeys();
  stored["mappings"]["buttonShortcuts"] = nullptr;
  EXPECT_EQ(lumaro::json::fromJson<RemoteDeviceProfile>(stored).error().kind,
            DecodeErrorKind::valueNotFound);
}

TEST(RemoteDeviceMappings, MakeStoresRawKeysAndDropsEmptyOptionalMaps) {
  const CustomKeyboardShortcut copy{8, 0x100000, "C"};
  const ConfiguredButtonAction escape{ButtonAction::escape, {}, {}, {}};
  const auto bare = RemoteDeviceMappings::make(
      {{RemoteButton::volumeUp, ButtonAction::volumeUp}}, {{RemoteButton::playPause, copy}}, {},
      {{RemoteButton::ok, {}}, {RemoteButton::back, {{ButtonTrigger::longPress, escape}}}},
      {{RemoteButton::up, false}, {RemoteButton::down, false}}, std::nullopt);
  EXPECT_EQ(bare.buttonBindings,
            (std::map<std::string, ButtonAction>{{"volume_up", ButtonAction::volumeUp}}));
  EXPECT_EQ(bare.buttonShortcuts,
            (std::map<std::string, CustomKeyboardShortcut>{{"play_pause", copy}}));
  EXPECT_EQ(bare.buttonApplicationProfileIDs, std::nullopt);
  EXPECT_TRUE(bare.parsedButtonApplicationProfileIDs().empty());
  EXPECT_EQ(bare.buttonRapidPressEnabled, std::nullopt);
  // An empty trigger map is stored as an empty object and left out of the typed view.
  EXPECT_EQ(bare.secondaryButtonBindings.at("ok"),
            (std::map<std::string, ConfiguredButtonAction>{}));
  EXPECT_EQ(bare.secondaryButtonBindings.at("back"),
            (std::map<std::string, ConfiguredButtonAction>{{"longPress", escape}}));
  EXPECT_FALSE(bare.parsedSecondaryButtonBindings().contains(RemoteButton::ok));
  EXPECT_EQ(*lumaro::json::encode(bare),
            R"({"buttonBindings":{"volume_up":"volumeUp"},)"
            R"("buttonShortcuts":{"play_pause":{"keyCode":8,"modifierFlagsRawValue":1048576,)"
            R"("keyLabel":"C"}},"secondaryButtonBindings":{"back":{"longPress":)"
            R"({"action":"escape"}},"ok":{}}})");

  // Settings are stored as given, even ones that would not pass an import.
  const RemoteButtonInteractionSettings settings{450, 700, {{"home", "nonsense"}}, {{"up"}}};
  const auto rapid =
      RemoteDeviceMappings::make({}, {}, {{RemoteButton::home, kAppProfile}}, {},
                                 {{RemoteButton::up, true}, {RemoteButton::down, false}}, settings);
  EXPECT_EQ(rapid.interactionSettings, settings);
  EXPECT_EQ(rapid.buttonRapidPressEnabled, (std::map<std::string, bool>{{"up", true}}));
  EXPECT_EQ(rapid.buttonApplicationProfileIDs,
            (std::map<std::string, lumaro::Uuid>{{"home", kAppProfile}}));
}

TEST(RemoteDeviceMappings, AbsentAndEmptyMapsDiffer) {
  auto absent = lumaro::json::decode<RemoteDeviceMappings>(
      R"({"buttonBindings":{},"buttonShortcuts":{},"secondaryButtonBindings":{}})");
  auto empty = lumaro::json::decode<RemoteDeviceMappings>(
      R"({"buttonBindings":{},"buttonShortcuts":{},"secondaryButtonBindings":{},)"
      R"("buttonApplicationProfileIDs":{},"buttonRapidPressEnabled":{}})");
  ASSERT_TRUE(absent);
  ASSERT_TRUE(empty);
  EXPECT_NE(*absent, *empty);
  EXPECT_EQ(absent->parsedButtonApplicationProfileIDs(),
            empty->parsedButtonApplicationProfileIDs());
  EXPECT_EQ(absent->parsedButtonRapidPressEnabled(), empty->parsedButtonRapidPressEnabled());
  // Decoding takes what is stored: the empty maps are written back.
  EXPECT_EQ(*lumaro::json::encode(*empty),
            R"({"buttonBindings":{},"buttonShortcuts":{},"buttonApplicationProfileIDs":{},)"
            R"("secondaryButtonBindings":{},"buttonRapidPressEnabled":{}})");
}

TEST(XiaomiRemoteModel, Properties) {
  struct Case {
    M model;
    bool siri;
    bool privateAdapter;
    const char* key;
  };
  const Case cases[] = {
      {M::rc001, false, false, "remote.device.model.rc001"},
      {M::rc003, false, false, "remote.device.model.rc003"},
      {M::appleSiriRemoteA2854, true, true, "remote.device.model.apple_siri_remote_a2854"},
      {M::appleSiriRemoteA2540, true, true, "remote.device.model.apple_siri_remote_a2540"},
      {M::chromecastVoiceRemote, false, true, "remote.device.model.chromecast_voice_remote"},
      {M::unknown, false, false, "remote.device.model.unknown"},
  };
  ASSERT_EQ(lumaro::allCases<M>().size(), std::size(cases));
  const test::TestTextTable texts{{"remote.device.model.rc003", "Xiaomi RC003"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.key);
    EXPECT_EQ(lumaro::allCases<M>()[i], c.model);
    EXPECT_EQ(isAppleSiriRemote(c.model), c.siri);
    EXPECT_EQ(usesPrivateAdapter(c.model), c.privateAdapter);
    EXPECT_EQ(localizationKey(c.model), c.key);
  }
  EXPECT_EQ(displayName(M::rc003, texts), "Xiaomi RC003");
}

}  // namespace
}  // namespace kestrune
