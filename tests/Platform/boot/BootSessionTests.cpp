#include "Platform/boot/BootSession.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TemporaryFolder.h"

namespace lumaro::platform {
namespace {

TEST(BootSessionTest, ReadsTheIdentifierFromItsFile) {
  test::TemporaryFolder folder;
  struct Case {
    const char* name;
    std::string contents;
    std::optional<std::string> session;
  };
  const Case cases[] = {
      {"kernel form", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0\n",
       "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"},
      {"text ends at NUL", std::string("abc\0def", 7), "abc"},
      {"invalid UTF-8 repaired",
       "a\xff"
       "b\n",
       "a\xEF\xBF\xBD"
       "b"},
      {"empty", "", std::nullopt},
      {"only a line break", "\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = folder / "boot_id";
    std::ofstream(file, std::ios::binary) << c.contents;
    EXPECT_EQ(systemBootSession(file), c.session);
  }
  EXPECT_EQ(systemBootSession(folder / "missing"), std::nullopt);
}

TEST(BootSessionTest, TheRunningKernelHasOne) {
  auto session = systemBootSession();
  ASSERT_TRUE(session.has_value());
  EXPECT_EQ(session->size(), 36u);
  EXPECT_EQ(systemBootSession(), session);
}

}  // namespace
}  // namespace lumaro::platform
