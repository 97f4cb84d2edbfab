// The logger on a real thread of its own, as the application makes it: callers on several
// threads hand it lines at once, and after a flush every line is in the segment, each caller's
// in the order it wrote them. Also built and run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "tests/Kestrune/diagnostics/LoggerTestSupport.h"

namespace kestrune {
namespace {

using namespace kestrune::test;

class AppLoggerThreadTest : public testing::Test, public LoggerTest {};

TEST_F(AppLoggerThreadTest, LinesFromManyThreadsAllReachTheSegmentInEachWritersOrder) {
  constexpr int kWriters = 4;
  constexpr int kLinesEach = 200;
  lumaro::ThreadWorkQueue thread{std::string(AppLogger::queueLabel)};
  auto configuration = this->configuration();
  configuration.queue = thread;
  {
    AppLogger logger(std::move(configuration));
    std::vector<std::thread> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
      writers.emplace_back([&logger, writer] {
        for (int line = 0; line < kLinesEach; ++line) {
          logger.write("TEST LINE writer=" + std::to_string(writer) +
                       " line=" + std::to_string(line));
        }
      });
    }
    for (auto& writer : writers) {
      writer.join();
    }
    logger.flush();
  }
  std::map<int, int> nextLine;
  int total = 0;
  for (const std::string& message : segmentMessages(firstSegment())) {
    int writer = -1;
    int line = -1;
    ASSERT_EQ(std::sscanf(message.c_str(), "TEST LINE writer=%d line=%d", &writer, &line), 2)
        << message;
    EXPECT_EQ(line, nextLine[writer]++) << "writer " << writer;
    ++total;
  }
  EXPECT_EQ(total, kWriters * kLinesEach);
  EXPECT_TRUE(reports().empty());
}

}  // namespace
}  // namespace kestrune
