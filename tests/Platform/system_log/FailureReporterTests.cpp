#include <gtest/gtest.h>

#include "Platform/system_log/linux/SyslogFailureReporter.h"
#include "Platform/system_log/sim/CollectingFailureReporter.h"

namespace lumaro::platform {
namespace {

TEST(FailureReporterTest, CollectingReporterKeepsEachTextInOrder) {
  CollectingFailureReporter reporter;
  FailureReporter& asInterface = reporter;
  asInterface.report("encryption_public_key_missing");
  asInterface.report("plaintext_log_write_failed error_domain=posix error_code=28");
  EXPECT_EQ(
      reporter.reports(),
      (std::vector<std::string>{"encryption_public_key_missing",
                                "plaintext_log_write_failed error_domain=posix error_code=28"}));
}

TEST(FailureReporterTest, SyslogEntryNamesSubsystemAndCategory) {
  SyslogFailureReporter reporter("com.fernwick.k4t4t", "AppLogger");
  EXPECT_EQ(reporter.entry("100% %s %n"), "com.fernwick.k4t4t AppLogger: 100% %s %n");
  reporter.report("100% %s %n");  // format characters are plain text
}

}  // namespace
}  // namespace lumaro::platform
