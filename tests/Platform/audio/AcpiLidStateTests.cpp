#include "Platform/audio/linux/AcpiLidState.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TemporaryFolder.h"

namespace lumaro::platform {
namespace {

void writeLid(const std::filesystem::path& folder, const std::string& name,
              const std::string& state) {
  std::filesystem::create_directories(folder / name);
  std::ofstream(folder / name / "state") << state;
}

TEST(AcpiLidState, ClosedOnlyWhenALidSaysSo) {
  test::TemporaryFolder folder;
  EXPECT_FALSE(isAcpiLidClosed(folder / "missing"));
  EXPECT_FALSE(isAcpiLidClosed(folder.path()));
  writeLid(folder.path(), "LID0", "state:      open\n");
  EXPECT_FALSE(isAcpiLidClosed(folder.path()));
  writeLid(folder.path(), "LID1", "garbage");
  EXPECT_FALSE(isAcpiLidClosed(folder.path()));
  writeLid(folder.path(), "LID2", "state:      closed\n");
  EXPECT_TRUE(isAcpiLidClosed(folder.path()));
}

}  // namespace
}  // namespace lumaro::platform
