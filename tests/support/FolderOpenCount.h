#pragma once

// Counts the opens of some folders and of the files in them, as inotify reports them: how a test
// or a benchmark sees that a lookup read no file. A folder that does not exist yet is watched
// from the first count after it appears; a queue that overflowed counts as one open more. Header
// only and without GoogleTest, so that the benchmarks use it too. One thread.

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "Foundation/files/Files.h"

namespace lumaro::test {

class FolderOpenCount {
 public:
  explicit FolderOpenCount(std::vector<std::filesystem::path> folders)
      : folders_(std::move(folders)), watch_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    take();
  }

  bool isWatching() const { return watch_.isValid(); }

  // The opens since the last count, or since it was made.
  int take() {
    int opens = 0;
    alignas(inotify_event) char buffer[16 * 1024];
    ssize_t size = 0;
    while ((size = ::read(watch_.get(), buffer, sizeof buffer)) > 0) {
      for (ssize_t offset = 0; offset < size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        opens += (event->mask & (IN_OPEN | IN_Q_OVERFLOW)) != 0 ? 1 : 0;
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    for (const auto& folder : folders_) {
      ::inotify_add_watch(watch_.get(), folder.c_str(), IN_OPEN | IN_ONLYDIR);
    }
    return opens;
  }

 private:
  std::vector<std::filesystem::path> folders_;
  FileDescriptor watch_;
};

}  // namespace lumaro::test
