#pragma once

// A test's folder held as a root service holds its own, for the code under test to reach its
// files through.

#include <gtest/gtest.h>

#include <filesystem>

#include "Foundation/files/HeldFolder.h"

namespace lumaro::test {

inline HeldFolders heldFolderAt(const std::filesystem::path& folder) {
  HeldFolders folders;
  auto held = HeldFolder::open(folder);
  EXPECT_TRUE(held.has_value()) << folder;
  if (held) {
    folders.hold(std::move(*held));
  }
  return folders;
}

}  // namespace lumaro::test
