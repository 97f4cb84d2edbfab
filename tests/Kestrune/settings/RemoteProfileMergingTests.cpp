// The rules that fold remote profiles: which of two profiles with one identity survives, the
// merge that completes the survivor, the fold of a list with its replacement chains, the
// default-mappings test and the check that two sides of one model may be one remote.

#include <gtest/gtest.h>

#include "Kestrune/remote_profiles/RemoteDeviceIdentity.h"
#include "Kestrune/settings/RemoteProfileMerging.h"
#include "tests/support/settings/SettingsStoreFixture.h"

namespace kestrune {
namespace {

using lumaro::Uuid;
using test::ownMappings;
using test::profileUuid;
using test::remoteProfile;
using Replacements = std::map<Uuid, Uuid>;

using test::kSerialToken;

// A profile that carries the serial token, so that any two of them are duplicates.
RemoteDeviceProfile serialProfile(int number, int score) {
  auto profile = remoteProfile(number);
  profile.hardwareIdentity = kSerialToken;
  if (score >= 2) {
    profile.model = XiaomiRemoteModel::rc001;
  }
  if (score % 2 == 1) {
    profile.customName = "Desk";
  }
  if (score >= 4) {
    profile.mappings = ownMappings();
  }
  return profile;
}

TEST(RemoteProfileMerging, ScoreCountsModelNameAndOwnMappings) {
  for (int score = 0; score <= 5; ++score) {
    EXPECT_EQ(remoteProfileScore(serialProfile(1, score)), score);
  }
  auto blankName = remoteProfile(1);
  blankName.customName = " \n\t";
  EXPECT_EQ(remoteProfileScore(blankName), 0);
}

TEST(RemoteProfileMerging, SurvivorOfTwoDuplicates) {
  struct Case {
    const char* name;
    int firstScore, secondScore;
    std::optional<int> selected;
    std::set<int> preferred;
    int survivor;
  };
  const Case cases[] = {
      {"the preferred one beats the selected one and a higher score", 5, 0, 1, {2}, 2},
      {"both preferred: the selected one", 0, 5, 1, {1, 2}, 1},
      {"neither preferred: the selected one", 5, 0, 2, {}, 2},
      {"neither preferred nor selected: the higher score", 1, 4, std::nullopt, {}, 2},
      {"a selection of neither: the higher score", 4, 1, 9, {}, 1},
      {"equal scores: the earlier one", 3, 3, std::nullopt, {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<Uuid> preferred;
    for (int number : c.preferred) {
      preferred.insert(profileUuid(number));
    }
    const auto selected = c.selected ? std::optional(profileUuid(*c.selected)) : std::nullopt;
    auto result = deduplicateRemoteProfiles(
        {serialProfile(1, c.firstScore), serialProfile(2, c.secondScore)}, selected, preferred);
    ASSERT_EQ(result.profiles.size(), 1u);
    const Uuid survivor = profileUuid(c.survivor);
    const Uuid absorbed = profileUuid(3 - c.survivor);
    EXPECT_EQ(result.profiles.front().id, survivor);
    EXPECT_EQ(result.replacements, (Replacements{{absorbed, survivor}}));
    // The selection follows the absorbed profile; any other stays.
    EXPECT_EQ(result.selectedProfileID, selected == absorbed ? survivor : selected);
  }
}

TEST(RemoteProfileMerging, OnlyEqualIdentityKeysAreDuplicates) {
  auto serial = remoteProfile(1);
  serial.hardwareIdentity = kSerialToken;
  serial.hidFingerprint = "f00d";
  auto sameFingerprint = remoteProfile(2);
  sameFingerprint.hidFingerprint = "f00d";
  // A serial-like custom name stands for the serial number it spells.
  auto namedBySerial = remoteProfile(3);
  namedBySerial.customName = " A1B2C3D4E5\n";
  auto bluetoothTwin = remoteProfile(4);
  bluetoothTwin.bluetoothIdentifier = profileUuid(90);
  auto otherBluetoothTwin = remoteProfile(5);
  otherBluetoothTwin.bluetoothIdentifier = profileUuid(90);

  const std::vector<RemoteDeviceProfile> list{serial, sameFingerprint, namedBySerial, bluetoothTwin,
                                              otherBluetoothTwin};
  auto result = deduplicateRemoteProfiles(list, profileUuid(3), {});
  ASSERT_EQ(result.profiles.size(), 4u);
  EXPECT_EQ(result.profiles[0].id, profileUuid(3));
  EXPECT_EQ(result.profiles[1].id, profileUuid(2));
  EXPECT_EQ(result.profiles[2].id, profileUuid(4));
  EXPECT_EQ(result.profiles[3].id, profileUuid(5));
  EXPECT_EQ(result.replacements, (Replacements{{profileUuid(1), profileUuid(3)}}));
  EXPECT_EQ(result.selectedProfileID, profileUuid(3));

  auto unique = deduplicateRemoteProfiles({sameFingerprint, bluetoothTwin}, profileUuid(4), {});
  EXPECT_EQ(unique.profiles, (std::vector<RemoteDeviceProfile>{sameFingerprint, bluetoothTwin}));
  EXPECT_EQ(unique.selectedProfileID, profileUuid(4));
  EXPECT_TRUE(unique.replacements.empty());
}

TEST(RemoteProfileMerging, ThreeProfilesOfOneIdentityChain) {
  // Each later profile is weighed against the entry merged so far.
  const std::vector<RemoteDeviceProfile> rising{serialProfile(1, 0), serialProfile(2, 2),
                                                serialProfile(3, 4), remoteProfile(4)};
  auto chained = deduplicateRemoteProfiles(rising, std::nullopt, {});
  ASSERT_EQ(chained.profiles.size(), 2u);
  EXPECT_EQ(chained.profiles[0].id, profileUuid(3));
  EXPECT_EQ(chained.profiles[1].id, profileUuid(4));
  EXPECT_EQ(chained.replacements,
            (Replacements{{profileUuid(1), profileUuid(2)}, {profileUuid(2), profileUuid(3)}}));

  // The selected profile holds against both later ones.
  auto held = deduplicateRemoteProfiles(
      {serialProfile(1, 0), serialProfile(2, 2), serialProfile(3, 5)}, profileUuid(1), {});
  EXPECT_EQ(held.profiles.front().id, profileUuid(1));
  EXPECT_EQ(held.replacements,
            (Replacements{{profileUuid(2), profileUuid(1)}, {profileUuid(3), profileUuid(1)}}));

  // The running selection follows the chain, but only the profile that carries the given
  // selection wins as the selected one: the preferred profile that absorbed it loses to a
  // higher score.
  auto moved =
      deduplicateRemoteProfiles({serialProfile(1, 0), serialProfile(2, 0), serialProfile(3, 5)},
                                profileUuid(1), {profileUuid(2), profileUuid(3)});
  EXPECT_EQ(moved.profiles.front().id, profileUuid(3));
  EXPECT_EQ(moved.selectedProfileID, profileUuid(3));
  EXPECT_EQ(moved.replacements,
            (Replacements{{profileUuid(1), profileUuid(2)}, {profileUuid(2), profileUuid(3)}}));
}

// Two stored profiles with one id must not give a replacement that loops: callers follow the
// map until an id that is no key.
TEST(RemoteProfileMerging, ProfilesStoredWithOneIdNeverLoopTheReplacements) {
  auto twice =
      deduplicateRemoteProfiles({serialProfile(1, 0), serialProfile(1, 3)}, std::nullopt, {});
  EXPECT_EQ(twice.profiles.size(), 1u);
  EXPECT_TRUE(twice.replacements.empty());

  // The first profile 1 is absorbed by 2, which a second profile 1 absorbs in turn: 1 is no
  // longer replaced, since it survives.
  auto back = deduplicateRemoteProfiles(
      {serialProfile(1, 0), serialProfile(2, 2), serialProfile(1, 5)}, std::nullopt, {});
  ASSERT_EQ(back.profiles.size(), 1u);
  EXPECT_EQ(back.profiles.front().id, profileUuid(1));
  EXPECT_EQ(back.replacements, (Replacements{{profileUuid(2), profileUuid(1)}}));
}

// Every list of up to three profiles drawn from three ids (repeats included), two identities
// and two scores, with and without a selection and a preference: one profile per identity,
// and every chain of replacements ends, within as many steps as there are entries, at a kept
// profile; a selection that named a profile still does.
TEST(RemoteProfileMerging, EveryFoldOfASmallSpaceKeepsItsPromises) {
  std::vector<RemoteDeviceProfile> variants;
  for (int id = 1; id <= 3; ++id) {
    for (bool bySerial : {true, false}) {
      for (int score : {0, 5}) {
        auto profile = serialProfile(id, score);
        if (!bySerial) {
          profile.hardwareIdentity.reset();
          profile.hidFingerprint = "f00d";
        }
        variants.push_back(profile);
      }
    }
  }
  auto check = [](const std::vector<RemoteDeviceProfile>& list, std::optional<Uuid> selected,
                  const std::set<Uuid>& preferred) {
    auto result = deduplicateRemoteProfiles(list, selected, preferred);
    std::set<std::string> identities, expectedIdentities;
    std::set<Uuid> kept, listed;
    for (const auto& profile : list) {
      expectedIdentities.insert(RemoteDeviceIdentity::key(profile));
      listed.insert(profile.id);
    }
    for (const auto& profile : result.profiles) {
      identities.insert(RemoteDeviceIdentity::key(profile));
      kept.insert(profile.id);
    }
    bool promised =
        identities == expectedIdentities && result.profiles.size() == expectedIdentities.size();
    for (const auto& [absorbed, survivor] : result.replacements) {
      Uuid id = survivor;
      for (std::size_t steps = 0; promised && result.replacements.contains(id); ++steps) {
        promised = steps < result.replacements.size();
        id = result.replacements.at(id);
      }
      promised = promised && kept.contains(id);
    }
    if (selected && listed.contains(*selected)) {
      promised = promised && result.selectedProfileID && kept.contains(*result.selectedProfileID);
    }
    return promised;
  };
  std::vector<std::size_t> picks;
  std::function<void()> visit = [&] {
    if (!picks.empty()) {
      std::vector<RemoteDeviceProfile> list;
      for (auto pick : picks) {
        list.push_back(variants[pick]);
      }
      const std::pair<std::optional<Uuid>, std::set<Uuid>> choices[] = {
          {std::nullopt, {}}, {profileUuid(1), {}}, {profileUuid(1), {profileUuid(2)}}};
      for (const auto& [selected, preferred] : choices) {
        if (!check(list, selected, preferred)) {
          std::string ids;
          for (const auto& profile : list) {
            ids += profile.id.uuidString().substr(34) + (profile.hidFingerprint ? "f " : "s ");
          }
          ADD_FAILURE() << "profiles " << ids << "selected " << selected.has_value()
                        << " preferred " << preferred.size();
          return;
        }
      }
    }
    if (picks.size() == 3) {
      return;
    }
    for (std::size_t pick = 0; pick < variants.size(); ++pick) {
      picks.push_back(pick);
      visit();
      picks.pop_back();
    }
  };
  visit();
}

TEST(RemoteProfileMerging, AbsorbedProfileFillsOnlyTheSurvivorsGaps) {
  auto absorbed = remoteProfile(2, XiaomiRemoteModel::rc003);
  absorbed.customName = "Bedroom";
  absorbed.lastKnownBluetoothName = "XMRM-010";
  absorbed.bluetoothIdentifier = profileUuid(90);
  absorbed.hidFingerprint = "beef";
  absorbed.hardwareIdentity = kSerialToken;
  absorbed.mappings = ownMappings();

  // A bare survivor takes everything.
  auto bare = mergingRemoteProfile(remoteProfile(1), absorbed);
  auto expected = absorbed;
  expected.id = profileUuid(1);
  EXPECT_EQ(bare, expected);

  // A complete survivor keeps everything it has.
  auto complete = remoteProfile(1, XiaomiRemoteModel::rc001);
  complete.customName = "Desk";
  complete.lastKnownBluetoothName = "Remote";
  complete.bluetoothIdentifier = profileUuid(91);
  complete.hidFingerprint = "f00d";
  complete.hardwareIdentity = "token";
  complete.mappings.interactionSettings = RemoteButtonInteractionSettings{};
  complete.mappings.interactionSettings->modes["up"] = "repeatSingle";
  EXPECT_EQ(mergingRemoteProfile(complete, absorbed), complete);

  // A blank name is not replaced by a serial-like one, whose identity it would take.
  auto serialNamed = absorbed;
  serialNamed.customName = "A1B2C3D4E5";
  auto blank = remoteProfile(1);
  blank.customName = "  ";
  EXPECT_EQ(mergingRemoteProfile(blank, serialNamed).customName, "  ");
  serialNamed.customName = " Bedroom 2 ";
  EXPECT_EQ(mergingRemoteProfile(blank, serialNamed).customName, " Bedroom 2 ");
  // Default mappings of the absorbed profile replace none of the survivor's.
  auto own = remoteProfile(1);
  own.mappings = ownMappings();
  EXPECT_EQ(mergingRemoteProfile(own, remoteProfile(2)).mappings, ownMappings());
}

TEST(RemoteProfileMerging, DefaultMappings) {
  struct Case {
    const char* name;
    std::function<void(RemoteDeviceMappings&)> change;
    bool isDefault;
  };
  const Case cases[] = {
      {"as made", [](auto&) {}, true},
      {"entries for texts that name no button",
       [](auto& m) {
         m.buttonBindings["dial"] = ButtonAction::escape;
         m.buttonShortcuts["dial"] = CustomKeyboardShortcut{49, 0, "Space"};
         m.secondaryButtonBindings["ok"]["tripleClick"] = test::configured(ButtonAction::escape);
       },
       true},
      {"the initial interaction settings",
       [](auto& m) { m.interactionSettings = RemoteButtonInteractionSettings{}; }, true},
      {"a default action missing", [](auto& m) { m.buttonBindings.erase("power"); }, false},
      {"no single-click table at all", [](auto& m) { m.buttonBindings.clear(); }, false},
      {"an action of its own", [](auto& m) { m.buttonBindings["youtube"] = ButtonAction::escape; },
       false},
      {"a shortcut",
       [](auto& m) {
         m.buttonShortcuts["ok"] = CustomKeyboardShortcut{49, 0, "Space"};
       },
       false},
      {"an application",
       [](auto& m) {
         m.buttonApplicationProfileIDs = std::map<std::string, Uuid>{{"ok", profileUuid(1)}};
       },
       false},
      {"a long press",
       [](auto& m) {
         m.secondaryButtonBindings["ok"]["longPress"] = test::configured(ButtonAction::disabled);
       },
       false},
      {"a rapid-press entry",
       [](auto& m) {
         m.buttonRapidPressEnabled = std::map<std::string, bool>{{"up", false}};
       },
       false},
      {"a timing of its own",
       [](auto& m) {
         m.interactionSettings = RemoteButtonInteractionSettings{};
         m.interactionSettings->longPressMilliseconds = 600;
       },
       false},
      {"an empty migrated list",
       [](auto& m) {
         m.interactionSettings = RemoteButtonInteractionSettings{};
         m.interactionSettings->migratedRepeatButtons.emplace();
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto mappings = defaultRemoteMappings();
    c.change(mappings);
    EXPECT_EQ(isDefaultRemoteMappings(mappings), c.isDefault);
  }
}

TEST(RemoteProfileMerging, ComplementarySidesMayBeOneRemote) {
  struct Side {
    std::optional<std::string> hardwareIdentity;
    std::optional<std::string> systemName;
    std::string customName;
  };
  struct Case {
    const char* name;
    Side hid, bluetooth;
    bool mayBeOne;
  };
  const Case cases[] = {
      {"nothing known", {}, {}, true},
      {"one identity token", {"t1", {}, ""}, {}, true},
      {"equal identity tokens", {"t1", {}, ""}, {"t1", {}, ""}, true},
      {"different identity tokens", {"t1", {}, ""}, {"t2", {}, ""}, false},
      {"different system names", {{}, "Remote A", ""}, {{}, "Remote B", ""}, false},
      {"system names equal once trimmed", {{}, " Remote A\n", ""}, {{}, "Remote A", ""}, true},
      {"a blank system name", {{}, "  ", ""}, {{}, "Remote B", ""}, true},
      {"system names differing in case", {{}, "remote", ""}, {{}, "Remote", ""}, false},
      {"different custom names", {{}, {}, "Desk"}, {{}, {}, "Sofa"}, false},
      {"custom names equal once trimmed", {{}, {}, "Desk "}, {{}, {}, "Desk"}, true},
      {"one custom name", {{}, {}, "Desk"}, {{}, {}, ""}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto side = [](int number, const Side& s) {
      auto profile = remoteProfile(number, XiaomiRemoteModel::rc001);
      profile.hardwareIdentity = s.hardwareIdentity;
      profile.lastKnownBluetoothName = s.systemName;
      profile.customName = s.customName;
      return profile;
    };
    EXPECT_EQ(complementaryProfilesMayDescribeTheSameRemote(side(1, c.hid), side(2, c.bluetooth)),
              c.mayBeOne);
  }
}

}  // namespace
}  // namespace kestrune
