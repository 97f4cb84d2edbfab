// The configuration store's restore: the right put back only over the helper's own, the trace
// preferences undone, the daemon reloaded, and the journal kept active until every step is done.

#include <gtest/gtest.h>

#include "AppleRemoteHCIProtocol/AppleRemoteHCITraceConfiguration.h"
#include "k4t4tK4HCIService/HCIConfigurationStore.h"
#include "tests/k4t4tK4HCIService/HCIStoreTestbed.h"

namespace lumaro::hci {
namespace {

namespace fs = std::filesystem;
using namespace testbed;
using platform::PropertyListDictionary;

constexpr auto kRightName = HCIConfigurationStore::packetLoggerRightName;
constexpr auto kDomain = HCIConfigurationStore::preferencesDomain;

PropertyListDictionary systemRule() {
  return {{"class", "rule"}, {"rule", "authenticate-admin"}, {"version", 1}};
}

class HCIConfigurationRestoreTest : public HCIStoreTestbed {
 protected:
  // What a lease does before it changes anything, then the changes: the journal of the right
  // and preferences as they stand, the helper's right, the live-button trace.
  PersistedHCIState takeLease() {
    auto right = store->readAuthorizationRight();
    EXPECT_TRUE(right.has_value());
    auto original = store->readProtectedFile(store->preferencesURL());
    EXPECT_TRUE(original.has_value());
    PersistedHCIState taken{.active = true,
                            .originalPlistPresent = original->has_value(),
                            .originalPlistData = *original,
                            .originalAuthorizationRightPresent = right->has_value(),
                            .originalAuthorizationRightData = *right};
    EXPECT_TRUE(store->writeState(taken).has_value());
    EXPECT_TRUE(store->writeTemporaryPacketLoggerAuthorizationRight().has_value());
    auto live = AppleRemoteHCITraceConfiguration::liveButtonPreferencesData(*original);
    EXPECT_TRUE(live.has_value());
    EXPECT_TRUE(store->writeRawPreferences(*live).has_value());
    return taken;
  }

  bool journalActive() { return store->readState().value_or(PersistedHCIState{}).active; }
};

TEST_F(HCIConfigurationRestoreTest, PutsTheOriginalRightAndPreferencesBack) {
  rights.placeRight(std::string(kRightName), systemRule());
  Bytes original =
      binaryOf({{"HCITraces", PropertyListDictionary{{"HIDTrace", false}}}, {"Other", "kept"}});
  ASSERT_TRUE(store->writeRawPreferences(original).has_value());
  takeLease();

  ASSERT_TRUE(store->restore().has_value());
  EXPECT_EQ(rights.right(kRightName), systemRule());
  EXPECT_EQ(readFile(store->preferencesURL()), original);
  EXPECT_EQ(reloadRuns(), 1);
  EXPECT_EQ(store->readState(), PersistedHCIState{});
  EXPECT_EQ(rights.liveReferenceCount(), 0u);

  // Done once, a restore does nothing more.
  ASSERT_TRUE(store->restore().has_value());
  EXPECT_EQ(reloadRuns(), 1);
}

TEST_F(HCIConfigurationRestoreTest, WithoutAnOriginalFileTheEmptiedFileIsRetired) {
  takeLease();
  ASSERT_TRUE(store->restore().has_value());
  EXPECT_EQ(rights.right(kRightName), std::nullopt);
  EXPECT_TRUE(storedPreferences().empty());
  EXPECT_FALSE(fs::exists(store->preferencesURL()));
  std::vector<std::string> retired;
  for (const auto& entry : fs::directory_iterator(store->stateDirectoryURL())) {
    if (entry.path().filename() != "state.plist") {
      retired.push_back(entry.path().filename().string());
    }
  }
  ASSERT_EQ(retired.size(), 1u);
  const std::string& name = retired.front();
  ASSERT_EQ(name.size(), std::string("retired-empty-.plist").size() + 36);
  EXPECT_TRUE(name.starts_with("retired-empty-") && name.ends_with(".plist"));
  auto uuid = Uuid::parse(name.substr(14, 36));
  ASSERT_TRUE(uuid.has_value());
  EXPECT_EQ(uuid->uuidString(), name.substr(14, 36));
  EXPECT_EQ(readFile(store->stateDirectoryURL() / name), binaryOf({}));
}

TEST_F(HCIConfigurationRestoreTest, ARightChangedByAnotherPartyIsLeftAloneAndTheJournalActive) {
  struct Case {
    const char* name;
    bool existedBefore;
    std::function<void()> meanwhile;
    std::optional<PropertyListDictionary> rightAfter;
  };
  PropertyListDictionary othersRule{{"class", "user"}, {"identifier", "com.example.other"}};
  const Case cases[] = {
      {"removed meanwhile", true, [&] { rights.eraseRight(kRightName); }, std::nullopt},
      {"now another application's", false,
       [&] { rights.placeRight(std::string(kRightName), othersRule); }, othersRule},
      {"now without an identifier", false,
       [&] { rights.placeRight(std::string(kRightName), systemRule()); }, systemRule()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rights.eraseRight(kRightName);
    if (c.existedBefore) {
      rights.placeRight(std::string(kRightName), systemRule());
    }
    ASSERT_TRUE(store->writeState(PersistedHCIState{}).has_value());
    fs::remove(store->preferencesURL());
    takeLease();
    c.meanwhile();
    EXPECT_EQ(failureOf(store->restore()), kind(HCIServiceErrorKind::conflictingConfiguration));
    EXPECT_TRUE(journalActive());
    EXPECT_EQ(rights.right(kRightName), c.rightAfter);
  }
  EXPECT_EQ(reloadRuns(), 0);
}

TEST_F(HCIConfigurationRestoreTest, ARightAbsentBeforeIsRemovedAndMissingCountsAsRemoved) {
  takeLease();
  // Another remover got there first, as the database reports it.
  rights.failNextRemove(platform::kAuthorizationDenied);
  ASSERT_TRUE(store->restore().has_value());
  EXPECT_FALSE(journalActive());
  rights.eraseRight(kRightName);

  takeLease();
  rights.failNextRemove(-60008);
  EXPECT_EQ(failureOf(store->restore()),
            kind(HCIServiceErrorKind::authorizationRightWrite, -60008));
  EXPECT_TRUE(journalActive());
  ASSERT_TRUE(store->restore().has_value());
  EXPECT_EQ(rights.right(kRightName), std::nullopt);
  EXPECT_EQ(rights.liveReferenceCount(), 0u);
}

TEST_F(HCIConfigurationRestoreTest, AfterASealTheRightIsNotLookedAt) {
  rights.placeRight(std::string(kRightName), systemRule());
  PersistedHCIState taken = takeLease();
  ASSERT_TRUE(store->restoreAuthorizationRight(taken).has_value());
  EXPECT_EQ(rights.right(kRightName), systemRule());
  taken.authorizationRestored = true;
  ASSERT_TRUE(store->writeState(taken).has_value());
  // Someone else's right now: after the seal it is none of the helper's business.
  rights.placeRight(std::string(kRightName), {{"identifier", "com.example.other"}});
  int lookups = rights.lookupCount();
  ASSERT_TRUE(store->restore().has_value());
  EXPECT_EQ(rights.lookupCount(), lookups);
  EXPECT_EQ(rights.right(kRightName),
            (PropertyListDictionary{{"identifier", "com.example.other"}}));
  EXPECT_FALSE(journalActive());
}

TEST_F(HCIConfigurationRestoreTest, AFailedReloadKeepsTheJournalAndIsRepeated) {
  processes.installProgram(kReloadProgram, platform::SimChildProcesses::exitingWith(3));
  takeLease();
  EXPECT_EQ(failureOf(store->restore()), kind(HCIServiceErrorKind::bluetoothReloadFailed, 3));
  EXPECT_TRUE(journalActive());
  EXPECT_EQ(rights.right(kRightName), std::nullopt);

  processes.installProgram(kReloadProgram, platform::SimChildProcesses::timingOut());
  EXPECT_EQ(failureOf(store->restore()), kind(HCIServiceErrorKind::bluetoothReloadFailed, -1));
  EXPECT_TRUE(journalActive());

  processes.installProgram(kReloadProgram, platform::SimChildProcesses::exitingWith(0));
  ASSERT_TRUE(store->restore().has_value());
  EXPECT_FALSE(journalActive());
  ASSERT_EQ(reloadRuns(), 3);
  EXPECT_EQ(processes.runs().back(),
            (platform::SimChildProcesses::Run{kReloadProgram, {}, fromSeconds(5)}));
}

TEST_F(HCIConfigurationRestoreTest, WithoutAReloadCommandTheReloadSucceeds) {
  auto changed = settings();
  changed.bluetoothReload.reset();
  remake(changed);
  takeLease();
  ASSERT_TRUE(store->restore().has_value());
  EXPECT_EQ(reloadRuns(), 0);
  EXPECT_FALSE(journalActive());
}

TEST_F(HCIConfigurationRestoreTest, ATraceValueEditedByAnotherPartyIsNotOverwritten) {
  takeLease();
  Bytes edited = binaryOf({{"HCITraces", PropertyListDictionary{{"HCIFileTraces", true}}}});
  ASSERT_TRUE(store->writeRawPreferences(edited).has_value());
  auto restored = store->restore();
  ASSERT_FALSE(restored.has_value());
  EXPECT_EQ(std::get<AppleRemoteHCIConfigurationError>(restored.error()),
            AppleRemoteHCIConfigurationError::conflictingTraceConfiguration);
  EXPECT_EQ(readFile(store->preferencesURL()), edited);
  EXPECT_TRUE(journalActive());
}

TEST_F(HCIConfigurationRestoreTest, OnlyRootRestoresAndAnInactiveJournalChangesNothing) {
  auto changed = settings();
  changed.effectiveUserId = 501;
  remake(changed);
  EXPECT_EQ(failureOf(store->restore()), kind(HCIServiceErrorKind::notRoot));

  remake();
  ASSERT_TRUE(store->restore().has_value());
  EXPECT_EQ(reloadRuns(), 0);
  EXPECT_EQ(rights.lookupCount(), 0);
}

}  // namespace
}  // namespace lumaro::hci
