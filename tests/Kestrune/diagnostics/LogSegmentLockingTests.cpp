// Two real processes logging into one folder: the shared lock that a process holds on its
// active segment (taken with flock, so its own per-record open and close of the same file do
// not drop it) keeps the other process's retention from retiring it; once the process has
// ended, the segment is retired like any other. Each test forks before any queue thread exists.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Kestrune/diagnostics/AppLogger.h"
#include "tests/Kestrune/diagnostics/LoggerTestSupport.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using namespace kestrune::test;
using Lines = std::vector<std::string>;

// A one-byte signal between the two processes.
class Signal {
 public:
  Signal() { EXPECT_EQ(::pipe(fds_), 0); }
  ~Signal() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  bool send() { return ::write(fds_[1], "x", 1) == 1; }
  bool wait() {
    char byte = 0;
    return ::read(fds_[0], &byte, 1) == 1;
  }

 private:
  int fds_[2] = {-1, -1};
};

class LogSegmentLockingTests : public testing::Test, public LoggerTest {
 protected:
  fs::path segmentOf(const char* token) const {
    return logFolder() / ("lumarolog-2026-05-09-session-" + std::string(token) + ".ktlog");
  }
  // One segment kept besides the active one is none at all: every other segment is retired
  // unless its process still holds it.
  AppLogger::Configuration processConfiguration(const char* token) {
    auto configuration = this->configuration();
    configuration.logURL = segmentOf(token);
    configuration.archiveCount = 0;
    configuration.clock = systemClock_;
    return configuration;
  }

  const lumaro::SystemClock systemClock_;

  // The other process: starts its logger, appends, tells the parent, waits until the parent
  // has run its retention pass, appends again and ends.
  [[noreturn]] void runOtherProcess(Signal& ready, Signal& done) {
    int status = 0;
    {
      AppLogger logger(processConfiguration("0000000C"));
      logger.write("CHILD 1");
      logger.flush();
      if (!ready.send() || !done.wait()) {
        status = 2;
      }
      logger.write("CHILD 2");
    }
    ::_exit(status);
  }
};

TEST_F(LogSegmentLockingTests, aLiveProcesssSegmentIsBlockedAndRetiredOnlyAfterItEnds) {
  fs::create_directories(logFolder());
  Signal ready;
  Signal done;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    runOtherProcess(ready, done);
  }
  ASSERT_TRUE(ready.wait());
  // Make the other process's segment the older one, whatever the file system's time stamps.
  setModificationDate(segmentOf("0000000C"), lumaro::SystemClock().now().addingSeconds(-60));

  auto configuration = processConfiguration("0000000D");
  configuration.maximumFileSize = 1000;
  AppLogger logger(std::move(configuration));
  EXPECT_EQ(reports(),
            Lines{"encrypted_log_retention retired_count=0 retired_bytes=0 blocked_count=1"});
  EXPECT_TRUE(retired_.empty());

  ASSERT_TRUE(done.send());
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(segmentMessages(segmentOf("0000000C")), (Lines{"CHILD 1", "CHILD 2"}));

  logger.write("PARENT 1");  // followed by the retention line
  // Too long for what is left of the segment, short enough to share part 1 with the next
  // retention line.
  logger.write("PARENT " + std::string(603, 'p'));
  logger.flush();
  EXPECT_EQ(retired_, (std::vector<fs::path>{segmentOf("0000000C"), segmentOf("0000000D")}));
}

}  // namespace
}  // namespace kestrune
