#pragma once

// The desktop entries of a desktop's application folders, read once and kept until a folder
// changes: every "*.desktop" file directly in a folder that reads as a regular file of at most
// 1 MiB, with its keys, the folders in order and each folder's entries in name order. An inotify
// watch over the folders tells of entries added, removed, renamed or rewritten and of a folder
// that goes away; a folder that was missing is looked for again. Each lookup first takes what the
// watch has queued, so a change that was made before the lookup began is always seen, and a
// lookup that finds nothing changed opens no file. Where no watch can be set on a folder, every
// lookup reads the folders again. Any thread.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/workspace/linux/DesktopEntryFiles.h"

namespace lumaro::platform {

// The text of a regular file of at most 1 MiB, the most a desktop key file can sensibly be;
// none when it is missing, unreadable, larger, or no regular file (a FIFO or a device).
std::optional<std::string> readKeyFileText(const std::filesystem::path& file);

class DesktopEntryIndex {
 public:
  struct Entry {
    std::filesystem::path path;
    // The file name without ".desktop".
    std::string identifier;
    DesktopEntryKeys keys;
    friend bool operator==(const Entry&, const Entry&) = default;
  };
  using Entries = std::vector<Entry>;

  explicit DesktopEntryIndex(std::vector<std::filesystem::path> folders);
  ~DesktopEntryIndex();
  DesktopEntryIndex(const DesktopEntryIndex&) = delete;
  DesktopEntryIndex& operator=(const DesktopEntryIndex&) = delete;

  // The entries as the folders hold them now; the list handed out never changes.
  std::shared_ptr<const Entries> entries() const;

 private:
  struct State;
  std::vector<std::filesystem::path> folders_;
  std::unique_ptr<State> state_;
};

// Every desktop entry of the folders as they are now, read afresh, in the index's order.
DesktopEntryIndex::Entries readDesktopEntries(const std::vector<std::filesystem::path>& folders);

// The entry of the first folder that holds one with this identifier; none when no folder does.
// It decides for the identifier: when it is hidden, the application counts as deleted.
const DesktopEntryIndex::Entry* firstEntryWithIdentifier(const DesktopEntryIndex::Entries& entries,
                                                         std::string_view identifier);

// The entry a window belongs to: the first whose StartupWMClass matches the window's class name,
// else whose file name without ".desktop" does, else whose Name does, ignoring ASCII case; then
// the same for the window's instance name. None when neither name matches.
const DesktopEntryIndex::Entry* entryForWindowNames(const DesktopEntryIndex::Entries& entries,
                                                    const std::optional<std::string>& className,
                                                    const std::optional<std::string>& instanceName);

}  // namespace lumaro::platform
