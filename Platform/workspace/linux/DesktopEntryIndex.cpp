#include "Platform/workspace/linux/DesktopEntryIndex.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>

#include "Foundation/files/Files.h"

namespace lumaro::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLargestKeyFile = 1 << 20;

// What changes a folder's entries, or the folder itself. Reading an entry is none of these, so
// the index's own reads never count as a change.
constexpr std::uint32_t kFolderChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                         IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF |
                                         IN_MOVE_SELF | IN_ONLYDIR;

bool isDesktopEntryName(std::string_view name) {
  return fs::path(name).extension() == ".desktop";
}

bool sameNameIgnoringCase(std::string_view left, std::string_view right) {
  return std::ranges::equal(left, right, [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

std::optional<std::string> readKeyFileText(const fs::path& file) {
  auto bytes = readRegularFile(file, kLargestKeyFile);
  if (!bytes) {
    return std::nullopt;
  }
  return std::string(bytes->begin(), bytes->end());
}

// The watch and the entries last read; the mutex guards all of it.
struct DesktopEntryIndex::State {
  std::mutex mutex;
  FileDescriptor watch;
  // Every folder that existed at the last reading has a watch.
  bool watchesComplete = false;
  // The folders that did not exist (or were no folder) at the last reading.
  std::vector<fs::path> missing;
  std::shared_ptr<const Entries> entries;

  // Takes every event queued; true when one of them changed an entry or a folder. A nameless
  // event is about a watched folder itself (or the queue overflowed).
  bool takeChanges() {
    bool changed = false;
    alignas(inotify_event) char buffer[16 * 1024];
    while (true) {
      const ssize_t count = ::read(watch.get(), buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) {
        continue;
      }
      if (count <= 0) {
        // EAGAIN: nothing more. Anything else leaves the watch unreliable.
        if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
          watchesComplete = false;
          return true;
        }
        return changed;
      }
      for (std::size_t offset = 0;
           offset + sizeof(inotify_event) <= static_cast<std::size_t>(count);) {
        inotify_event event;
        std::memcpy(&event, buffer + offset, sizeof event);
        const char* name = buffer + offset + sizeof event;
        const std::string_view eventName(name, event.len == 0 ? 0 : ::strnlen(name, event.len));
        changed = changed || eventName.empty() || isDesktopEntryName(eventName);
        offset += sizeof event + event.len;
      }
    }
  }

  bool hasChanged() {
    if (!entries || !watchesComplete) {
      return true;
    }
    bool changed = takeChanges();
    for (const auto& folder : missing) {
      std::error_code error;
      changed = changed || fs::is_directory(folder, error);
    }
    return changed;
  }

  // Watches every folder there is, before it is read, so that no change after the reading
  // began goes unseen.
  void watchFolders(const std::vector<fs::path>& folders) {
    if (!watch.isValid()) {
      watch.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    }
    watchesComplete = watch.isValid();
    missing.clear();
    for (const auto& folder : folders) {
      std::error_code error;
      if (!fs::is_directory(folder, error)) {
        missing.push_back(folder);
        continue;
      }
      if (watch.isValid() && ::inotify_add_watch(watch.get(), folder.c_str(), kFolderChanges) < 0) {
        watchesComplete = false;
      }
    }
    if (watch.isValid()) {
      takeChanges();
    }
  }
};

DesktopEntryIndex::DesktopEntryIndex(std::vector<fs::path> folders)
    : folders_(std::move(folders)), state_(std::make_unique<State>()) {}

DesktopEntryIndex::~DesktopEntryIndex() = default;

std::shared_ptr<const DesktopEntryIndex::Entries> DesktopEntryIndex::entries() const {
  std::lock_guard lock(state_->mutex);
  if (!state_->hasChanged()) {
    return state_->entries;
  }
  state_->watchFolders(folders_);
  state_->entries = std::make_shared<const Entries>(readDesktopEntries(folders_));
  return state_->entries;
}

DesktopEntryIndex::Entries readDesktopEntries(const std::vector<fs::path>& folders) {
  DesktopEntryIndex::Entries entries;
  for (const auto& folder : folders) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      if (isDesktopEntryName(it->path().filename().string())) {
        files.push_back(it->path());
      }
    }
    std::ranges::sort(files);
    for (auto& file : files) {
      if (const auto text = readKeyFileText(file)) {
        std::string identifier = file.stem().string();
        entries.push_back({std::move(file), std::move(identifier), readDesktopEntry(*text)});
      }
    }
  }
  return entries;
}

const DesktopEntryIndex::Entry* firstEntryWithIdentifier(const DesktopEntryIndex::Entries& entries,
                                                         std::string_view identifier) {
  const auto found = std::ranges::find(entries, identifier, &DesktopEntryIndex::Entry::identifier);
  return found == entries.end() ? nullptr : &*found;
}

const DesktopEntryIndex::Entry* entryForWindowNames(
    const DesktopEntryIndex::Entries& entries, const std::optional<std::string>& className,
    const std::optional<std::string>& instanceName) {
  for (const std::optional<std::string>* name : {&className, &instanceName}) {
    if (!*name || (*name)->empty()) {
      continue;
    }
    const std::string& windowName = **name;
    // The entry's own word for its windows counts first, then its file name, then its Name.
    for (const auto& entry : entries) {
      if (entry.keys.startupWMClass &&
          sameNameIgnoringCase(*entry.keys.startupWMClass, windowName)) {
        return &entry;
      }
    }
    for (const auto& entry : entries) {
      if (sameNameIgnoringCase(entry.identifier, windowName)) {
        return &entry;
      }
    }
    for (const auto& entry : entries) {
      if (entry.keys.name && sameNameIgnoringCase(*entry.keys.name, windowName)) {
        return &entry;
      }
    }
  }
  return nullptr;
}

}  // namespace lumaro::platform
