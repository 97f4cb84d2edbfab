#pragma once

// What the tests of the transcript archive and the recording store share: a file manager that
// fails one named step at paths ending in a given text, counts the atomic writes and can watch
// that it is called only on a store's queue, a trash under a temporary root with a virtual queue
// for the stores, and a few file readers.

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/Time.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Kestrune/voice_session/LocalStoreFileManager.h"
#include "Platform/paths/ApplicationPaths.h"
#include "Platform/trash/Trash.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune::localstore_test {

// Fails the step named by failStep() (a member's name) for paths that end in `pathSuffix` (any
// path when empty), from its `after`-th call on; every other call is the real one.
class StepFailingFileManager final : public LocalStoreFileManager {
 public:
  using LocalStoreFileManager::LocalStoreFileManager;

  void failStep(std::string step, std::string pathSuffix = {}, int code = EIO) {
    step_ = std::move(step);
    suffix_ = std::move(pathSuffix);
    code_ = code;
  }
  int atomicWrites() const { return atomicWrites_; }
  // From now on counts the calls, and those made while `queue` (which outlives the manager) is
  // not running them.
  void watchQueue(const lumaro::WorkQueue& queue) { watched_ = &queue; }
  int watchedCalls() const { return watchedCalls_; }
  int callsOffQueue() const { return callsOffQueue_; }

  bool fileExists(const std::filesystem::path& path) override {
    noteCall();
    return LocalStoreFileManager::fileExists(path);
  }
  bool isDirectory(const std::filesystem::path& path) override {
    noteCall();
    return LocalStoreFileManager::isDirectory(path);
  }
  lumaro::Expected<lumaro::FileDescriptor, lumaro::FileError> openForReading(
      const std::filesystem::path& path) override {
    noteCall();
    return LocalStoreFileManager::openForReading(path);
  }
  lumaro::Expected<void, lumaro::FileError> trashItem(const std::filesystem::path& path) override {
    noteCall();
    return LocalStoreFileManager::trashItem(path);
  }

  lumaro::Expected<LocalStoreItemAttributes, lumaro::FileError> attributesOfItem(
      const std::filesystem::path& path) override {
    if (auto failed = failure("attributesOfItem", path)) {
      return lumaro::Unexpected<lumaro::FileError>(*failed);
    }
    return LocalStoreFileManager::attributesOfItem(path);
  }
  lumaro::Expected<std::vector<LocalStoreEntry>, lumaro::FileError> contentsOfDirectory(
      const std::filesystem::path& folder) override {
    if (auto failed = failure("contentsOfDirectory", folder)) {
      return lumaro::Unexpected<lumaro::FileError>(*failed);
    }
    return LocalStoreFileManager::contentsOfDirectory(folder);
  }
  lumaro::Expected<void, lumaro::FileError> createDirectory(const std::filesystem::path& folder,
                                                            mode_t mode) override {
    if (auto failed = failure("createDirectory", folder)) {
      return lumaro::Unexpected<lumaro::FileError>(*failed);
    }
    return LocalStoreFileManager::createDirectory(folder, mode);
  }
  lumaro::Expected<void, lumaro::FileError> setPermissions(const std::filesystem::path& path,
                                                           mode_t mode) override {
    if (auto failed = failure("setPermissions", path)) {
      return lumaro::Unexpected<lumaro::FileError>(*failed);
    }
    return LocalStoreFileManager::setPermissions(path, mode);
  }
  lumaro::Expected<void, lumaro::FileError> moveItem(
      const std::filesystem::path& source, const std::filesystem::path& destination) override {
    if (auto failed = failure("moveItem", source)) {
      return lumaro::Unexpected<lumaro::FileError>(*failed);
    }
    return LocalStoreFileManager::moveItem(source, destination);
  }
  lumaro::Expected<lumaro::Bytes, lumaro::FileError> contentsOfFile(
      const std::filesystem::path& path) override {
    if (auto failed = failure("contentsOfFile", path)) {
      return lumaro::Unexpected<lumaro::FileError>(*failed);
    }
    return LocalStoreFileManager::contentsOfFile(path);
  }
  lumaro::Expected<void, lumaro::FileError> writeFileAtomically(
      const std::filesystem::path& path, std::span<const std::uint8_t> contents,
      mode_t mode) override {
    ++atomicWrites_;
    if (auto failed = failure("writeFileAtomically", path)) {
      return lumaro::Unexpected<lumaro::FileError>(*failed);
    }
    return LocalStoreFileManager::writeFileAtomically(path, contents, mode);
  }
  lumaro::Expected<lumaro::Bytes, lumaro::FileError> readChunk(
      int descriptor, std::size_t maximum, const std::filesystem::path& path) override {
    if (auto failed = failure("readChunk", path)) {
      return lumaro::Unexpected<lumaro::FileError>(*failed);
    }
    return LocalStoreFileManager::readChunk(descriptor, maximum, path);
  }

 private:
  void noteCall() {
    if (const lumaro::WorkQueue* queue = watched_) {
      ++watchedCalls_;
      if (!queue->isCurrent()) {
        ++callsOffQueue_;
      }
    }
  }
  std::optional<lumaro::FileError> failure(std::string_view step,
                                           const std::filesystem::path& path) {
    noteCall();
    if (step != step_ || !path.string().ends_with(suffix_)) {
      return std::nullopt;
    }
    return lumaro::FileError{std::string(step), code_, path.string()};
  }

  std::string step_;
  std::string suffix_;
  int code_ = EIO;
  int atomicWrites_ = 0;
  std::atomic<const lumaro::WorkQueue*> watched_ = nullptr;
  std::atomic<int> watchedCalls_ = 0;
  std::atomic<int> callsOffQueue_ = 0;
};

// A clock that stays at one instant: dates the trash records.
class FixedStoreClock final : public lumaro::Clock {
 public:
  lumaro::Date now() const override { return lumaro::Date{760000000}; }
  lumaro::MonotonicTime uptime() const override { return {}; }
};

// A temporary home: the application's folders and the trash under one root, and a virtual
// queue for the stores, whose hand-overs run each operation at once on the test's thread.
struct LocalStoreHome {
  lumaro::test::TemporaryFolder folder;
  lumaro::VirtualClock queueClock;
  lumaro::VirtualWorkQueue storeQueue{queueClock};
  lumaro::platform::ApplicationPaths paths =
      lumaro::platform::ApplicationPaths::underRoot(folder.path());
  FixedStoreClock clock;
  lumaro::platform::Trash trash{*paths.trash, clock};
  std::shared_ptr<StepFailingFileManager> fileManager =
      std::make_shared<StepFailingFileManager>(&trash);

  // What the trash holds, by name.
  std::filesystem::path trashed(const std::string& name) const {
    return trash.folder() / "files" / name;
  }
};

inline mode_t permissionsOf(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    return 0;
  }
  return info.st_mode & 07777;
}

inline std::string textOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace kestrune::localstore_test
