// The behaviour every login-item backend shares, run against each of them, and what the XDG
// autostart entry of the Linux backend must be: an entry desktop-file-validate accepts.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "Foundation/Bytes.h"
#include "Foundation/files/Files.h"
#include "Platform/login_item/linux/XdgAutostartLoginItem.h"
#include "Platform/login_item/sim/SimLoginItem.h"
#include "Platform/paths/ApplicationPaths.h"
#include "tests/support/FailingFileWriter.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::platform {
namespace {

constexpr const char* kBundleIdentifier = "com.fernwick.k4t4t";

struct SimHost {
  SimLoginItem item;
  LoginItem& get() { return item; }
};

// The autostart folder of a temporary XDG config home, found as the application finds it.
struct XdgAutostartHost {
  test::TemporaryFolder folder;
  AtomicFileWriter writer;
  XdgAutostartLoginItem item{
      {ApplicationPaths::fromEnvironment({{"XDG_CONFIG_HOME", (folder / "config").string()}})
           .preferences,
       kBundleIdentifier, "Lumaro", folder / "bin" / "Kestrune"},
      writer};
  LoginItem& get() { return item; }
};

template <class Host>
class LoginItemContractTest : public ::testing::Test {
 protected:
  Host host;
  LoginItem& item() { return host.get(); }
};

using LoginItemHosts = ::testing::Types<SimHost, XdgAutostartHost>;
TYPED_TEST_SUITE(LoginItemContractTest, LoginItemHosts);

TYPED_TEST(LoginItemContractTest, StartsUnregistered) {
  EXPECT_EQ(this->item().status(), LoginItemStatus::notRegistered);
}

TYPED_TEST(LoginItemContractTest, RegisteringEnablesAndUnregisteringDisables) {
  ASSERT_TRUE(this->item().registerItem());
  EXPECT_EQ(this->item().status(), LoginItemStatus::enabled);
  ASSERT_TRUE(this->item().registerItem());  // again: still enabled
  EXPECT_EQ(this->item().status(), LoginItemStatus::enabled);
  ASSERT_TRUE(this->item().unregisterItem());
  EXPECT_EQ(this->item().status(), LoginItemStatus::notRegistered);
  ASSERT_TRUE(this->item().unregisterItem());  // again: nothing to remove
  EXPECT_EQ(this->item().status(), LoginItemStatus::notRegistered);
}

// desktop-file-validate's verdict on an entry: its output, empty when it has nothing to say.
std::optional<std::string> desktopFileValidation(const std::filesystem::path& entry) {
  const std::string command = "desktop-file-validate '" + entry.string() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    return std::nullopt;
  }
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    output += buffer;
  }
  const int status = ::pclose(pipe);
  if (status != 0 && output.empty()) {
    return "exit status " + std::to_string(status);
  }
  return output;
}

TEST(XdgAutostartLoginItem, WritesAnEntryDesktopFileValidateAccepts) {
  const std::string programs[] = {"/opt/Lumaro/bin/Kestrune",
                                  "/home/ann/My \"Apps\"/100% $HOME `x` back\\slash/Kestrune"};
  for (const auto& program : programs) {
    SCOPED_TRACE(program);
    test::TemporaryFolder folder;
    AtomicFileWriter writer;
    XdgAutostartLoginItem item({folder / "config", kBundleIdentifier, "Lumaro", program}, writer);
    ASSERT_TRUE(item.registerItem());
    const auto path = folder / "config" / "autostart" / "com.fernwick.k4t4t.desktop";
    ASSERT_EQ(item.entryPath(), path);
    EXPECT_EQ(stringOf(*readFile(path)), item.entryText());
    EXPECT_EQ(desktopFileValidation(path), "");
  }
}

TEST(XdgAutostartLoginItem, AHiddenEntryIsNotRegistered) {
  test::TemporaryFolder folder;
  AtomicFileWriter writer;
  XdgAutostartLoginItem item({folder / "config", kBundleIdentifier, "Lumaro", "/usr/bin/k"},
                             writer);
  ASSERT_TRUE(item.registerItem());
  std::ofstream(*item.entryPath(), std::ios::app) << "Hidden=true\n";
  EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
  ASSERT_TRUE(item.registerItem());
  EXPECT_EQ(item.status(), LoginItemStatus::enabled);
}

TEST(XdgAutostartLoginItem, WithoutAnExecutableOrConfigHomeTheItemIsNotFound) {
  test::TemporaryFolder folder;
  AtomicFileWriter writer;
  const XdgAutostartLoginItem::Options cases[] = {
      {folder / "config", kBundleIdentifier, "Lumaro", std::nullopt},
      {folder / "config", kBundleIdentifier, "Lumaro", "relative/Kestrune"},
      {std::nullopt, kBundleIdentifier, "Lumaro", "/usr/bin/k"},
      {folder / "config", "../escape", "Lumaro", "/usr/bin/k"},
  };
  for (const auto& options : cases) {
    XdgAutostartLoginItem item(options, writer);
    EXPECT_EQ(item.status(), LoginItemStatus::notFound);
    EXPECT_FALSE(item.registerItem());
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "autostart"));
  EXPECT_FALSE(std::filesystem::exists(folder / "config" / "autostart"));
}

TEST(XdgAutostartLoginItem, HasNoSettingsPaneToOpenAndNeverWaitsForApproval) {
  test::TemporaryFolder folder;
  AtomicFileWriter writer;
  XdgAutostartLoginItem item({folder / "config", kBundleIdentifier, "Lumaro", "/usr/bin/k"},
                             writer);
  EXPECT_FALSE(item.openSettings());
  ASSERT_TRUE(item.registerItem());
  EXPECT_EQ(item.status(), LoginItemStatus::enabled);
  EXPECT_FALSE(item.openSettings());
}

TEST(XdgAutostartLoginItem, AFailedWriteLeavesItUnregistered) {
  test::TemporaryFolder folder;
  test::FailingFileWriter writer;
  XdgAutostartLoginItem item({folder / "config", kBundleIdentifier, "Lumaro", "/usr/bin/k"},
                             writer);
  const auto failed = item.registerItem();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().operation, "register");
  EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
}

TEST(SimLoginItem, ScriptedFailuresAndResultingStatuses) {
  SimLoginItem item;
  item.failNextRequest(LoginItemStatus::requiresApproval);
  EXPECT_FALSE(item.registerItem());
  EXPECT_EQ(item.status(), LoginItemStatus::requiresApproval);
  item.failNextRequest();
  EXPECT_FALSE(item.unregisterItem());
  EXPECT_EQ(item.status(), LoginItemStatus::requiresApproval);
  item.leaveStatusAfterNextRequest(LoginItemStatus::notFound);
  EXPECT_TRUE(item.registerItem());
  EXPECT_EQ(item.status(), LoginItemStatus::notFound);
  EXPECT_EQ(item.registerCount(), 2);
  EXPECT_EQ(item.unregisterCount(), 1);
  EXPECT_TRUE(item.openSettings());
  EXPECT_EQ(item.openSettingsCount(), 1);
  EXPECT_EQ(item.status(), LoginItemStatus::notFound) << "opening the settings changes nothing";
}

}  // namespace
}  // namespace lumaro::platform
