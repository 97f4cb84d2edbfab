#include "k4t4tK4HCIService/HCIServiceFolders.h"

#include <sys/stat.h>

#include <cerrno>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>

namespace lumaro::hci {

namespace {

namespace fs = std::filesystem;

// The folders the store and the backends work in under the root, each after the folder it lies
// in.
constexpr const char* kInstalledFolders[] = {
    "Library", "Library/PrivilegedHelperTools", "Library/Preferences", "var", "var/db",
};

Unexpected<std::string> untrustedFolder(const fs::path& folder) {
  return Unexpected<std::string>("startup_failed reason=untrusted_folder folder=" +
                                 folder.string());
}

Unexpected<std::string> folderNotMade() {
  return Unexpected<std::string>("startup_failed reason=configuration_restore_failed");
}

bool writableByOthers(const struct stat& status) {
  return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// A folder above the root: no one but root and the user may move what lies in it, but for
// what is not theirs in a sticky folder.
bool trustedAbove(const HeldFolder& folder, uid_t user) {
  auto status = folder.status();
  return status && (status->st_uid == 0 || status->st_uid == user) &&
         (!writableByOthers(*status) || (status->st_mode & S_ISVTX) != 0);
}

// The root and the folders under it: the user's alone.
bool trustedOwn(const HeldFolder& folder, uid_t user) {
  auto status = folder.status();
  return status && status->st_uid == user && !writableByOthers(*status);
}

// The folder `name` in `parent` once `trusted` accepts it; none when it is missing and not to
// be made, else made with `mode` first.
Expected<std::optional<HeldFolder>, std::string> reachFolder(
    const HeldFolder& parent, const std::string& name, bool make, mode_t mode, uid_t user,
    bool (*trusted)(const HeldFolder&, uid_t)) {
  auto folder = parent.folder(name);
  if (!folder && folder.error().code == ENOENT) {
    if (!make) {
      return std::optional<HeldFolder>();
    }
    if (auto made = parent.makeFolder(name, mode); !made && made.error().code != EEXIST) {
      return folderNotMade();
    }
    folder = parent.folder(name);
  }
  if (!folder || !trusted(*folder, user)) {
    return untrustedFolder(parent.path() / name);
  }
  return std::optional<HeldFolder>(std::move(*folder));
}

}  // namespace

fs::path serviceRootPath(const fs::path& configured) {
  std::error_code error;
  fs::path absolute = fs::absolute(configured, error);
  return plainPath(error ? configured : absolute);
}

Expected<HeldFolders, std::string> holdServiceFolders(const fs::path& root, bool make, uid_t user) {
  auto top = HeldFolder::open(root.root_path());
  if (!top || !trustedAbove(*top, user)) {
    return untrustedFolder(root.root_path());
  }
  HeldFolder reached = std::move(*top);
  HeldFolders held;
  // The folders above the root, then the root.
  const fs::path below = root.relative_path();
  for (auto name = below.begin(); name != below.end(); ++name) {
    const bool isRoot = std::next(name) == below.end();
    auto next =
        reachFolder(reached, name->string(), make, 0700, user, isRoot ? trustedOwn : trustedAbove);
    if (!next) {
      return Unexpected<std::string>(next.error());
    }
    if (!*next) {
      held.hold(std::move(reached));
      return held;
    }
    reached = std::move(**next);
  }
  held.hold(std::move(reached));
  // The installed folders, each from the held folder it lies in.
  for (const char* installed : kInstalledFolders) {
    const fs::path path = root / installed;
    auto parent = held.folder(path.parent_path());
    if (!parent && parent.error().code == ENOENT && !make) {
      continue;
    }
    if (!parent) {
      return untrustedFolder(path.parent_path());
    }
    auto next = reachFolder(*parent, path.filename().string(), make, 0755, user, trustedOwn);
    if (!next) {
      return Unexpected<std::string>(next.error());
    }
    if (*next) {
      held.hold(std::move(**next));
    }
  }
  return held;
}

}  // namespace lumaro::hci
