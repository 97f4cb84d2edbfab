#include "AppleRemoteHCIProtocol/AppleRemoteHCIJournalDirectory.h"

#include <sys/stat.h>

#include <cerrno>

namespace lumaro::hci {

Expected<void, SystemError> AppleRemoteHCIJournalDirectory::ensureExists(
    const std::filesystem::path& directory) {
  if (::mkdir(directory.c_str(), 0700) == 0) {
    // mkdir leaves out what the umask masks; the mode is set whole.
    if (::chmod(directory.c_str(), 0700) != 0) {
      return unexpected(posixError(errno));
    }
  } else if (errno != EEXIST) {
    return unexpected(posixError(errno));
  }
  struct stat status {};
  if (::lstat(directory.c_str(), &status) != 0) {
    return unexpected(posixError(errno));
  }
  if (!S_ISDIR(status.st_mode)) {
    return unexpected(posixError(EEXIST));
  }
  return {};
}

}  // namespace lumaro::hci
