#include "AppleRemoteHCIProtocol/AppleRemoteHCIJournalDirectory.h"

#include <sys/stat.h>

#include <cerrno>

#include "Foundation/files/HeldFolder.h"

namespace lumaro::hci {

Expected<void, SystemError> AppleRemoteHCIJournalDirectory::ensureExists(
    const HeldFolders& folders, const std::filesystem::path& directory) {
  const std::filesystem::path plain = directory.lexically_normal();
  auto parent = folders.folder(plain.parent_path());
  if (!parent) {
    return unexpected(posixError(parent.error().code));
  }
  const std::string name = plain.filename().string();
  auto made = parent->makeFolder(name, 0700);
  if (made) {
    return {};
  }
  if (made.error().code != EEXIST) {
    return unexpected(posixError(made.error().code));
  }
  auto status = parent->status(name);
  if (!status) {
    return unexpected(posixError(status.error().code));
  }
  if (!S_ISDIR(status->st_mode)) {
    return unexpected(posixError(EEXIST));
  }
  return {};
}

}  // namespace lumaro::hci
