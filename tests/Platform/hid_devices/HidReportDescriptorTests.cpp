#include "Platform/hid_devices/linux/HidReportDescriptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Bytes.h"

namespace lumaro::platform {
namespace {

Bytes hex(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c != ' ') {
      digits.push_back(c);
    }
  }
  return *fromHex(digits);
}

// The Xiaomi remote's layouts: report 1 holds three 16-bit keyboard usages, report 3 one 16-bit
// consumer usage.
const Bytes kXiaomiRemote =
    hex("05 01 09 06 a1 01 85 01 05 07 15 00 26 ff 02 19 00 2a ff 02 75 10 95 03 81 00 c0"
        "05 0c 09 01 a1 01 85 03 15 00 26 ff 03 19 00 2a ff 03 75 10 95 01 81 00 c0");

TEST(HidReportDescriptorTest, SummarisesTheRemotesReports) {
  const auto summary = parseHidReportDescriptor(kXiaomiRemote);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->primaryUsagePage, 0x01U);
  EXPECT_EQ(summary->primaryUsage, 0x06U);
  EXPECT_TRUE(summary->numbered);
  EXPECT_EQ(summary->inputReportIDs, (std::set<std::uint8_t>{1, 3}));
  EXPECT_EQ(summary->maxInputReportSize, 7U) << "six bytes of usages and the identifier";
}

TEST(HidReportDescriptorTest, ReadsUnnumberedReportsLongItemsAndPushedState) {
  // A boot keyboard without identifiers: 8 bytes; a long item and a push and pop around a
  // changed report size leave the summary alone; output fields do not count.
  const auto summary = parseHidReportDescriptor(
      hex("05 01 09 06 a1 01 fe 02 10 aa bb a4 75 01 95 08 81 02 b4 75 08 95 01 81 01"
          "95 06 81 00 95 05 91 02 c0"));
  ASSERT_TRUE(summary);
  EXPECT_FALSE(summary->numbered);
  EXPECT_EQ(summary->inputReportIDs, (std::set<std::uint8_t>{0}));
  EXPECT_EQ(summary->maxInputReportSize, 8U);
  EXPECT_EQ(summary->primaryUsage, 0x06U);

  // A four-byte usage names its own page; an empty descriptor declares nothing.
  const auto paged = parseHidReportDescriptor(hex("0b 01 00 0c 00 a1 01 c0"));
  ASSERT_TRUE(paged);
  EXPECT_EQ(paged->primaryUsagePage, 0x0CU);
  EXPECT_EQ(paged->primaryUsage, 0x01U);
  EXPECT_EQ(parseHidReportDescriptor({}), HidReportDescriptorSummary{});
}

TEST(HidReportDescriptorTest, RefusesMalformedDescriptors) {
  using Error = HidReportDescriptorError;
  std::string fortyPushes;
  for (int push = 0; push < 40; ++push) {
    fortyPushes += "a4";
  }
  const struct {
    const char* name;
    std::string bytes;
    Error error;
  } cases[] = {
      {"truncated item", "05 0c 09 01 a1 01 85 03 26 ff", Error::truncatedItem},
      {"truncated long item", "fe 0a 01 00 01 02", Error::truncatedItem},
      {"size times count overflows", "85 01 77 ff ff ff ff 97 ff ff ff ff 81 00",
       Error::reportTooLarge},
      {"whole report too large", "85 01 75 ff 96 ff 00 81 00 81 00 81 00", Error::reportTooLarge},
      {"pop without push", "05 07 b4", Error::unbalancedPushPop},
      {"pushes too deep", fortyPushes, Error::unbalancedPushPop},
      {"end without collection", "c0", Error::unbalancedCollection},
      {"report identifier zero", "85 00", Error::invalidReportID},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    const auto summary = parseHidReportDescriptor(hex(entry.bytes));
    ASSERT_FALSE(summary);
    EXPECT_EQ(summary.error(), entry.error);
  }
}

}  // namespace
}  // namespace lumaro::platform
