#include "Foundation/Bytes.h"

#include <gtest/gtest.h>

#include "Foundation/Uuid.h"

namespace lumaro {
namespace {

TEST(Base64, KnownVectorsAndStrictRefusals) {
  // RFC 4648 section 10.
  const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : vectors) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(toBase64(bytesOf(plain)), encoded);
    EXPECT_EQ(fromBase64(encoded), bytesOf(plain));
  }
  for (const char* bad : {"Zg=", "Z===", "Zm9v\n", "Zg==Zg==", "Zm9-", "=Zm9"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(fromBase64(bad));
  }
}

TEST(Hex, RoundTripAndRefusals) {
  EXPECT_EQ(toHex(Bytes{0x00, 0xAB, 0xff}), "00abff");
  EXPECT_EQ(fromHex("00ABff"), (Bytes{0x00, 0xAB, 0xff}));
  EXPECT_FALSE(fromHex("abc"));
  EXPECT_FALSE(fromHex("zz"));
}

TEST(Uuid, CanonicalTextAndVersionBits) {
  auto uuid = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  ASSERT_TRUE(uuid);
  EXPECT_EQ(uuid->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  EXPECT_EQ(uuid->lowercaseString(), "e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  EXPECT_EQ(uuid->bytes().front(), 0xE6);
  EXPECT_EQ(uuid->bytes().back(), 0x5F);
  for (const char* bad :
       {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
        "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}", "E621E1F-8C36C-495A-93FC-0C247A3E6E5F",
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5-", "E621E1F8+C36C-495A-93FC-0C247A3E6E5F"}) {
    EXPECT_FALSE(Uuid::parse(bad)) << bad;
  }
  Uuid::Bytes ones;
  ones.fill(0xFF);
  EXPECT_EQ(Uuid::fromRandomBytes(ones).uuidString(), "FFFFFFFF-FFFF-4FFF-BFFF-FFFFFFFFFFFF");
}

}  // namespace
}  // namespace lumaro
