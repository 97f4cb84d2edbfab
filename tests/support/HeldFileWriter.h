#pragma once

// File writers that show when and what a store writes: RecordingFileWriter keeps the bytes of
// every write (then writes atomically); HeldFileWriter, once told to, holds writes on whatever
// thread the store writes on until the test lets go of them, as a slow or busy disk would. Any
// thread.

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/files/Files.h"

namespace lumaro::test {

class RecordingFileWriter final : public FileWriter {
 public:
  Expected<void, FileError> writeAtomically(const std::filesystem::path& path,
                                            std::span<const std::uint8_t> contents,
                                            mode_t mode) override {
    {
      std::lock_guard lock(mutex_);
      writes_.emplace_back(contents.begin(), contents.end());
    }
    return writeFileAtomically(path, contents, mode);
  }
  std::vector<Bytes> writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Bytes> writes_;
};

class HeldFileWriter final : public FileWriter {
 public:
  // Holds the writes into `folder` (every write when empty) once hold() is called.
  explicit HeldFileWriter(std::filesystem::path folder = {}) : folder_(std::move(folder)) {}

  Expected<void, FileError> writeAtomically(const std::filesystem::path& path,
                                            std::span<const std::uint8_t> contents,
                                            mode_t mode) override {
    std::unique_lock lock(mutex_);
    if (holding_ && (folder_.empty() || path.parent_path() == folder_)) {
      ++held_;
      ++waiting_;
      changed_.notify_all();
      // A write never let go fails after a while, so a test that waits on it fails, not hangs.
      const bool released =
          changed_.wait_for(lock, std::chrono::seconds(30), [this] { return !holding_; });
      --waiting_;
      if (!released) {
        return Unexpected<FileError>(FileError{"write", ETIMEDOUT, path.string()});
      }
    }
    lock.unlock();
    return writeFileAtomically(path, contents, mode);
  }

  // Holds every write from now on until release().
  void hold() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }
  // True once a write is held, false when none comes within the time-out.
  bool waitUntilHeld(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return held_ > 0; });
  }
  // Lets the held writes and every later one through.
  void release() {
    std::lock_guard lock(mutex_);
    holding_ = false;
    changed_.notify_all();
  }
  // The writes held now.
  int writesWaiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
  }

 private:
  const std::filesystem::path folder_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  int held_ = 0;
  int waiting_ = 0;
};

}  // namespace lumaro::test
