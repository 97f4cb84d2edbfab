// The running copies over a real instance folder and Unix socket: the census and its stale
// entries, the copy that finished launching, an activation carried to its main queue, and one
// handed over while the copy still starts up (short real waits: the sockets are real).

#include "Kestrune/app/InstanceFolderRunningCopies.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/paths/ApplicationPaths.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

class InstanceFolderRunningCopiesTest : public testing::Test {
 protected:
  lumaro::platform::ApplicationPaths paths(const std::string& dataHome) const {
    return lumaro::platform::ApplicationPaths::fromEnvironment(
        {{"XDG_DATA_HOME", (folder_ / dataHome).string()},
         {"XDG_RUNTIME_DIR", (folder_ / "run").string()}});
  }
  fs::path executable() const {
    return lumaro::platform::BundleInformation::currentExecutable().value();
  }

  lumaro::test::TemporaryFolder folder_;
};

TEST_F(InstanceFolderRunningCopiesTest, eachSupportFolderHasAPrivateFolderOfItsOwn) {
  const auto first = InstanceFolderRunningCopies::instanceFolder(paths("a"));
  const auto second = InstanceFolderRunningCopies::instanceFolder(paths("b"));
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(first->parent_path(), folder_ / "run");
  EXPECT_EQ(InstanceFolderRunningCopies::instanceFolder(paths("a")), first);
  struct stat status {};
  ASSERT_EQ(::stat(first->c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700U);
  EXPECT_EQ(InstanceFolderRunningCopies::instanceFolder({}), std::nullopt);
}

TEST_F(InstanceFolderRunningCopiesTest, theCensusKeepsLiveCopiesOfThisExecutableOnly) {
  const auto folder = InstanceFolderRunningCopies::instanceFolder(paths("a"));
  ASSERT_TRUE(folder);
  const auto self = static_cast<std::int32_t>(::getpid());
  // A process that is gone, and the parent process that runs another executable.
  std::ofstream(*folder / "census/999999999") << executable().string();
  std::ofstream(*folder / "census" / std::to_string(::getppid())) << executable().string();
  {
    InstanceFolderRunningCopies copies(folder, self, executable());
    copies.registerLaunch();
    EXPECT_EQ(copies.runningCopies(), (std::vector<RunningCopy>{{self, false}}));
    EXPECT_FALSE(fs::exists(*folder / "census/999999999"));
  }
  // A copy that ended has left.
  InstanceFolderRunningCopies later(folder, self + 1, executable());
  EXPECT_TRUE(later.runningCopies().empty());
}

TEST_F(InstanceFolderRunningCopiesTest, theFinishedCopyAnswersAndReceivesActivations) {
  const auto folder = InstanceFolderRunningCopies::instanceFolder(paths("a"));
  ASSERT_TRUE(folder);
  const auto self = static_cast<std::int32_t>(::getpid());
  // A socket file left by a copy that crashed is replaced.
  std::ofstream(*folder / "instance.sock") << "";
  lumaro::VirtualMainQueue mainQueue;
  std::vector<std::vector<std::string>> received;
  InstanceFolderRunningCopies running(folder, self, executable());
  running.registerLaunch();
  EXPECT_EQ(running.runningCopies(), (std::vector<RunningCopy>{{self, false}}));
  running.announceFinishedLaunching(
      mainQueue, [&](std::vector<std::string> items) { received.push_back(std::move(items)); });

  // The later launch: this process again, as another process would see it.
  InstanceFolderRunningCopies later(folder, self, executable());
  const auto copies = later.runningCopies();
  ASSERT_EQ(copies, (std::vector<RunningCopy>{{self, true}}));
  EXPECT_TRUE(later.activate(copies.front(), {}));
  EXPECT_TRUE(later.activate(copies.front(), {"k4t4t://launch?source=melra", "/tmp/a b.lumaro"}));
  // The answer came after the work was posted.
  mainQueue.runDue();
  EXPECT_EQ(received, (std::vector<std::vector<std::string>>{
                          {}, {"k4t4t://launch?source=melra", "/tmp/a b.lumaro"}}));
  // Only the copy behind the socket is activated.
  EXPECT_FALSE(later.activate({self + 1, true}, {}));
}

TEST_F(InstanceFolderRunningCopiesTest, whatALaterLaunchHandsOverDuringStartUpIsKept) {
  using namespace std::chrono_literals;
  const auto folder = InstanceFolderRunningCopies::instanceFolder(paths("a"));
  ASSERT_TRUE(folder);
  const auto self = static_cast<std::int32_t>(::getpid());
  lumaro::VirtualMainQueue mainQueue;
  std::vector<std::vector<std::string>> received;
  InstanceFolderRunningCopies running(folder, self, executable());
  running.registerLaunch();

  // A later launch that comes before the copy listens waits for it.
  InstanceFolderRunningCopies later(folder, self, executable(), 5s);
  auto early = std::async(std::launch::async, [&] {
    return later.activate({self, false}, {"k4t4t://launch?source=early"});
  });
  EXPECT_EQ(early.wait_for(100ms), std::future_status::timeout);
  running.startListening();
  EXPECT_TRUE(early.get());
  // Still launching: it answers so, and keeps what it is handed.
  EXPECT_EQ(later.runningCopies(), (std::vector<RunningCopy>{{self, false}}));
  EXPECT_TRUE(later.activate({self, false}, {"/tmp/second.lumaro"}));
  mainQueue.runDue();
  running.announceFinishedLaunching(
      mainQueue, [&](std::vector<std::string> items) { received.push_back(std::move(items)); });
  EXPECT_TRUE(received.empty());
  mainQueue.runDue();
  EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"k4t4t://launch?source=early"},
                                                             {"/tmp/second.lumaro"}}));
  EXPECT_EQ(later.runningCopies(), (std::vector<RunningCopy>{{self, true}}));
}

TEST_F(InstanceFolderRunningCopiesTest, aHandOverThatNoCopyListensForFailsAfterItsTimeOut) {
  using namespace std::chrono_literals;
  const auto folder = InstanceFolderRunningCopies::instanceFolder(paths("a"));
  ASSERT_TRUE(folder);
  // A socket file left by a copy that crashed answers nothing.
  std::ofstream(*folder / "instance.sock") << "";
  InstanceFolderRunningCopies later(folder, static_cast<std::int32_t>(::getpid()), executable(),
                                    200ms);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(later.activate({1, false}, {"/tmp/a.lumaro"}));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);
}

}  // namespace
}  // namespace kestrune
