#pragma once

// Moving files and folders to the user's trash, the way desktop file managers on Linux keep
// it (the freedesktop.org Trash layout), so that a deletion can be undone from there.

#include <filesystem>

#include "Foundation/Expected.h"
#include "Foundation/Time.h"
#include "Foundation/files/Files.h"

namespace lumaro::platform {

// One trash folder: `files/` holds the trashed items, `info/<name>.trashinfo` records where
// each came from and when. Any thread; several processes may trash into one folder at once.
class Trash final {
 public:
  // `folder` is the trash folder itself (for the user's home trash, $XDG_DATA_HOME/Trash); it
  // and its two subfolders are made when first needed. `clock` dates the deletions.
  Trash(std::filesystem::path folder, const Clock& clock);

  const std::filesystem::path& folder() const { return folder_; }

  // Moves the file, folder or symbolic link (not its target) at `path` into the trash and
  // returns its new location. The record is written before the move and removed again when
  // the move fails; nothing already in the trash is ever replaced. An item on another file
  // system than the trash fails with EXDEV and stays where it is.
  Expected<std::filesystem::path, FileError> trashItem(const std::filesystem::path& path) const;

 private:
  std::filesystem::path folder_;
  const Clock& clock_;
};

}  // namespace lumaro::platform
