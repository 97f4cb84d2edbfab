// The configuration store's files: the journal and its directory, the checks of protected files,
// the preferences domain and file, and the temporary right it installs.

#include "k4t4tK4HCIService/HCIConfigurationStore.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/k4t4tK4HCIService/HCIStoreTestbed.h"

namespace lumaro::hci {
namespace {

namespace fs = std::filesystem;
using namespace testbed;
using platform::PropertyList;
using platform::PropertyListDictionary;

struct stat statusOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

void writeBytes(const fs::path& path, const Bytes& bytes, mode_t mode) {
  ASSERT_TRUE(writeFileAtomically(path, bytes, mode).has_value()) << path;
}

void giveToNobody(const fs::path& path) {
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  ASSERT_EQ(::lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
}

using HCIConfigurationStoreTest = HCIStoreTestbed;

TEST_F(HCIConfigurationStoreTest, PathsLieUnderTheRootFolder) {
  EXPECT_EQ(store->preferencesURL(),
            root.path() / "Library/Preferences/com.apple.MobileBluetooth.debug.plist");
  EXPECT_EQ(store->stateURL(), root.path() /
                                   "Library/PrivilegedHelperTools/"
                                   ".com.fernwick.k4t4t.K4HCIService-state/state.plist");
}

TEST_F(HCIConfigurationStoreTest, WithoutAJournalTheStateIsTheDefaultUnchecked) {
  EXPECT_EQ(store->readState(), PersistedHCIState{});
  // A state directory that would fail its check is not looked at without a journal in it.
  fs::create_directory(store->stateDirectoryURL());
  ::chmod(store->stateDirectoryURL().c_str(), 0777);
  EXPECT_EQ(store->readState(), PersistedHCIState{});
}

TEST_F(HCIConfigurationStoreTest, WritesTheJournalOwnerOnlyAndReadsItBack) {
  PersistedHCIState taken{.active = true,
                          .originalPlistPresent = true,
                          .originalPlistData = binaryOf({{"Other", 1}}),
                          .originalAuthorizationRightPresent = false};
  ASSERT_TRUE(store->writeState(taken).has_value());
  EXPECT_EQ(statusOf(store->stateDirectoryURL()).st_mode & 07777, 0700u);
  struct stat journal = statusOf(store->stateURL());
  EXPECT_EQ(journal.st_mode & 07777, 0600u);
  EXPECT_EQ(journal.st_uid, 0u);
  EXPECT_EQ(store->readState(), taken);
}

TEST_F(HCIConfigurationStoreTest, AnOpenStateDirectoryIsCorruptToReadAndConflictingToWrite) {
  ASSERT_TRUE(store->writeState(PersistedHCIState{.active = true}).has_value());
  ::chmod(store->stateDirectoryURL().c_str(), 0755);
  EXPECT_EQ(failureOf(store->readState()), kind(HCIServiceErrorKind::stateCorrupt));
  EXPECT_EQ(failureOf(store->writeState(PersistedHCIState{})),
            kind(HCIServiceErrorKind::conflictingConfiguration));
}

TEST_F(HCIConfigurationStoreTest, UnreadableJournalsAreCorrupt) {
  ASSERT_TRUE(store->writeState(PersistedHCIState{}).has_value());
  struct Case {
    const char* name;
    Bytes journal;
  };
  const std::string garbage = "state";
  const Case cases[] = {
      {"without originalPlistPresent", binaryOf({{"active", true}})},
      {"active as a string", binaryOf({{"active", "true"}, {"originalPlistPresent", false}})},
      {"active as the integer 1", binaryOf({{"active", 1}, {"originalPlistPresent", false}})},
      {"original data as a string",
       binaryOf({{"active", true}, {"originalPlistPresent", true}, {"originalPlistData", "x"}})},
      {"a root array",
       platform::propertyListBinary(PropertyList(platform::PropertyListArray{true}))},
      {"not a property list", Bytes(garbage.begin(), garbage.end())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(store->stateURL(), c.journal, 0600);
    EXPECT_EQ(failureOf(store->readState()), kind(HCIServiceErrorKind::stateCorrupt));
  }
  writeBytes(store->stateURL(), binaryOf({{"active", false}, {"originalPlistPresent", false}}),
             0600);
  EXPECT_EQ(store->readState(), PersistedHCIState{});
}

TEST_F(HCIConfigurationStoreTest, AFailedJournalWriteIsThePlatformsError) {
  writer.setFailing(true);
  auto written = store->writeState(PersistedHCIState{.active = true});
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(std::get<SystemError>(written.error()).code, ENOSPC);
  EXPECT_EQ(store->readState(), PersistedHCIState{});
}

TEST_F(HCIConfigurationStoreTest, ProtectedFilesAreCheckedBeforeTheyAreRead) {
  const fs::path file = root.path() / "protected.plist";
  const Bytes largest(HCIConfigurationStore::maximumProtectedFileSize, 'x');
  auto missing = store->readProtectedFile(file);
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(*missing, std::nullopt);

  writeBytes(file, largest, 0644);
  auto read = store->readProtectedFile(file);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, std::optional<Bytes>(largest));

  struct Case {
    const char* name;
    std::function<void()> place;
  };
  const Case cases[] = {
      {"one byte too large",
       [&] {
         Bytes tooLarge = largest;
         tooLarge.push_back('x');
         writeBytes(file, tooLarge, 0644);
       }},
      {"group-writable", [&] { writeBytes(file, largest, 0664); }},
      {"world-writable", [&] { writeBytes(file, largest, 0646); }},
      {"owned by nobody",
       [&] {
         writeBytes(file, largest, 0644);
         giveToNobody(file);
       }},
      {"a link to a good file",
       [&] {
         writeBytes(root.path() / "good.plist", largest, 0644);
         fs::create_symlink(root.path() / "good.plist", file);
       }},
      {"a directory", [&] { fs::create_directory(file); }},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(file);
    c.place();
    EXPECT_EQ(failureOf(store->readProtectedFile(file)),
              kind(HCIServiceErrorKind::conflictingConfiguration));
  }
}

TEST_F(HCIConfigurationStoreTest, RawPreferencesReplaceTheWholeDomainAndFile) {
  constexpr auto domain = HCIConfigurationStore::preferencesDomain;
  preferences.setValue(domain, "Stale", true);
  preferences.setValue(domain, "Kept", 1);
  // Written as XML, so the file proves it holds the very bytes given.
  Bytes data = platform::propertyListXml(
      PropertyList(PropertyListDictionary{{"Kept", 2}, {"HCITraces", PropertyListDictionary{}}}));
  ASSERT_TRUE(store->writeRawPreferences(data).has_value());
  // The domain as the daemon sees it, not only the file the store writes after it.
  EXPECT_EQ(preferences.keys(domain), (std::vector<std::string>{"HCITraces", "Kept"}));
  EXPECT_EQ(readFile(store->preferencesURL()), data);
  struct stat file = statusOf(store->preferencesURL());
  EXPECT_EQ(file.st_mode & 07777, 0644u);
  EXPECT_EQ(file.st_uid, 0u);
}

TEST_F(HCIConfigurationStoreTest, RawPreferencesFailures) {
  const std::string garbage = "not a plist";
  auto notAList = store->writeRawPreferences(Bytes(garbage.begin(), garbage.end()));
  ASSERT_FALSE(notAList.has_value());
  EXPECT_EQ(std::get<SystemError>(notAList.error()).domain, "NSCocoaErrorDomain");

  EXPECT_EQ(failureOf(store->writeRawPreferences(
                platform::propertyListBinary(PropertyList(platform::PropertyListArray{})))),
            kind(HCIServiceErrorKind::stateCorrupt));

  preferencesWriter.setFailing(true);
  auto refused = store->writeRawPreferences(binaryOf({{"Key", true}}));
  EXPECT_EQ(failureOf(refused), kind(HCIServiceErrorKind::preferencesSynchronizeFailed));
  EXPECT_EQ(serviceErrorOf(refused.error())->code(), 7);
  EXPECT_FALSE(fs::exists(store->preferencesURL()));

  preferencesWriter.setFailing(false);
  writer.setFailing(true);
  auto unwritten = store->writeRawPreferences(binaryOf({{"Key", true}}));
  ASSERT_FALSE(unwritten.has_value());
  EXPECT_EQ(std::get<SystemError>(unwritten.error()).code, ENOSPC);
}

TEST_F(HCIConfigurationStoreTest, ArchivingMovesOnlyAnEmptiedFile) {
  // Other settings keep the file in place.
  ASSERT_TRUE(
      store->writeRawPreferences(binaryOf({{"HCITraces", PropertyListDictionary{}}, {"Other", 1}}))
          .has_value());
  ASSERT_TRUE(store->writeState(PersistedHCIState{}).has_value());
  ASSERT_TRUE(store->archiveEmptyDiagnosticPreferences().has_value());
  EXPECT_EQ(storedPreferences(), (PropertyListDictionary{{"Other", 1}}));
  EXPECT_TRUE(fs::exists(store->preferencesURL()));

  // No file: nothing to move.
  fs::remove(store->preferencesURL());
  EXPECT_TRUE(store->archiveEmptyDiagnosticPreferences().has_value());

  preferencesWriter.setFailing(true);
  EXPECT_EQ(failureOf(store->archiveEmptyDiagnosticPreferences()),
            kind(HCIServiceErrorKind::preferencesSynchronizeFailed));
}

struct DescriptionCase {
  std::vector<std::string> languages;
  bool chinese;
};

TEST_F(HCIConfigurationStoreTest, TheTemporaryRightNamesTheClientInTheUsersLanguage) {
  const std::string chinese = "允许k4t4t在本次会话读取 Chromecast 遥控器按键。";
  const std::string english =
      "Allow k4t4t to read your Chromecast remote buttons during this session.";
  const DescriptionCase cases[] = {
      {{"zh-Hans"}, true},        {{"zh-Hant", "en"}, true}, {{"zh"}, true},
      {{"en", "zh-Hans"}, false}, {{"de"}, false},           {{}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.languages.empty() ? "none" : c.languages.front());
    auto changed = settings();
    changed.preferredLanguages = c.languages;
    remake(changed);
    ASSERT_TRUE(store->writeTemporaryPacketLoggerAuthorizationRight().has_value());
    PropertyListDictionary expected{
        {"class", "user"},
        {"group", "admin"},
        {"authenticate-user", true},
        {"allow-root", true},
        {"shared", false},
        {"timeout", 0},
        {"identifier", "com.fernwick.k4t4t"},
        {"requirement", std::string(kRequirement)},
        {"default-prompt", PropertyListDictionary{{"", c.chinese ? chinese : english}}},
    };
    EXPECT_EQ(rights.right(HCIConfigurationStore::packetLoggerRightName), expected);
  }
  EXPECT_EQ(rights.liveReferenceCount(), 0u);
}

TEST_F(HCIConfigurationStoreTest, RightWritesReportTheirStatusesAndFreeTheirReference) {
  auto changed = settings();
  changed.clientRequirement.reset();
  remake(changed);
  EXPECT_EQ(failureOf(store->writeTemporaryPacketLoggerAuthorizationRight()),
            kind(HCIServiceErrorKind::conflictingConfiguration));
  remake();
  rights.failNextCreate(-60008);
  EXPECT_EQ(failureOf(store->writeTemporaryPacketLoggerAuthorizationRight()),
            kind(HCIServiceErrorKind::authorizationCreate, -60008));
  rights.failNextSet(-60005);
  EXPECT_EQ(failureOf(store->writeTemporaryPacketLoggerAuthorizationRight()),
            kind(HCIServiceErrorKind::authorizationRightWrite, -60005));
  EXPECT_EQ(rights.liveReferenceCount(), 0u);
  rights.failNextLookup(-60008);
  EXPECT_EQ(failureOf(store->readAuthorizationRight()),
            kind(HCIServiceErrorKind::authorizationRightLookup, -60008));
  auto absent = store->readAuthorizationRight();
  ASSERT_TRUE(absent.has_value());
  EXPECT_EQ(*absent, std::nullopt);
}

}  // namespace
}  // namespace lumaro::hci
