// The transcript archive and the recording store on real queues of their own, as the application
// makes them, called from several threads at once: every operation runs whole on the store's
// queue, so no append is lost to another's rewrite of the same day file and every recording begun
// and committed at the same time is listed. Also built and run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/voice_session/RecordingAssetStore.h"
#include "Kestrune/voice_session/TranscriptArchiveStore.h"
#include "Platform/calendar/Calendar.h"
#include "tests/Kestrune/voice_session/LocalStoreTestSupport.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/doubles/SequenceRandomSource.h"

namespace kestrune {
namespace {

constexpr int kConcurrentCallers = 4;
constexpr int kCallsPerCaller = 8;

lumaro::Uuid concurrentUuid(int caller, int call) {
  char text[40];
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%06d%06d", caller, call);
  return *lumaro::Uuid::parse(text);
}

TEST(LocalStoreConcurrency, AppendsFromSeveralThreadsToOneDayFileAreAllKept) {
  localstore_test::LocalStoreHome home;
  lumaro::ThreadWorkQueue queue{std::string(TranscriptArchiveStore::queueLabel)};
  TranscriptArchiveStore store(
      {TranscriptArchiveStore::defaultRootDirectoryURL(home.paths), home.fileManager, {}}, queue);
  home.fileManager->watchQueue(queue);
  std::vector<std::thread> callers;
  for (int caller = 0; caller < kConcurrentCallers; ++caller) {
    callers.emplace_back([&store, caller] {
      for (int call = 0; call < kCallsPerCaller; ++call) {
        TranscriptRecord record;
        record.id = concurrentUuid(caller, call);
        record.sessionID = record.id;
        record.endedAt = lumaro::Date{100.0 * call + caller};
        record.localDateKey = "2024-01-05";
        record.applicationKey = "Notes-5053D82B712E0A";
        record.originalTranscript = "text";
        EXPECT_TRUE(store.append(record));
        EXPECT_TRUE(store.loadAll());
      }
    });
  }
  for (std::thread& caller : callers) {
    caller.join();
  }
  const auto loaded = store.loadAll();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->size(), static_cast<std::size_t>(kConcurrentCallers * kCallsPerCaller));
  EXPECT_EQ(home.fileManager->callsOffQueue(), 0);
}

TEST(LocalStoreConcurrency, RecordingsCommittedFromSeveralThreadsAreAllListed) {
  localstore_test::LocalStoreHome home;
  lumaro::test::SequenceRandomSource random;
  lumaro::ThreadWorkQueue queue{std::string(RecordingAssetStore::queueLabel)};
  RecordingAssetStore store(
      {RecordingAssetStore::defaultRootDirectoryURL(home.paths), home.fileManager, {}}, queue,
      random);
  home.fileManager->watchQueue(queue);
  std::vector<std::thread> callers;
  for (int caller = 0; caller < kConcurrentCallers; ++caller) {
    callers.emplace_back([&store, caller] {
      const auto calendar = lumaro::platform::Calendar::gregorian("UTC").value();
      for (int call = 0; call < kCallsPerCaller; ++call) {
        const lumaro::Date start{86400.0 * call};
        const auto draft =
            store.begin(concurrentUuid(caller, call), start, UsageEventSource::unknown, calendar);
        ASSERT_TRUE(draft);
        lumaro::test::writeText(draft->temporaryMediaURL, "audio");
        EXPECT_TRUE(store.commit(*draft, start.addingSeconds(1), draft->temporaryMediaURL, "Notes",
                                 std::nullopt));
      }
    });
  }
  for (std::thread& caller : callers) {
    caller.join();
  }
  const auto loaded = store.loadAll();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->size(), static_cast<std::size_t>(kConcurrentCallers * kCallsPerCaller));
  EXPECT_EQ(home.fileManager->callsOffQueue(), 0);
}

}  // namespace
}  // namespace kestrune
