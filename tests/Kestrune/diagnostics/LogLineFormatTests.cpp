// The texts of the log: single lines, tokens, error fields, timestamps, summary pieces, and the
// rule that switches the application's logger off under a test runner.

#include <gtest/gtest.h>

#include "Kestrune/diagnostics/AppLogger.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/environment/ProcessEnvironment.h"

namespace kestrune {
namespace {

TEST(LogLineFormatTests, singleLineTurnsControlAndLineBreakScalarsIntoSpaces) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"tab and line feed", "a\tb\nc", "a b c"},
      {"carriage return and line feed", "a\r\nb", "a  b"},
      {"line and paragraph separators", "a\u2028b\u2029c\u0085d", "a b c d"},
      {"format character (zero width joiner)", "a\u200Db", "a b"},
      {"delete and escape",
       "a\x7F"
       "b\x1B"
       "c",
       "a b c"},
      {"letters outside ASCII stay", "客厅 é", "客厅 é"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AppLogger::singleLine(c.text), c.expected);
  }
}

TEST(LogLineFormatTests, errorFieldsMakeTokensOfPrefixAndDomain) {
  EXPECT_EQ(AppLogger::errorFields("NSCocoaErrorDomain", 4, "error"),
            "error_domain=NSCocoaErrorDomain error_code=4");
  EXPECT_EQ(AppLogger::errorFields("", 1, "error"), "error_domain=unknown error_code=1");
  EXPECT_EQ(AppLogger::errorFields("Domain /é", 2, "error"), "error_domain=Domain___ error_code=2");
  EXPECT_EQ(AppLogger::errorFields("io", 3, ""), "unknown_domain=io unknown_code=3");
  EXPECT_EQ(AppLogger::errorFields("os_status", -50, "seize_error"),
            "seize_error_domain=os_status seize_error_code=-50");
}

// A failure's text is for people: two errors that differ only there log the same fields.
TEST(LogLineFormatTests, systemErrorFieldsCarryDomainAndCodeButNeverTheText) {
  const lumaro::SystemError error{"NSCocoaErrorDomain", 4, "The file could not be opened."};
  EXPECT_EQ(logtext::errorFields(error), "error_domain=NSCocoaErrorDomain error_code=4");
  EXPECT_EQ(logtext::errorFields(error, "seize_error"),
            "seize_error_domain=NSCocoaErrorDomain seize_error_code=4");
  EXPECT_EQ(logtext::errorFields(lumaro::SystemError{"Domain /é", -2}),
            "error_domain=Domain___ error_code=-2");
}

TEST(LogLineFormatTests, codingFailuresLogAsTheCodersErrors) {
  using Kind = lumaro::json::DecodeErrorKind;
  struct Case {
    Kind kind;
    long long code;
  } cases[] = {
      {Kind::dataCorrupted, 4864},
      {Kind::typeMismatch, 4864},
      {Kind::keyNotFound, 4865},
      {Kind::valueNotFound, 4865},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(lumaro::json::toString(c.kind));
    const auto error = systemError(lumaro::json::DecodeError{c.kind, "profiles[2].name", "x"});
    EXPECT_EQ(logtext::errorFields(error),
              "error_domain=NSCocoaErrorDomain error_code=" + std::to_string(c.code));
  }
  EXPECT_EQ(logtext::errorFields(systemError(lumaro::json::EncodeError{"value", "NaN"})),
            "error_domain=NSCocoaErrorDomain error_code=4866");
}

TEST(LogLineFormatTests, stableTokenReplacesEachOtherScalarWithOneUnderscore) {
  EXPECT_EQ(AppLogger::stableToken("1.2 beta"), "1.2_beta");
  EXPECT_EQ(AppLogger::stableToken("a-b_c.9"), "a-b_c.9");
  EXPECT_EQ(AppLogger::stableToken("遥控"), "__");
  EXPECT_EQ(AppLogger::stableToken(""), "");
}

TEST(LogLineFormatTests, recordLineCarriesTimestampIdentityAndSequence) {
  const AppLoggerMetadata metadata{4242, "1.4.0", "140"};
  const lumaro::Date date = lumaro::Date::fromUnixSeconds(1738367998.123);
  EXPECT_EQ(logtext::recordLine(date, metadata, 7, "APP START"),
            "2025-01-31T23:59:58.123Z pid=4242 ver=1.4.0 build=140 seq=7 APP START\n");
  EXPECT_EQ(logtext::recordLine(date, metadata, 0, ""),
            "2025-01-31T23:59:58.123Z pid=4242 ver=1.4.0 build=140 seq=0 \n");
  EXPECT_EQ(logtext::dayIdentifier(date), "2025-01-31");
  EXPECT_EQ(logtext::millisecondsSince1970(lumaro::Date::fromUnixSeconds(1738367998.0)),
            1738367998000);
}

TEST(LogLineFormatTests, summaryPiecesSplitAtLoneLineFeedsAndCarriageReturns) {
  using Pieces = std::vector<std::string>;
  EXPECT_EQ(logtext::summaryPieces("a\n\nb"), (Pieces{"a", "", "b"}));
  EXPECT_EQ(logtext::summaryPieces("a\n"), (Pieces{"a", ""}));
  EXPECT_EQ(logtext::summaryPieces("a\rb"), (Pieces{"a", "b"}));
  EXPECT_EQ(logtext::summaryPieces("a\r\nb\tc"), (Pieces{"a  b c"}));
  EXPECT_EQ(logtext::summaryPieces("a\r\r\nb"), (Pieces{"a", "  b"}));
  EXPECT_EQ(logtext::summaryPieces(""), (Pieces{""}));
}

TEST(LogLineFormatTests, sharedLoggingIsOffUnderATestRunner) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    lumaro::platform::EnvironmentVariables environment;
    bool enabled;
  } cases[] = {
      {"plain application", {"/opt/k4t4t/Kestrune"}, {{"HOME", "/home/u"}}, true},
      {"argument ending in .xctest", {"/usr/bin/xctest", "/build/KestruneTests.xctest"}, {}, false},
      {".xctest inside an argument", {"run", "a.xctestplan"}, {}, false},
      {"session identifier, empty", {"app"}, {{"XCTestSessionIdentifier", ""}}, false},
      {"configuration file path", {"app"}, {{"XCTestConfigurationFilePath", "/tmp/x"}}, false},
      {"bundle path", {"app"}, {{"XCTestBundlePath", "/tmp/y"}}, false},
      {"a similar variable", {"app"}, {{"XCTestOther", "1"}}, true},
      {"no arguments at all", {}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AppLogger::shouldEnableSharedLogging(c.arguments, c.environment), c.enabled);
  }
}

TEST(LogLineFormatTests, metadataComesFromTheBundleWithUnknownForMissingTexts) {
  lumaro::platform::ProcessEnvironment process;
  process.processId = 77;
  const lumaro::platform::BundleInformation bundle(lumaro::platform::PropertyListDictionary{
      {"CFBundleVersion", lumaro::platform::PropertyList(std::string("140"))}});
  const auto metadata = AppLogger::currentMetadata(bundle, process);
  EXPECT_EQ(metadata, (AppLoggerMetadata{77, "unknown", "140"}));
}

}  // namespace
}  // namespace kestrune
