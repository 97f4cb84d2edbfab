// The simulated pasteboard: the shared contract, and its refusal and change count.

#include "Platform/pasteboard/sim/SimPasteboard.h"

#include <gtest/gtest.h>

#include "tests/support/PasteboardContractTests.h"

namespace lumaro::test {
INSTANTIATE_TYPED_TEST_SUITE_P(Sim, PasteboardContract, testing::Types<platform::SimPasteboard>);
}  // namespace lumaro::test

namespace lumaro::platform {
namespace {

TEST(SimPasteboardTest, aRefusedPutLeavesTheTextAndIsNotAChange) {
  SimPasteboard pasteboard;
  ASSERT_TRUE(pasteboard.putPlainText("kept"));
  pasteboard.refusePuts(true);
  EXPECT_FALSE(pasteboard.putPlainText("refused"));
  EXPECT_EQ(pasteboard.plainText(), std::optional<std::string>("kept"));
  EXPECT_EQ(pasteboard.changeCount(), 1);
  EXPECT_EQ(pasteboard.refusedPuts(), 1);
  pasteboard.clear();
  EXPECT_EQ(pasteboard.changeCount(), 2);
  pasteboard.refusePuts(false);
  EXPECT_TRUE(pasteboard.putPlainText("taken"));
  EXPECT_EQ(pasteboard.plainText(), std::optional<std::string>("taken"));
}

}  // namespace
}  // namespace lumaro::platform
