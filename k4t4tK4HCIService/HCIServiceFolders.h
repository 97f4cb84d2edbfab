#pragma once

// The folders the helper keeps its files in, checked and held before it touches any: every
// folder from the file system's root down to the helper's root folder, the root folder itself,
// and the installed folders under it. Whoever may rename one of them may put a link in its place
// and send root's writes into a folder of their choosing, so each must be closed to others; and
// once checked, each is held open and reached only through its descriptor, so a swap made later
// changes nothing. The composition root runs this on its main thread.

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "Foundation/Expected.h"
#include "Foundation/files/HeldFolder.h"

namespace lumaro::hci {

// The root folder as the helper reaches it: absolute, without "." or ".." or a trailing
// separator, so that the paths under it are the held folders' own.
std::filesystem::path serviceRootPath(const std::filesystem::path& configured);

// Checks the folders down to `root` (a serviceRootPath()) and under it, and holds the root and
// the installed folders under it.
// - A folder above the root must be a folder, not a link, owned by root or by `user`, and not
//   writable by its group or others unless it is sticky (as /tmp is: then no one else may move
//   the folder below it, which must be root's or the user's in turn).
// - The root and the installed folders must be folders, not links, owned by `user` (the helper's
//   effective user), and not writable by their group or others.
// With `make`, a missing folder is made first as the installer would: the root and any missing
// folder above it the user's alone (0700), the installed folders 0755. Without, the checks stop
// at a missing folder and the deepest folder checked is held, so everything beneath is found
// missing. Fails with the event to log: "startup_failed reason=untrusted_folder folder=<path>"
// naming the first folder refused, or "startup_failed reason=configuration_restore_failed" when
// a folder cannot be made.
Expected<HeldFolders, std::string> holdServiceFolders(const std::filesystem::path& root, bool make,
                                                      uid_t user);

}  // namespace lumaro::hci
