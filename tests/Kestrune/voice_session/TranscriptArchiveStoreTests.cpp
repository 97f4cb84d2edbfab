// The transcript archive on temporary roots: appends and their checks, what loadAll reads,
// skips and logs, and the deletes that move day files and folders to the trash.

#include "Kestrune/voice_session/TranscriptArchiveStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/voice_session/TranscriptRecord.h"
#include "tests/Kestrune/voice_session/LocalStoreTestSupport.h"
#include "tests/support/FileHelpers.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using localstore_test::LocalStoreHome;
using localstore_test::permissionsOf;
using localstore_test::textOf;

constexpr std::string_view kNotesKey = "com.apple.Notes-3A6FD8849CFF216F";

lumaro::Uuid archiveUuid(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
  return *lumaro::Uuid::parse(text);
}

TranscriptRecord archiveRecord(int n, double endedAt, std::string day = "2024-01-05",
                               std::string key = std::string(kNotesKey)) {
  TranscriptRecord record;
  record.id = archiveUuid(n);
  record.sessionID = archiveUuid(1000 + n);
  record.startedAt = lumaro::Date{endedAt - 3};
  record.endedAt = lumaro::Date{endedAt};
  record.localDateKey = std::move(day);
  record.timeZoneIdentifier = "Asia/Shanghai";
  record.applicationKey = std::move(key);
  record.applicationName = "Notes";
  record.bundleIdentifier = "com.apple.Notes";
  record.source = UsageEventSource::bluetoothRemote;
  record.originalTranscript = "text " + std::to_string(n);
  return record;
}

std::vector<lumaro::Uuid> idsOf(const std::vector<TranscriptRecord>& records) {
  std::vector<lumaro::Uuid> ids;
  for (const TranscriptRecord& record : records) {
    ids.push_back(record.id);
  }
  return ids;
}

TranscriptDayFile dayFileOf(std::string key, std::string day,
                            std::vector<TranscriptRecord> records = {}, std::int64_t version = 1) {
  TranscriptDayFile file;
  file.formatVersion = version;
  file.applicationKey = std::move(key);
  file.localDateKey = std::move(day);
  file.records = std::move(records);
  return file;
}

TranscriptDayFile dayFileAt(const fs::path& path) {
  return lumaro::json::decodeText<TranscriptDayFile>(textOf(path)).value();
}

// Keeps the lines of the process log while it lives, as a list a test compares and clears; the
// store writes them on its queue while the test waits for it.
class ArchiveLogLines final : public lumaro::LogSink {
 public:
  ArchiveLogLines() : guard_(*this) {}
  void write(std::string line) override { lines.push_back(std::move(line)); }

  std::vector<std::string> lines;

 private:
  lumaro::ScopedLogSink guard_;
};

class TranscriptArchiveStoreTest : public ::testing::Test {
 protected:
  TranscriptArchiveStore makeStore(TranscriptArchiveStore::TrashItem trashItem = {}) {
    return TranscriptArchiveStore({root, home.fileManager, std::move(trashItem)}, home.storeQueue);
  }
  fs::path dayFilePath(std::string_view key = kNotesKey, std::string_view day = "2024-01-05") {
    return root / std::string(key) / (std::string(day) + ".json");
  }

  LocalStoreHome home;
  fs::path root = *TranscriptArchiveStore::defaultRootDirectoryURL(home.paths);
  // The process log's lines while the fixture lives.
  ArchiveLogLines archiveLog;
  std::vector<std::string>& logLines = archiveLog.lines;
};

TEST_F(TranscriptArchiveStoreTest, TheDefaultRootLiesInTheSupportFolderAndNeedsOne) {
  EXPECT_EQ(root, home.folder.path() / "Application Support" / "k4t4t" / "Transcripts" / "v1");
  EXPECT_EQ(TranscriptArchiveStore::defaultRootDirectoryURL({}), std::nullopt);
}

TEST_F(TranscriptArchiveStoreTest, InvalidRecordsFailBeforeAnyFolderIsMade) {
  struct Case {
    const char* name;
    void (*spoil)(TranscriptRecord&);
  };
  const Case cases[] = {
      {"schema 2", [](TranscriptRecord& r) { r.schemaVersion = 2; }},
      {"empty text", [](TranscriptRecord& r) { r.originalTranscript.clear(); }},
      {"key ..", [](TranscriptRecord& r) { r.applicationKey = ".."; }},
      {"key with /", [](TranscriptRecord& r) { r.applicationKey = "a/b"; }},
      {"date 2024-1-5", [](TranscriptRecord& r) { r.localDateKey = "2024-1-5"; }},
  };
  auto store = makeStore();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TranscriptRecord record = archiveRecord(1, 100);
    c.spoil(record);
    const auto appended = store.append(record);
    ASSERT_FALSE(appended);
    EXPECT_EQ(appended.error(),
              TranscriptArchiveStore::Error(TranscriptArchiveStoreError::invalidRecord));
    EXPECT_FALSE(fs::exists(*home.paths.supportFolder()));
  }
}

TEST_F(TranscriptArchiveStoreTest, AppendsKeepTheDayInOrderWithTheFirstHeaderAndPrivateModes) {
  auto store = makeStore();
  TranscriptRecord late = archiveRecord(1, 300);
  TranscriptRecord early = archiveRecord(2, 100);
  TranscriptRecord sameTimeAsLate = archiveRecord(3, 300);
  sameTimeAsLate.applicationName = "Renamed Notes";
  ASSERT_TRUE(store.append(late));
  ASSERT_TRUE(store.append(early));
  ASSERT_TRUE(store.append(sameTimeAsLate));

  const TranscriptDayFile file = dayFileAt(dayFilePath());
  EXPECT_EQ(file.applicationName, "Notes");  // the header of the record that made the file
  EXPECT_EQ(file.localDateKey, "2024-01-05");
  EXPECT_EQ(idsOf(file.records), (std::vector{early.id, late.id, sameTimeAsLate.id}));
  EXPECT_EQ(permissionsOf(root), 0700u);
  EXPECT_EQ(permissionsOf(root / std::string(kNotesKey)), 0700u);
  EXPECT_EQ(permissionsOf(dayFilePath()), 0600u);

  // The same record again: accepted, nothing written.
  const int writes = home.fileManager->atomicWrites();
  EXPECT_TRUE(store.append(late));
  EXPECT_EQ(home.fileManager->atomicWrites(), writes);
  EXPECT_EQ(dayFileAt(dayFilePath()).records.size(), 3u);
}

// A link planted in the archive's tree, as its root or as an application's folder: an append
// neither re-modes nor writes into the folder it leads to.
TEST_F(TranscriptArchiveStoreTest, AFolderThatIsALinkOutOfTheTreeIsNeitherWrittenNorReModed) {
  for (const fs::path& link : {root, root / std::string(kNotesKey)}) {
    SCOPED_TRACE(link.string());
    fs::remove_all(home.folder.path() / "Application Support");
    const fs::path elsewhere = home.folder.path() / "elsewhere";
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere);
    fs::permissions(elsewhere, fs::perms(0755));
    fs::create_directories(link.parent_path());
    fs::create_directory_symlink(elsewhere, link);
    auto store = makeStore();
    const auto appended = store.append(archiveRecord(1, 100));
    ASSERT_FALSE(appended);
    EXPECT_EQ(appended.error(),
              TranscriptArchiveStore::Error(lumaro::FileError{"chmod", ELOOP, link.string()}));
    EXPECT_EQ(permissionsOf(elsewhere), 0755u);
    EXPECT_TRUE(fs::is_empty(elsewhere));
  }
}

TEST_F(TranscriptArchiveStoreTest, AppendsWithoutARootFail) {
  TranscriptArchiveStore store({std::nullopt, home.fileManager, {}}, home.storeQueue);
  const auto appended = store.append(archiveRecord(1, 100));
  ASSERT_FALSE(appended);
  EXPECT_TRUE(std::holds_alternative<lumaro::FileError>(appended.error()));
}

// Day files that appends refuse and loadAll skips, each beside a good file that still loads.
TEST_F(TranscriptArchiveStoreTest, BadDayFilesFailAppendsStayUntouchedAndAreLoggedByLoadAll) {
  struct Case {
    const char* name;
    std::string contents;
    TranscriptArchiveStore::Error appendError;
    std::string appendLine;
    std::string logLine;
  };
  const TranscriptDayFile otherVersion = dayFileOf(std::string(kNotesKey), "2024-01-05", {}, 2);
  const TranscriptDayFile otherKey = dayFileOf("Other-1", "2024-01-05");
  const TranscriptDayFile otherDay = dayFileOf(std::string(kNotesKey), "2024-01-06");
  const std::string fields = "application_key=" + std::string(kNotesKey) + " date=2024-01-05";
  const std::string unsupported = "TRANSCRIPT ARCHIVE append_failed reason=unsupported_format " +
                                  fields + " error_domain=Kestrune.TranscriptArchiveStoreError " +
                                  "error_code=0";
  const Case cases[] = {
      {"not JSON", "{not json",
       lumaro::json::DecodeError{lumaro::json::DecodeErrorKind::dataCorrupted, "", ""},
       "TRANSCRIPT ARCHIVE append_failed reason=decode " + fields +
           " error_domain=NSCocoaErrorDomain error_code=4864",
       "TRANSCRIPT ARCHIVE read_failed reason=decode " + fields +
           " error_domain=NSCocoaErrorDomain error_code=4864"},
      {"format 2", lumaro::json::encodeText(otherVersion).value(),
       TranscriptArchiveStoreError::unsupportedFormat, unsupported,
       "TRANSCRIPT ARCHIVE read_failed reason=decode " + fields +
           " error_domain=Kestrune.TranscriptArchiveStoreError error_code=0"},
      {"other key", lumaro::json::encodeText(otherKey).value(),
       TranscriptArchiveStoreError::unsupportedFormat, unsupported,
       "TRANSCRIPT ARCHIVE read_skipped reason=application_key_mismatch " + fields},
      {"other day", lumaro::json::encodeText(otherDay).value(),
       TranscriptArchiveStoreError::unsupportedFormat, unsupported,
       "TRANSCRIPT ARCHIVE read_skipped reason=date_mismatch " + fields},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    logLines.clear();
    auto store = makeStore();
    ASSERT_TRUE(store.append(archiveRecord(9, 50, "2024-01-04")));
    lumaro::test::writeText(dayFilePath(), c.contents);

    const auto appended = store.append(archiveRecord(1, 100));
    ASSERT_FALSE(appended);
    if (std::holds_alternative<lumaro::json::DecodeError>(c.appendError)) {
      EXPECT_TRUE(std::holds_alternative<lumaro::json::DecodeError>(appended.error()));
    } else {
      EXPECT_EQ(appended.error(), c.appendError);
    }
    EXPECT_EQ(textOf(dayFilePath()), c.contents);

    const auto loaded = store.loadAll();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(idsOf(*loaded), std::vector{archiveUuid(9)});
    EXPECT_EQ(logLines, (std::vector{c.appendLine, c.logLine}));
  }
}

// Eighty characters of three bytes each, with "-" and sixteen hexadecimal digits, made a key
// of 257 bytes: no file name, so every phrase of the application was lost.
TEST_F(TranscriptArchiveStoreTest, AnApplicationWithALongNameOfWideCharactersIsArchived) {
  std::string name;
  for (int i = 0; i < 90; ++i) {
    name += "客";
  }
  auto store = makeStore();
  TranscriptRecord record =
      archiveRecord(1, 100, "2024-01-05", TranscriptArchiveStore::applicationKey("", name));
  ASSERT_TRUE(store.append(record));
  const auto loaded = store.loadAll();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(idsOf(*loaded), std::vector{record.id});
  EXPECT_TRUE(logLines.empty());
}

TEST_F(TranscriptArchiveStoreTest, AFailedAppendIsLoggedWithItsReason) {
  auto store = makeStore();
  home.fileManager->failStep("writeFileAtomically", ".json", ENOSPC);
  ASSERT_FALSE(store.append(archiveRecord(1, 100)));
  EXPECT_EQ(logLines, std::vector<std::string>{
                          "TRANSCRIPT ARCHIVE append_failed reason=writeFileAtomically "
                          "application_key=" +
                          std::string(kNotesKey) +
                          " date=2024-01-05 error_domain=NSPOSIXErrorDomain error_code=28"});
}

TEST_F(TranscriptArchiveStoreTest, LoadAllGathersEveryApplicationAndDayNewestFirst) {
  auto store = makeStore();
  ASSERT_TRUE(store.append(archiveRecord(1, 100, "2024-01-04")));
  ASSERT_TRUE(store.append(archiveRecord(2, 400, "2024-01-05")));
  ASSERT_TRUE(store.append(archiveRecord(3, 200, "2024-01-05", "Other-1")));
  ASSERT_TRUE(store.append(archiveRecord(4, 300, "2024-01-04", "Other-1")));
  const auto loaded = store.loadAll();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(idsOf(*loaded),
            (std::vector{archiveUuid(2), archiveUuid(4), archiveUuid(3), archiveUuid(1)}));
  EXPECT_TRUE(logLines.empty());
}

TEST_F(TranscriptArchiveStoreTest, NamesOutsideTheLayoutAreIgnoredOrLoggedAsTheirRulesSay) {
  auto store = makeStore();
  ASSERT_TRUE(store.append(archiveRecord(1, 100)));
  const std::string valid = textOf(dayFilePath());
  const fs::path folder = root / std::string(kNotesKey);
  lumaro::test::writeText(folder / "notes.txt", valid);
  lumaro::test::writeText(folder / "2024-01-06.JSON", valid);
  lumaro::test::writeText(folder / "today.json", valid);
  lumaro::test::writeText(folder / ".2024-01-07.json", valid);
  lumaro::test::writeText(root / "2024-01-05.json", valid);  // a file in the root
  // A folder with a space in its name: not loaded, yet searched by deleteRecord.
  TranscriptRecord spaced = archiveRecord(2, 200);
  spaced.applicationKey = "my app";
  const TranscriptDayFile spacedFile = dayFileOf("my app", "2024-01-05", {spaced});
  lumaro::test::writeText(root / "my app" / "2024-01-05.json",
                          lumaro::json::encodeText(spacedFile).value());
  // A link to the application folder counts as a folder of its own name.
  TranscriptRecord linked = archiveRecord(3, 300, "2024-01-05", "Linked-1");
  ASSERT_TRUE(store.append(linked));
  fs::rename(root / "Linked-1", home.folder.path() / "elsewhere");
  fs::create_directory_symlink(home.folder.path() / "elsewhere", root / "Linked-1");

  const auto loaded = store.loadAll();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(idsOf(*loaded), (std::vector{archiveUuid(3), archiveUuid(1)}));
  EXPECT_EQ(logLines, std::vector<std::string>{
                          "TRANSCRIPT ARCHIVE read_skipped reason=invalid_date application_key=" +
                          std::string(kNotesKey)});

  ASSERT_TRUE(store.deleteRecord(spaced.id));
  EXPECT_FALSE(fs::exists(root / "my app" / "2024-01-05.json"));
  EXPECT_TRUE(fs::exists(home.trashed("2024-01-05.json")));
}

TEST_F(TranscriptArchiveStoreTest, AHiddenApplicationKeyIsWrittenButNeverReadBack) {
  auto store = makeStore();
  const TranscriptRecord hidden = archiveRecord(1, 100, "2024-01-05", ".hidden-1");
  ASSERT_TRUE(store.append(hidden));
  EXPECT_TRUE(fs::exists(dayFilePath(".hidden-1")));
  EXPECT_TRUE(store.loadAll().value().empty());
  ASSERT_TRUE(store.deleteRecord(hidden.id));
  EXPECT_TRUE(fs::exists(dayFilePath(".hidden-1")));
  ASSERT_TRUE(store.deleteApplication(".hidden-1"));
  EXPECT_FALSE(fs::exists(root / ".hidden-1"));
  EXPECT_TRUE(fs::exists(home.trashed(".hidden-1") / "2024-01-05.json"));
}

TEST_F(TranscriptArchiveStoreTest, WithoutARootEverythingIsEmptyAndDeletesDoNothing) {
  for (const std::optional<fs::path>& absentRoot :
       {std::optional<fs::path>(root), std::optional<fs::path>()}) {
    SCOPED_TRACE(absentRoot ? "missing folder" : "no support folder");
    TranscriptArchiveStore store({absentRoot, home.fileManager, {}}, home.storeQueue);
    EXPECT_EQ(store.loadAll(), TranscriptArchiveStore::Result<std::vector<TranscriptRecord>>());
    EXPECT_TRUE(store.deleteRecord(archiveUuid(1)));
    EXPECT_TRUE(store.deleteApplication(kNotesKey));
    EXPECT_TRUE(store.deleteAll());
    EXPECT_EQ(store.deleteApplication("..").error(),
              TranscriptArchiveStore::Error(TranscriptArchiveStoreError::invalidRecord));
    EXPECT_FALSE(fs::exists(root));
  }
}

TEST_F(TranscriptArchiveStoreTest, DeletingOneOfThreeTrashesTheOldFileAndWritesTheOtherTwo) {
  auto store = makeStore();
  for (int n = 1; n <= 3; ++n) {
    ASSERT_TRUE(store.append(archiveRecord(n, 100.0 * n)));
  }
  const TranscriptDayFile before = dayFileAt(dayFilePath());
  ASSERT_TRUE(store.deleteRecord(archiveUuid(2)));

  EXPECT_EQ(dayFileAt(home.trashed("2024-01-05.json")), before);
  TranscriptDayFile expected = before;
  expected.records.erase(expected.records.begin() + 1);
  EXPECT_EQ(dayFileAt(dayFilePath()), expected);
  EXPECT_EQ(permissionsOf(dayFilePath()), 0600u);

  // The last records go: no file is left, the folder stays.
  ASSERT_TRUE(store.deleteRecord(archiveUuid(1)));
  ASSERT_TRUE(store.deleteRecord(archiveUuid(3)));
  EXPECT_FALSE(fs::exists(dayFilePath()));
  EXPECT_TRUE(fs::is_directory(root / std::string(kNotesKey)));
  EXPECT_TRUE(store.deleteRecord(archiveUuid(3)));  // no longer held: nothing to do
}

TEST_F(TranscriptArchiveStoreTest, AFailedRewriteLeavesTheOldFileWholeInTheTrashAndNoneInPlace) {
  auto store = makeStore();
  ASSERT_TRUE(store.append(archiveRecord(1, 100)));
  ASSERT_TRUE(store.append(archiveRecord(2, 200)));
  const std::string before = textOf(dayFilePath());
  home.fileManager->failStep("writeFileAtomically", ".json", ENOSPC);

  const auto deleted = store.deleteRecord(archiveUuid(1));
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error(), TranscriptArchiveStore::Error(lumaro::FileError{
                                 "writeFileAtomically", ENOSPC, dayFilePath().string()}));
  EXPECT_FALSE(fs::exists(dayFilePath()));
  EXPECT_EQ(textOf(home.trashed("2024-01-05.json")), before);
}

TEST_F(TranscriptArchiveStoreTest, AFailedMoveToTheTrashChangesNothing) {
  const lumaro::FileError refused{"rename", EXDEV, "trash"};
  auto store = makeStore([&](const fs::path&) -> lumaro::Expected<void, lumaro::FileError> {
    return lumaro::Unexpected<lumaro::FileError>(refused);
  });
  ASSERT_TRUE(store.append(archiveRecord(1, 100)));
  const std::string before = textOf(dayFilePath());
  EXPECT_EQ(store.deleteRecord(archiveUuid(1)).error(), TranscriptArchiveStore::Error(refused));
  EXPECT_EQ(store.deleteApplication(kNotesKey).error(), TranscriptArchiveStore::Error(refused));
  EXPECT_EQ(store.deleteAll().error(), TranscriptArchiveStore::Error(refused));
  EXPECT_EQ(textOf(dayFilePath()), before);
}

TEST_F(TranscriptArchiveStoreTest, ApplicationAndWholeArchiveDeletesMoveFoldersToTheTrash) {
  auto store = makeStore();
  ASSERT_TRUE(store.append(archiveRecord(1, 100)));
  ASSERT_TRUE(store.append(archiveRecord(2, 200, "2024-01-05", "Other-1")));
  ASSERT_TRUE(store.deleteApplication(kNotesKey));
  EXPECT_TRUE(fs::exists(home.trashed(std::string(kNotesKey)) / "2024-01-05.json"));
  EXPECT_EQ(idsOf(store.loadAll().value()), std::vector{archiveUuid(2)});
  ASSERT_TRUE(store.deleteAll());
  EXPECT_FALSE(fs::exists(root));
  EXPECT_TRUE(fs::exists(home.trashed("v1") / "Other-1" / "2024-01-05.json"));
  ASSERT_TRUE(store.append(archiveRecord(3, 300)));  // the root is made again
  EXPECT_EQ(idsOf(store.loadAll().value()), std::vector{archiveUuid(3)});
}

TEST_F(TranscriptArchiveStoreTest, RecordsOfAnotherSchemaAreCountedYetKept) {
  auto store = makeStore();
  ASSERT_TRUE(store.append(archiveRecord(1, 100)));
  TranscriptDayFile file = dayFileAt(dayFilePath());
  file.records[0].schemaVersion = 2;
  TranscriptRecord foreign = archiveRecord(2, 150);
  foreign.applicationKey = "Other-1";
  file.records.push_back(foreign);
  lumaro::test::writeText(dayFilePath(), lumaro::json::encodeText(file).value());

  ASSERT_TRUE(store.append(archiveRecord(3, 200)));
  EXPECT_TRUE(store.loadAll().value().size() == 1);
  EXPECT_EQ(logLines,
            std::vector<std::string>{"TRANSCRIPT ARCHIVE records_skipped reason=invalid_record "
                                     "application_key=" +
                                     std::string(kNotesKey) + " date=2024-01-05 count=2"});
  ASSERT_TRUE(store.deleteRecord(archiveUuid(3)));
  EXPECT_EQ(idsOf(dayFileAt(dayFilePath()).records), (std::vector{archiveUuid(1), archiveUuid(2)}));
}

TEST_F(TranscriptArchiveStoreTest, OneIdInTwoFilesIsDeletedFromTheFirstOnly) {
  auto store = makeStore();
  ASSERT_TRUE(store.append(archiveRecord(1, 100, "2024-01-05")));
  ASSERT_TRUE(store.append(archiveRecord(1, 200, "2024-01-06")));
  ASSERT_TRUE(store.deleteRecord(archiveUuid(1)));
  const bool firstGone = !fs::exists(dayFilePath(kNotesKey, "2024-01-05"));
  const bool secondGone = !fs::exists(dayFilePath(kNotesKey, "2024-01-06"));
  EXPECT_NE(firstGone, secondGone);
  EXPECT_EQ(store.loadAll().value().size(), 1u);
}

TEST_F(TranscriptArchiveStoreTest, AFolderThatCannotBeListedFailsTheWholeLoad) {
  auto store = makeStore();
  ASSERT_TRUE(store.append(archiveRecord(1, 100)));
  ASSERT_TRUE(store.append(archiveRecord(2, 200, "2024-01-05", "Other-1")));
  home.fileManager->failStep("contentsOfDirectory", "Other-1");
  const auto loaded = store.loadAll();
  ASSERT_FALSE(loaded);
  EXPECT_TRUE(std::holds_alternative<lumaro::FileError>(loaded.error()));
  // deleteRecord passes over it.
  EXPECT_TRUE(store.deleteRecord(archiveUuid(1)));
  EXPECT_FALSE(fs::exists(dayFilePath()));
}

// Each operation runs whole on the store's queue: the caller's thread touches no file, so
// callers on several threads never interleave their steps on one day file.
TEST_F(TranscriptArchiveStoreTest, EveryOperationTouchesTheFilesOnlyOnTheStoresQueue) {
  auto store = makeStore();
  home.fileManager->watchQueue(home.storeQueue);
  const std::pair<const char*, std::function<bool()>> operations[] = {
      {"append", [&] { return bool(store.append(archiveRecord(1, 100))); }},
      {"append to another day",
       [&] { return bool(store.append(archiveRecord(2, 200, "2024-01-06"))); }},
      {"append to another application",
       [&] { return bool(store.append(archiveRecord(3, 300, "2024-01-05", "Other-1"))); }},
      {"loadAll",
       [&] { return store.loadAll().value_or(std::vector<TranscriptRecord>{}).size() == 3; }},
      {"deleteRecord", [&] { return bool(store.deleteRecord(archiveUuid(1))); }},
      {"deleteApplication", [&] { return bool(store.deleteApplication("Other-1")); }},
      {"deleteAll", [&] { return bool(store.deleteAll()); }},
  };
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    const int before = home.fileManager->watchedCalls();
    EXPECT_TRUE(operation());
    EXPECT_GT(home.fileManager->watchedCalls(), before);
    EXPECT_EQ(home.fileManager->callsOffQueue(), 0);
  }
}

TEST_F(TranscriptArchiveStoreTest, FailuresRenderAsLogErrorFields) {
  EXPECT_EQ(logtext::errorFields(logError(
                TranscriptArchiveStore::Error(TranscriptArchiveStoreError::invalidRecord))),
            "error_domain=Kestrune.TranscriptArchiveStoreError error_code=1");
  EXPECT_EQ(logtext::errorFields(
                logError(TranscriptArchiveStore::Error(lumaro::FileError{"open", ENOENT, "x"}))),
            "error_domain=NSPOSIXErrorDomain error_code=2");
  EXPECT_EQ(logtext::errorFields(logError(TranscriptArchiveStore::Error(
                lumaro::json::DecodeError{lumaro::json::DecodeErrorKind::keyNotFound, "", ""}))),
            "error_domain=NSCocoaErrorDomain error_code=4865");
}

}  // namespace
}  // namespace kestrune
