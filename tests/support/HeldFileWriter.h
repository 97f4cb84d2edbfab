#pragma once

// File writers that show when and what a store writes: RecordingFileWriter keeps the bytes of
// every write (then writes atomically); HeldFileWriter holds every write until the test lets go
// of it, from whatever thread the store writes on, as a slow or busy disk would. Any thread.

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
  Expected<void, FileError> writeAtomically(const std::filesystem::path& path,
                                            std::span<const std::uint8_t> contents,
                                            mode_t mode) override {
    std::unique_lock lock(mutex_);
    ++held_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
    lock.unlock();
    return writeFileAtomically(path, contents, mode);
  }

  // True once a write is held, false when none comes within the time-out.
  bool waitUntilHeld(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return held_ > 0; });
  }
  // Lets the held write and every later one through.
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  int heldWrites() const {
    std::lock_guard lock(mutex_);
    return held_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int held_ = 0;
  bool released_ = false;
};

}  // namespace lumaro::test
