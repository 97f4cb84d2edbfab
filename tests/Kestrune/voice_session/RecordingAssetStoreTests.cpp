// The recording store on temporary roots: beginning a recording, committing it with its
// manifest (and what a failure after the rename leaves), listing and looking up manifests,
// locating and measuring the audio, and the deletes that move session folders to the trash.

#include "Kestrune/voice_session/RecordingAssetStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Platform/calendar/Calendar.h"
#include "tests/Kestrune/voice_session/LocalStoreTestSupport.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/doubles/SequenceRandomSource.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using localstore_test::LocalStoreHome;
using localstore_test::permissionsOf;
using localstore_test::textOf;
using lumaro::Date;
using lumaro::platform::Calendar;
using StoreError = RecordingAssetStore::Error;

lumaro::Uuid recordingSession(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "3F2504E0-4F89-11D3-9A0C-%012d", n);
  return *lumaro::Uuid::parse(text);
}

const Calendar& shanghaiCalendar() {
  static const Calendar calendar = Calendar::gregorian("Asia/Shanghai").value();
  return calendar;
}

// Seconds after local midnight of 2025-03-07 in Shanghai.
Date onMarch7(double seconds) {
  return shanghaiCalendar().date(2025, 3, 7)->addingSeconds(seconds);
}

std::vector<lumaro::Uuid> sessionsOf(const std::vector<RecordingAssetManifest>& manifests) {
  std::vector<lumaro::Uuid> sessions;
  for (const RecordingAssetManifest& manifest : manifests) {
    sessions.push_back(manifest.sessionID);
  }
  return sessions;
}

class RecordingAssetStoreTest : public ::testing::Test {
 protected:
  RecordingAssetStore makeStore(RecordingAssetStore::TrashItem trashItem = {}) {
    return RecordingAssetStore({root, home.fileManager, std::move(trashItem)}, home.storeQueue,
                               random);
  }

  // Begins a recording, writes its partial audio and commits it.
  RecordingAssetManifest record(RecordingAssetStore& store, int session, Date startedAt,
                                double seconds, std::optional<std::string> name = "Notes",
                                std::optional<std::string> bundle = "com.apple.Notes",
                                const std::string& audio = "fake aac bytes") {
    const auto draft = store.begin(recordingSession(session), startedAt,
                                   UsageEventSource::bluetoothRemote, shanghaiCalendar());
    EXPECT_TRUE(draft);
    lumaro::test::writeText(draft->temporaryMediaURL, audio);
    auto manifest = store.commit(*draft, startedAt.addingSeconds(seconds), draft->temporaryMediaURL,
                                 name, bundle);
    EXPECT_TRUE(manifest);
    return manifest.value_or(RecordingAssetManifest{});
  }

  fs::path sessionFolder(const RecordingAssetManifest& manifest) const {
    return (root / manifest.relativeMediaPath).parent_path();
  }

  LocalStoreHome home;
  fs::path root = *RecordingAssetStore::defaultRootDirectoryURL(home.paths);
  lumaro::test::SequenceRandomSource random;
};

TEST_F(RecordingAssetStoreTest, BeginMakesEveryLevelOwnerOnlyUpToTheRoot) {
  fs::create_directories(root / "2025-03-07");
  fs::permissions(root, fs::perms(0755));
  fs::permissions(root / "2025-03-07", fs::perms(0755));
  fs::permissions(root.parent_path(), fs::perms(0755));
  auto store = makeStore();

  const auto draft = store.begin(recordingSession(1), onMarch7(3600), UsageEventSource::webRemote,
                                 shanghaiCalendar());
  ASSERT_TRUE(draft);
  const fs::path folder = root / "2025-03-07" / "3f2504e0-4f89-11d3-9a0c-000000000001";
  EXPECT_EQ(draft->directoryURL, folder);
  EXPECT_EQ(draft->temporaryMediaURL, folder / "recording.partial.m4a");
  EXPECT_EQ(draft->localDateKey, "2025-03-07");
  EXPECT_EQ(draft->timeZoneIdentifier, "Asia/Shanghai");
  EXPECT_EQ(draft->sessionID, recordingSession(1));
  EXPECT_EQ(draft->source, UsageEventSource::webRemote);
  EXPECT_NE(draft->id, draft->sessionID);
  for (const fs::path& level : {folder, folder.parent_path(), root}) {
    SCOPED_TRACE(level.string());
    EXPECT_EQ(permissionsOf(level), 0700u);
  }
  EXPECT_EQ(permissionsOf(root.parent_path()), 0755u);  // above the root: left alone
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(RecordingAssetStoreTest, BeginFailsWhenAFolderCannotBeMadeOwnerOnly) {
  auto store = makeStore();
  home.fileManager->failStep("setPermissions", "2025-03-07");
  const auto draft =
      store.begin(recordingSession(1), onMarch7(60), UsageEventSource::unknown, shanghaiCalendar());
  ASSERT_FALSE(draft);
  EXPECT_TRUE(std::holds_alternative<lumaro::FileError>(draft.error()));
}

TEST_F(RecordingAssetStoreTest, ACommittedRecordingCarriesItsManifestUnderTheDayOfItsStart) {
  auto store = makeStore();
  const Date start = onMarch7(23 * 3600 + 59 * 60 + 50);  // ends after midnight
  const RecordingAssetManifest manifest = record(store, 1, start, 20.5);

  EXPECT_EQ(manifest.localDateKey, "2025-03-07");
  EXPECT_EQ(manifest.relativeMediaPath,
            "2025-03-07/3f2504e0-4f89-11d3-9a0c-000000000001/original.m4a");
  EXPECT_EQ(manifest.durationMilliseconds, 20500);
  EXPECT_EQ(manifest.byteCount, 14);
  EXPECT_EQ(manifest.sha256.size(), 64u);
  EXPECT_EQ(manifest.format, "m4a-aac");
  EXPECT_EQ(manifest.applicationKey, "com.apple.Notes-3A6FD8849CFF216F");
  EXPECT_EQ(manifest.startedAt, start);
  EXPECT_EQ(manifest.source, UsageEventSource::bluetoothRemote);

  const fs::path folder = sessionFolder(manifest);
  EXPECT_FALSE(fs::exists(folder / "recording.partial.m4a"));
  EXPECT_EQ(textOf(folder / "original.m4a"), "fake aac bytes");
  EXPECT_EQ(permissionsOf(folder / "manifest.json"), 0600u);
  EXPECT_EQ(lumaro::json::decodeText<RecordingAssetManifest>(textOf(folder / "manifest.json")),
            lumaro::json::DecodeResult<RecordingAssetManifest>(manifest));
  EXPECT_EQ(store.loadAll().value(), std::vector{manifest});
}

TEST_F(RecordingAssetStoreTest, TheMediaPathIsRelativeToTheRootHoweverTheRootIsWritten) {
  RecordingAssetStore store({root / "." / "", home.fileManager, {}}, home.storeQueue, random);
  const RecordingAssetManifest manifest = record(store, 1, onMarch7(60), 1);
  EXPECT_EQ(manifest.relativeMediaPath,
            "2025-03-07/3f2504e0-4f89-11d3-9a0c-000000000001/original.m4a");
  EXPECT_EQ(store.mediaURL(manifest).value().lexically_normal(), root / manifest.relativeMediaPath);
}

TEST_F(RecordingAssetStoreTest, DurationsRoundHalvesAwayFromZeroAndNeverGoBelowZero) {
  struct Case {
    double start;
    double end;
    std::int64_t milliseconds;
  };
  const Case cases[] = {
      {0, 1.2344, 1234}, {0, 1.2346, 1235}, {10, 9, 0}, {5, 5, 0}, {0, 0.0015, 2}, {0, 60, 60000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    EXPECT_EQ(RecordingAssetStore::durationMilliseconds(Date{c.start}, Date{c.end}),
              c.milliseconds);
  }
}

TEST_F(RecordingAssetStoreTest, WhiteSpaceNamesAreStoredUnchangedWithoutAKey) {
  auto store = makeStore();
  const RecordingAssetManifest manifest = record(store, 1, onMarch7(60), 1, " \t", "\n ");
  EXPECT_EQ(manifest.applicationKey, std::nullopt);
  EXPECT_EQ(manifest.applicationName, " \t");
  EXPECT_EQ(manifest.bundleIdentifier, "\n ");
  const std::string text = textOf(sessionFolder(manifest) / "manifest.json");
  EXPECT_EQ(text.find("applicationKey"), std::string::npos);

  // Trimmed values form the key; an absent name and bundle form none.
  EXPECT_EQ(RecordingAssetStore::applicationKey(" Notes\n", std::nullopt), "Notes-5053D82B712E0A");
  EXPECT_EQ(RecordingAssetStore::applicationKey("Notes", " com.apple.Notes "),
            "com.apple.Notes-3A6FD8849CFF216F");
  EXPECT_EQ(RecordingAssetStore::applicationKey(std::nullopt, std::nullopt), std::nullopt);
}

TEST_F(RecordingAssetStoreTest, CommitsThatFailTheirChecksChangeNothing) {
  auto store = makeStore();
  const auto draft =
      store.begin(recordingSession(1), onMarch7(60), UsageEventSource::unknown, shanghaiCalendar());
  ASSERT_TRUE(draft);
  const fs::path folder = draft->directoryURL;
  const auto commitFrom = [&](const fs::path& media) {
    return store.commit(*draft, onMarch7(61), media, std::nullopt, std::nullopt);
  };
  const StoreError invalid = RecordingAssetStoreError::invalidAsset;

  EXPECT_EQ(commitFrom(draft->temporaryMediaURL).error(), invalid);  // nothing written yet
  lumaro::test::writeText(folder / "other.m4a", "audio");
  EXPECT_EQ(commitFrom(folder / "other.m4a").error(), invalid);
  fs::create_symlink(folder / "other.m4a", draft->temporaryMediaURL);
  EXPECT_EQ(commitFrom(draft->temporaryMediaURL).error(), invalid);
  fs::remove(draft->temporaryMediaURL);

  lumaro::test::writeText(draft->temporaryMediaURL, "audio");
  home.fileManager->failStep("moveItem", "recording.partial.m4a", EXDEV);
  const auto renameFailed = commitFrom(folder / "." / "recording.partial.m4a");
  ASSERT_FALSE(renameFailed);
  EXPECT_TRUE(std::holds_alternative<lumaro::FileError>(renameFailed.error()));
  EXPECT_EQ(localstore_test::textOf(draft->temporaryMediaURL), "audio");
  EXPECT_FALSE(fs::exists(folder / "original.m4a"));
  home.fileManager->failStep("");

  // The standardised location is the draft's own: the commit goes through once, never twice.
  const auto first = commitFrom(folder / ".." / folder.filename() / "recording.partial.m4a");
  ASSERT_TRUE(first);
  const std::string manifestText = textOf(folder / "manifest.json");
  lumaro::test::writeText(draft->temporaryMediaURL, "second take");
  EXPECT_EQ(commitFrom(draft->temporaryMediaURL).error(), invalid);
  EXPECT_EQ(textOf(folder / "original.m4a"), "audio");
  EXPECT_EQ(textOf(folder / "manifest.json"), manifestText);
}

// A size, digest or manifest failure after the rename takes the session to the trash and
// returns that step's error, also when the move itself fails.
TEST_F(RecordingAssetStoreTest, FailuresAfterTheRenameTrashTheSessionAndReturnTheStepsError) {
  struct Case {
    const char* step;
    const char* suffix;
  };
  const Case cases[] = {
      {"attributesOfItem", "original.m4a"},
      {"readChunk", "original.m4a"},
      {"writeFileAtomically", "manifest.json"},
      {"setPermissions", "manifest.json"},
  };
  int session = 0;
  for (const bool trashFails : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.step) + (trashFails ? " with a failing trash" : ""));
      auto store =
          makeStore([&](const fs::path& path) -> lumaro::Expected<void, lumaro::FileError> {
            if (trashFails) {
              return lumaro::Unexpected<lumaro::FileError>(lumaro::FileError{"rename", EXDEV, ""});
            }
            return home.fileManager->trashItem(path);
          });
      const auto draft = store.begin(recordingSession(++session), onMarch7(60),
                                     UsageEventSource::unknown, shanghaiCalendar());
      ASSERT_TRUE(draft);
      lumaro::test::writeText(draft->temporaryMediaURL, "audio");
      home.fileManager->failStep(c.step, c.suffix, ENOSPC);
      const auto committed =
          store.commit(*draft, onMarch7(70), draft->temporaryMediaURL, "Notes", std::nullopt);
      home.fileManager->failStep("");
      ASSERT_FALSE(committed);
      const auto* error = std::get_if<lumaro::FileError>(&committed.error());
      ASSERT_NE(error, nullptr);
      EXPECT_EQ(error->operation, c.step);
      EXPECT_EQ(error->code, ENOSPC);
      EXPECT_EQ(fs::exists(draft->directoryURL), trashFails);
      EXPECT_EQ(fs::exists(home.trashed(draft->directoryURL.filename().string()) / "original.m4a"),
                !trashFails);
    }
  }
}

TEST_F(RecordingAssetStoreTest, WithoutARootThereIsNothingToListAndDeletesDoNothing) {
  for (const std::optional<fs::path>& absentRoot :
       {std::optional<fs::path>(root), std::optional<fs::path>()}) {
    SCOPED_TRACE(absentRoot ? "missing folder" : "no support folder");
    RecordingAssetStore store({absentRoot, home.fileManager, {}}, home.storeQueue, random);
    EXPECT_EQ(store.loadAll(), RecordingAssetStore::Result<std::vector<RecordingAssetManifest>>());
    EXPECT_TRUE(store.deleteRecording(recordingSession(1)));
    EXPECT_TRUE(store.deleteApplication("Notes-5053D82B712E0A"));
    EXPECT_TRUE(store.deleteAll());
    EXPECT_TRUE(store.updateApplication(recordingSession(1), "Notes", ""));
    EXPECT_EQ(store.deleteApplication("bad key").error(),
              StoreError(RecordingAssetStoreError::invalidAsset));
    EXPECT_FALSE(fs::exists(root));
  }
  RecordingAssetStore rootless({std::nullopt, home.fileManager, {}}, home.storeQueue, random);
  EXPECT_FALSE(rootless.begin(recordingSession(1), onMarch7(1), UsageEventSource::unknown,
                              shanghaiCalendar()));
}

TEST_F(RecordingAssetStoreTest, EntriesOfTheRootOutsideTheLayoutAreIgnored) {
  auto store = makeStore();
  const RecordingAssetManifest kept = record(store, 1, onMarch7(60), 1);
  const fs::path day = root / "2025-03-07";
  // Copies of the good day under names and kinds that do not count.
  fs::copy(day, root / "2025-3-7", fs::copy_options::recursive);
  fs::copy(day, root / ".2025-03-07", fs::copy_options::recursive);
  fs::copy(day, home.folder.path() / "linked-day", fs::copy_options::recursive);
  fs::create_directory_symlink(home.folder.path() / "linked-day", root / "2025-03-08");
  lumaro::test::writeText(root / "2025-03-09", "a plain file");
  // A session folder that is a link, and a day named with other decimal digits.
  fs::create_directory_symlink(sessionFolder(kept), day / "linked-session");
  RecordingAssetManifest arabicDay = kept;
  arabicDay.sessionID = recordingSession(2);
  arabicDay.localDateKey = "\u0662\u0660\u0662\u0665-\u0660\u0663-\u0660\u0667";
  arabicDay.relativeMediaPath = arabicDay.localDateKey + "/s/original.m4a";
  lumaro::test::writeText(root / arabicDay.localDateKey / "s" / "manifest.json",
                          lumaro::json::encodeText(arabicDay).value());

  EXPECT_EQ(sessionsOf(store.loadAll().value()),
            (std::vector{recordingSession(1), recordingSession(2)}));
}

TEST_F(RecordingAssetStoreTest, InvalidManifestsAreLeftOutWithoutAnError) {
  auto store = makeStore();
  const RecordingAssetManifest good = record(store, 1, onMarch7(60), 1);
  const std::string goodText = textOf(sessionFolder(good) / "manifest.json");
  const auto manifestWith = [&](void (*change)(RecordingAssetManifest&)) {
    RecordingAssetManifest manifest = good;
    change(manifest);
    return lumaro::json::encodeText(manifest).value();
  };
  std::string withoutFormat = goodText;
  withoutFormat.erase(withoutFormat.find("\"format\""),
                      std::string("\"format\" : \"m4a-aac\",").size());
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"not JSON", "{\"schemaVersion\": 1"},
      {"a required key missing", withoutFormat},
      {"schema 2", manifestWith([](RecordingAssetManifest& m) { m.schemaVersion = 2; })},
      {"another day",
       manifestWith([](RecordingAssetManifest& m) { m.localDateKey = "2025-03-08"; })},
      {"media path ..",
       manifestWith([](RecordingAssetManifest& m) { m.relativeMediaPath = ".."; })},
      {"media path with a space",
       manifestWith([](RecordingAssetManifest& m) { m.relativeMediaPath = "a b/original.m4a"; })},
  };
  const fs::path day = root / "2025-03-07";
  fs::create_directories(day / "no-manifest");
  for (const Case& c : cases) {
    lumaro::test::writeText(day / c.name / "manifest.json", c.text);
  }
  // A manifest that is a link to a good one.
  fs::create_directories(day / "linked-manifest");
  fs::create_symlink(sessionFolder(good) / "manifest.json",
                     day / "linked-manifest" / "manifest.json");

  const auto loaded = store.loadAll();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, std::vector{good});
  EXPECT_NE(withoutFormat, goodText);
}

TEST_F(RecordingAssetStoreTest, AMissingAudioFileIsListedYetHasNoMediaLocation) {
  auto store = makeStore();
  const RecordingAssetManifest manifest = record(store, 1, onMarch7(60), 1);
  ASSERT_EQ(store.mediaURL(manifest).value(), root / manifest.relativeMediaPath);
  fs::remove(root / manifest.relativeMediaPath);
  EXPECT_EQ(store.loadAll().value(), std::vector{manifest});
  EXPECT_EQ(store.mediaURL(manifest).error(), StoreError(RecordingAssetStoreError::missingAsset));
  EXPECT_EQ(store.integrityDiagnostics(manifest).error(),
            StoreError(RecordingAssetStoreError::missingAsset));

  struct Case {
    std::string path;
    RecordingAssetStoreError error;
  };
  lumaro::test::writeText(root.parent_path() / "outside.m4a", "audio");
  fs::create_symlink(root.parent_path() / "outside.m4a", root / "link.m4a");
  const Case cases[] = {
      {"..", RecordingAssetStoreError::unsafePath},
      {"", RecordingAssetStoreError::unsafePath},
      {"a b.m4a", RecordingAssetStoreError::unsafePath},
      {"../outside.m4a", RecordingAssetStoreError::missingAsset},
      {"link.m4a", RecordingAssetStoreError::missingAsset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RecordingAssetManifest unsafe = manifest;
    unsafe.relativeMediaPath = c.path;
    EXPECT_EQ(store.mediaURL(unsafe).error(), StoreError(c.error));
    EXPECT_EQ(store.integrityDiagnostics(unsafe).error(), StoreError(c.error));
  }
}

TEST_F(RecordingAssetStoreTest, IntegrityFlagsFollowTheAudioFile) {
  auto store = makeStore();
  const RecordingAssetManifest manifest = record(store, 1, onMarch7(60), 1);
  EXPECT_EQ(store.integrityDiagnostics(manifest).value(),
            (RecordingAssetIntegrityDiagnostics{14, true, true}));
  lumaro::test::writeText(root / manifest.relativeMediaPath, "fake aac bytez");
  EXPECT_EQ(store.integrityDiagnostics(manifest).value(),
            (RecordingAssetIntegrityDiagnostics{14, true, false}));
  lumaro::test::writeText(root / manifest.relativeMediaPath, "fake");
  EXPECT_EQ(store.integrityDiagnostics(manifest).value(),
            (RecordingAssetIntegrityDiagnostics{4, false, false}));
}

TEST_F(RecordingAssetStoreTest, AManifestWithoutApplicationFieldsIsCompletedByUpdateApplication) {
  auto store = makeStore();
  RecordingAssetManifest manifest = record(store, 1, onMarch7(60), 1, std::nullopt, std::nullopt);
  const fs::path manifestPath = sessionFolder(manifest) / "manifest.json";
  const std::string text = textOf(manifestPath);
  EXPECT_EQ(text.find("application"), std::string::npos);
  EXPECT_EQ(text.find("bundleIdentifier"), std::string::npos);
  EXPECT_EQ(store.loadAll().value(), std::vector{manifest});

  ASSERT_TRUE(store.deleteApplication("unknown-CBF29CE484222325"));
  EXPECT_TRUE(fs::exists(manifestPath));

  ASSERT_TRUE(store.updateApplication(manifest.sessionID, "Notes", ""));
  manifest.applicationName = "Notes";
  manifest.bundleIdentifier = "";
  manifest.applicationKey = "Notes-5053D82B712E0A";
  EXPECT_EQ(store.loadAll().value(), std::vector{manifest});
  EXPECT_EQ(permissionsOf(manifestPath), 0600u);
  EXPECT_TRUE(store.updateApplication(recordingSession(99), "Other", ""));  // no such session
}

TEST_F(RecordingAssetStoreTest, UpdateApplicationRewritesTheLaterOfTwoManifestsOfOneSession) {
  auto store = makeStore();
  const RecordingAssetManifest earlier = record(store, 1, onMarch7(60), 1);
  const RecordingAssetManifest later = record(store, 1, onMarch7(86400 + 60), 1);
  ASSERT_NE(earlier.localDateKey, later.localDateKey);
  ASSERT_TRUE(store.updateApplication(recordingSession(1), "Pages", "com.apple.iWork.Pages"));
  const auto loaded = store.loadAll().value();
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0].id, later.id);
  EXPECT_EQ(loaded[0].applicationName, "Pages");
  EXPECT_EQ(loaded[1], earlier);
}

TEST_F(RecordingAssetStoreTest, LoadAllListsTheLatestEndFirst) {
  auto store = makeStore();
  record(store, 1, onMarch7(60), 100);
  record(store, 2, onMarch7(120), 10);
  record(store, 3, onMarch7(86400), 1);
  EXPECT_EQ(sessionsOf(store.loadAll().value()),
            (std::vector{recordingSession(3), recordingSession(1), recordingSession(2)}));
}

TEST_F(RecordingAssetStoreTest, DeletesMoveSessionFoldersToTheTrash) {
  auto store = makeStore();
  const RecordingAssetManifest first = record(store, 1, onMarch7(60), 1);
  const RecordingAssetManifest second = record(store, 2, onMarch7(120), 1, "Pages", "");
  ASSERT_TRUE(store.deleteRecording(first.id));
  EXPECT_FALSE(fs::exists(sessionFolder(first)));
  EXPECT_TRUE(fs::exists(home.trashed(sessionFolder(first).filename().string()) / "manifest.json"));
  EXPECT_TRUE(store.deleteRecording(first.id));  // gone: nothing to do
  EXPECT_EQ(store.loadAll().value(), std::vector{second});
  ASSERT_TRUE(store.deleteAll());
  EXPECT_FALSE(fs::exists(root));
  EXPECT_TRUE(fs::exists(home.trashed("v1")));
}

TEST_F(RecordingAssetStoreTest, DiscardTrashesOnlyASessionFolderInsideTheRoot) {
  auto store = makeStore();
  const auto draft =
      store.begin(recordingSession(1), onMarch7(60), UsageEventSource::unknown, shanghaiCalendar());
  ASSERT_TRUE(draft);
  RecordingAssetDraft outside = *draft;
  outside.directoryURL = root / ".." / "elsewhere";
  fs::create_directories(root.parent_path() / "elsewhere");
  EXPECT_TRUE(store.discard(outside));
  EXPECT_TRUE(fs::exists(root.parent_path() / "elsewhere"));
  ASSERT_TRUE(store.discard(*draft));
  EXPECT_FALSE(fs::exists(draft->directoryURL));
  EXPECT_TRUE(store.discard(*draft));  // already gone
}

TEST_F(RecordingAssetStoreTest, ASessionFolderOutsideTheRootIsNeverTrashed) {
  auto store = makeStore();
  const RecordingAssetManifest manifest = record(store, 1, onMarch7(60), 1);
  RecordingAssetManifest escaping = manifest;
  escaping.relativeMediaPath = "../../outside/original.m4a";
  lumaro::test::writeText(sessionFolder(manifest) / "manifest.json",
                          lumaro::json::encodeText(escaping).value());
  fs::create_directories(root.parent_path().parent_path() / "outside");
  ASSERT_EQ(store.loadAll().value().size(), 1u);
  EXPECT_TRUE(store.deleteRecording(manifest.id));
  EXPECT_TRUE(store.deleteApplication(*manifest.applicationKey));
  EXPECT_TRUE(fs::exists(root.parent_path().parent_path() / "outside"));
  EXPECT_TRUE(fs::exists(sessionFolder(manifest)));
}

TEST_F(RecordingAssetStoreTest, DeleteApplicationStopsAtItsFirstFailedMove) {
  int moves = 0;
  auto store = makeStore([&](const fs::path& path) -> lumaro::Expected<void, lumaro::FileError> {
    if (++moves == 2) {
      return lumaro::Unexpected<lumaro::FileError>(lumaro::FileError{"rename", EXDEV, ""});
    }
    return home.fileManager->trashItem(path);
  });
  for (int session = 1; session <= 3; ++session) {
    record(store, session, onMarch7(60.0 * session), 1);
  }
  const RecordingAssetManifest other = record(store, 4, onMarch7(600), 1, "Pages", "");
  const auto listed = store.loadAll().value();

  const auto deleted = store.deleteApplication("com.apple.Notes-3A6FD8849CFF216F");
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error(), StoreError(lumaro::FileError{"rename", EXDEV, ""}));
  // The walk follows the listing: the first Notes recording went, the later two stayed.
  std::vector<RecordingAssetManifest> expected = listed;
  const auto firstNotes = std::find_if(expected.begin(), expected.end(), [&](const auto& m) {
    return m.sessionID != other.sessionID;
  });
  expected.erase(firstNotes);
  EXPECT_EQ(store.loadAll().value(), expected);
  EXPECT_EQ(store.deleteApplication("a b").error(),
            StoreError(RecordingAssetStoreError::invalidAsset));
}

// Each operation runs whole on the store's queue: the caller's thread touches no file, so a
// commit never meets another caller's listing or delete half done.
TEST_F(RecordingAssetStoreTest, EveryOperationTouchesTheFilesOnlyOnTheStoresQueue) {
  auto store = makeStore();
  home.fileManager->watchQueue(home.storeQueue);
  std::optional<RecordingAssetDraft> draft;
  std::optional<RecordingAssetManifest> manifest;
  const std::pair<const char*, std::function<bool()>> operations[] = {
      {"begin",
       [&] {
         auto begun = store.begin(recordingSession(1), onMarch7(60), UsageEventSource::unknown,
                                  shanghaiCalendar());
         if (begun) {
           draft = *begun;
           lumaro::test::writeText(draft->temporaryMediaURL, "audio");
         }
         return bool(begun);
       }},
      {"commit",
       [&] {
         auto committed = store.commit(*draft, onMarch7(61), draft->temporaryMediaURL, "Notes",
                                       "com.apple.Notes");
         if (committed) {
           manifest = *committed;
         }
         return bool(committed);
       }},
      {"loadAll",
       [&] { return store.loadAll().value_or(std::vector<RecordingAssetManifest>{}).size() == 1; }},
      {"updateApplication",
       [&] { return bool(store.updateApplication(recordingSession(1), "Pages", "")); }},
      {"mediaURL", [&] { return bool(store.mediaURL(*manifest)); }},
      {"integrityDiagnostics", [&] { return bool(store.integrityDiagnostics(*manifest)); }},
      {"deleteApplication",
       [&] { return bool(store.deleteApplication(*manifest->applicationKey)); }},
      {"discard",
       [&] {
         auto begun = store.begin(recordingSession(2), onMarch7(90), UsageEventSource::unknown,
                                  shanghaiCalendar());
         return begun && store.discard(*begun);
       }},
      {"deleteRecording", [&] { return bool(store.deleteRecording(manifest->id)); }},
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

TEST_F(RecordingAssetStoreTest, FailuresRenderAsLogErrorFields) {
  EXPECT_EQ(logtext::errorFields(logError(StoreError(RecordingAssetStoreError::unsafePath))),
            "error_domain=Kestrune.RecordingAssetStoreError error_code=3");
  EXPECT_EQ(logtext::errorFields(logError(StoreError(lumaro::FileError{"rename", EXDEV, ""}))),
            "error_domain=NSPOSIXErrorDomain error_code=18");
}

}  // namespace
}  // namespace kestrune
