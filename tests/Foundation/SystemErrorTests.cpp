#include "Foundation/SystemError.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "Foundation/files/Files.h"

namespace lumaro {
namespace {

// Log lines print the domain and code of these; the text is what a person reads.
TEST(SystemErrorTests, ErrnoFailuresCarryThePosixDomainAndTheirSentence) {
  struct Case {
    const char* name;
    SystemError error;
    SystemError expected;
  };
  const Case cases[] = {
      {"bare errno", posixError(ENOENT), {"NSPOSIXErrorDomain", 2, "No such file or directory"}},
      {"file operation",
       systemError(FileError{"rename", EXDEV, "/tmp/a"}),
       {"NSPOSIXErrorDomain", 18, "rename /tmp/a: Invalid cross-device link"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error, c.expected);
  }
}

}  // namespace
}  // namespace lumaro
