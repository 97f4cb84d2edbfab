// The recording writer and coordinator on real queues, as the application makes them: a
// writer's batches are written in order on its own thread, and a coordinator destroyed while its
// writer is inside a write waits for that writer. Also built and run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/voice_session/RecordingAssetCoordinator.h"
#include "Kestrune/voice_session/RecordingAssetStore.h"
#include "Kestrune/voice_session/VoiceRecordingWriter.h"
#include "Platform/audio_file/sim/SimAudioFileSystem.h"
#include "Platform/calendar/Calendar.h"
#include "tests/Kestrune/voice_session/LocalStoreTestSupport.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/doubles/SequenceRandomSource.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

// Batches handed over from the caller's thread are written in order on the writer's own thread,
// which also runs the close's completion.
TEST(VoiceRecordingWriterThread, BatchesAreWrittenInOrderOnTheWritersOwnThread) {
  constexpr int kBatches = 200;
  constexpr std::size_t kBatchLength = 160;
  lumaro::test::TemporaryFolder folder;
  lumaro::platform::SimAudioFileSystem files;
  const lumaro::SystemClock clock;
  std::mutex threadsMutex;
  std::set<std::thread::id> writingThreads;
  files.setWriteHook([&](std::size_t) {
    std::lock_guard lock(threadsMutex);
    writingThreads.insert(std::this_thread::get_id());
  });
  auto writer = VoiceRecordingWriter::create(folder / "threaded.m4a", files, clock,
                                             lumaro::threadWorkQueues());
  ASSERT_TRUE(writer);
  for (int batch = 0; batch < kBatches; ++batch) {
    (*writer)->append(std::vector<std::int16_t>(kBatchLength, static_cast<std::int16_t>(batch)));
  }
  std::promise<std::pair<bool, std::thread::id>> finished;
  auto closed = finished.get_future();
  (*writer)->finish([&finished](bool healthy) {
    finished.set_value({healthy, std::this_thread::get_id()});
  });
  ASSERT_EQ(closed.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const auto [healthy, closingThread] = closed.get();
  EXPECT_TRUE(healthy);
  EXPECT_NE(closingThread, std::this_thread::get_id());
  {
    std::lock_guard lock(threadsMutex);
    EXPECT_EQ(writingThreads, std::set<std::thread::id>{closingThread});
  }
  const std::vector<float> frames = files.framesWritten(folder / "threaded.m4a");
  ASSERT_EQ(frames.size(), kBatches * kBatchLength);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const float expected =
        VoiceRecordingWriter::floatSample(static_cast<std::int16_t>(i / kBatchLength));
    if (frames[i] != expected) {
      ADD_FAILURE() << "frame " << i << " is " << frames[i] << ", not " << expected;
      break;
    }
  }
}

// The log lines as they come, from any thread, while it lives.
class ThreadedLogLines final : public lumaro::LogSink {
 public:
  ThreadedLogLines() : guard_(*this) {}
  void write(std::string line) override {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  lumaro::ScopedLogSink guard_;
};

// The clock of a coordinator that is destroyed while its writer is inside a write: it tells when
// the coordinator's own thread reads it once the write has begun, which only the destruction does.
class DestructionWatchingClock final : public lumaro::Clock {
 public:
  lumaro::Date now() const override {
    noteRead();
    return clock_.now();
  }
  lumaro::MonotonicTime uptime() const override {
    noteRead();
    return clock_.uptime();
  }

 private:
  void noteRead() const;
  lumaro::VirtualClock clock_;
};

// What the held write and the clock share; it outlives both.
struct HeldWrite {
  std::mutex mutex;
  std::condition_variable changed;
  std::thread::id coordinatorThread;
  bool writing = false;
  bool coordinatorReadTheClock = false;
  bool clockGone = false;
  bool released = false;
};
HeldWrite* heldWrite = nullptr;

void DestructionWatchingClock::noteRead() const {
  std::lock_guard lock(heldWrite->mutex);
  if (heldWrite->writing && std::this_thread::get_id() == heldWrite->coordinatorThread) {
    heldWrite->coordinatorReadTheClock = true;
    heldWrite->changed.notify_all();
  }
}

// A coordinator destroyed while its writer is inside a write ends the recording and waits for
// the writer, which reads the clock once the write returns: the clock may go as soon as the
// coordinator is gone. The write is released from a second thread, once the destruction has
// begun (or, were the coordinator not to wait, once the clock is gone).
TEST(RecordingAssetCoordinatorLifetime, DestructionDuringAWriteWaitsForTheWriter) {
  HeldWrite held;
  held.coordinatorThread = std::this_thread::get_id();
  heldWrite = &held;
  localstore_test::LocalStoreHome home;
  const fs::path root = *RecordingAssetStore::defaultRootDirectoryURL(home.paths);
  lumaro::test::SequenceRandomSource random;
  lumaro::ThreadWorkQueue storeQueue{std::string(RecordingAssetStore::queueLabel)};
  RecordingAssetStore store{
      {root, home.fileManager,
       [&home](const fs::path& path) { return home.fileManager->trashItem(path); }},
      storeQueue,
      random};
  lumaro::platform::SimAudioFileSystem audioFiles;
  audioFiles.setWriteHook([&held](std::size_t) {
    std::unique_lock lock(held.mutex);
    held.writing = true;
    held.changed.notify_all();
    held.changed.wait(lock, [&held] { return held.released; });
  });
  std::thread releaser([&held] {
    std::unique_lock lock(held.mutex);
    held.changed.wait(
        lock, [&held] { return held.writing && (held.coordinatorReadTheClock || held.clockGone); });
    held.released = true;
    held.changed.notify_all();
  });

  ThreadedLogLines log;
  auto clock = std::make_unique<DestructionWatchingClock>();
  auto coordinator = std::make_unique<RecordingAssetCoordinator>(
      RecordingAssetCoordinator::Services{
          store, audioFiles, *clock, lumaro::threadWorkQueues(),
          [] { return lumaro::platform::Calendar::gregorian("Asia/Shanghai").value(); }},
      [] { return true; }, [](const RecordingAssetManifest&) { FAIL() << "nothing is committed"; });
  coordinator->start(*lumaro::Uuid::parse("9B2C7A10-1D2E-4F30-8A41-000000000001"), clock->now(),
                     UsageEventSource::bluetoothRemote, std::nullopt, 3);
  coordinator->append(std::vector<std::int16_t>(1600, 1000));
  {
    std::unique_lock lock(held.mutex);
    held.changed.wait(lock, [&held] { return held.writing; });
  }
  coordinator.reset();
  {
    std::lock_guard lock(held.mutex);
    EXPECT_TRUE(held.released) << "the coordinator went before its writer's write returned";
    held.clockGone = true;
    held.changed.notify_all();
  }
  clock.reset();
  releaser.join();
  heldWrite = nullptr;

  // The recording was ended without a word: neither saved nor cancelled.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"RECORDING ASSET started operation_id=3"});
  EXPECT_EQ(audioFiles.writeCount(), 1);
}

}  // namespace
}  // namespace kestrune
