#pragma once

// The helper's journal directory: made owner-only when missing. Ownership and the exact mode of
// a directory already there are for its user to check. Any thread.

#include <filesystem>

#include "Foundation/Expected.h"
#include "Foundation/SystemError.h"

namespace lumaro {
class HeldFolders;
}  // namespace lumaro

namespace lumaro::hci {

struct AppleRemoteHCIJournalDirectory {
  // Creates the directory with mode 0700 in its parent, reached through the held folders (it
  // must exist); a directory already there is kept as it is. Anything else at the path (a file,
  // a link) fails with EEXIST; other failures carry their errno.
  static Expected<void, SystemError> ensureExists(const HeldFolders& folders,
                                                  const std::filesystem::path& directory);
};

}  // namespace lumaro::hci
