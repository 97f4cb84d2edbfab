#include "Kestrune/remote_profiles/RemoteDeviceIdentity.h"

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <string>

#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "tests/Kestrune/remote_profiles/KnownSha256.h"

namespace kestrune {
namespace {

using test::knownSha256Hex;

TEST(RemoteDeviceIdentity, LooksLikeSerialCountsUserPerceivedCharacters) {
  const std::string decomposedE = "E\u0301";  // one character, two scalars, three bytes
  struct Case {
    std::string text;
    bool serial;
    const char* why;
  };
  const Case cases[] = {
      {"ABCD1234", true, "letters then digits"},
      {"ABCDEFGH", false, "no numeral"},
      {"12345678", true, "digits only"},
      {"ABC1234", false, "seven characters"},
      {std::string(32, '7'), true, "32 characters"},
      {std::string(33, '7'), false, "33 characters"},
      {"ABCD-1234", false, "hyphen"},
      {"ABCd1234", false, "lower-case letter"},
      {" ABCD1234", false, "leading space"},
      {"ABCD1234 ", false, "trailing space"},
      {"١٢٣٤٥٦٧٨", true, "Arabic-Indic digits are numerals"},
      {"ＡＢＣＤ１２３４", true, "full-width letters and digits"},
      {"ⅫABC1234", true, "a Roman numeral"},
      {"ÉCLAIR12", true, "precomposed capital"},
      // Eight characters although sixteen scalars: counting scalars or bytes would refuse it.
      {decomposedE + decomposedE + decomposedE + decomposedE + "1234", true,
       "decomposed capitals are single characters"},
      {[&] {
         std::string text;
         for (int i = 0; i < 31; ++i)
           text += decomposedE;
         return text + "9";
       }(),
       true, "32 characters of 63 scalars"},
      {"\U0001F1FA\U0001F1F8" + std::string("ABC1234"), false, "a flag is neither"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(RemoteDeviceIdentity::looksLikeSerial(c.text), c.serial);
  }
}

TEST(RemoteDeviceIdentity, TokenIsTheHashOfTheNormalisedSerial) {
  struct Case {
    const char* serial;
    const char* normalized;  // what the hash covers after the namespace prefix
  };
  const Case cases[] = {
      {"ABC123XYZ", "ABC123XYZ"},
      {"  abc123xyz \r\n", "ABC123XYZ"},
      {"\tsn-0042 pro\u2028", "SN-0042 PRO"},
      {"straße7", "STRASSE7"},  // full case mapping
      {"ﬁx01", "FIX01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    const auto token = RemoteDeviceIdentity::token(c.serial);
    ASSERT_TRUE(token);
    EXPECT_EQ(*token, knownSha256Hex(std::string("lumaro.remote.serial.v1:") + c.normalized));
    EXPECT_EQ(token->size(), 64u);
  }
  EXPECT_EQ(RemoteDeviceIdentity::token(""), std::nullopt);
  EXPECT_EQ(RemoteDeviceIdentity::token("   \n\t "), std::nullopt);
}

// A stored hardware identity must not depend on the language the process runs in: in Turkish,
// "i" would upper-case to "İ".
TEST(RemoteDeviceIdentity, TokenIgnoresATurkishDefaultLocale) {
  const std::string previous = uloc_getDefault();
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault("tr_TR", &status);
  ASSERT_TRUE(U_SUCCESS(status));
  const auto token = RemoteDeviceIdentity::token("istanbul9");
  uloc_setDefault(previous.c_str(), &status);
  ASSERT_TRUE(token);
  EXPECT_EQ(*token, knownSha256Hex("lumaro.remote.serial.v1:ISTANBUL9"));
}

TEST(RemoteDeviceIdentity, Keys) {
  const auto id = *lumaro::Uuid::parse("3F2504E0-4F89-41D3-9A0C-0305E82C3301");
  auto profile = [&](std::string customName, std::optional<std::string> fingerprint,
                     std::optional<std::string> hardware) {
    RemoteDeviceProfile p;
    p.id = id;
    p.customName = std::move(customName);
    p.hidFingerprint = std::move(fingerprint);
    p.hardwareIdentity = std::move(hardware);
    return p;
  };
  struct Case {
    const char* why;
    RemoteDeviceProfile profile;
    std::string key;
  };
  const Case cases[] = {
      {"hardware identity wins, unchanged", profile("ABCD1234", "ff00", "Token-As-Stored"),
       "serial:Token-As-Stored"},
      {"an empty identity gives way to a serial-looking name", profile(" ABCD1234\n", "ff00", ""),
       "serial:" + knownSha256Hex("lumaro.remote.serial.v1:ABCD1234")},
      {"then the fingerprint", profile("Living room", "ff00", std::nullopt), "fingerprint:ff00"},
      {"an empty fingerprint does not count", profile("", "", std::nullopt),
       "profile:3f2504e0-4f89-41d3-9a0c-0305e82c3301"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(RemoteDeviceIdentity::key(c.profile), c.key);
  }
  // A profile named by its serial number meets the profile that recorded that serial.
  const auto recorded = profile("", std::nullopt, RemoteDeviceIdentity::token("abcd1234"));
  EXPECT_EQ(RemoteDeviceIdentity::key(recorded),
            RemoteDeviceIdentity::key(profile("ABCD1234", "ee11", std::nullopt)));
}

}  // namespace
}  // namespace kestrune
