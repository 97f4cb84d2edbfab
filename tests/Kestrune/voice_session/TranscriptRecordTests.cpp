// The transcript archive's record, day file and naming rules: the application keys and the
// path rule, the local date keys, and the JSON form of a day file.

#include "Kestrune/voice_session/TranscriptRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kestrune/voice_session/TranscriptArchiveStore.h"
#include "Platform/calendar/Calendar.h"
#include "tests/support/doubles/SequenceRandomSource.h"

namespace kestrune {
namespace {

using lumaro::json::DecodeErrorKind;
using lumaro::platform::Calendar;

const lumaro::Uuid kSessionID = *lumaro::Uuid::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF");

Calendar gregorianIn(std::string_view zone) {
  return Calendar::gregorian(zone).value();
}

// 2024-12-31 23:30 in the zone: its own local day, whatever the day in UTC.
lumaro::Date newYearsEveAtHalfPastEleven(std::string_view zone) {
  const Calendar calendar = gregorianIn(zone);
  return calendar.date(2024, 12, 31)->addingSeconds(23 * 3600 + 30 * 60);
}

TEST(TranscriptArchiveKeys, ApplicationKeysOfTheKnownSources) {
  struct Case {
    std::string bundleIdentifier;
    std::string applicationName;
    std::string key;
  };
  const Case cases[] = {
      {"com.apple.Notes", "Notes", "com.apple.Notes-3A6FD8849CFF216F"},
      {"com.apple.Notes", "Anything", "com.apple.Notes-3A6FD8849CFF216F"},
      {"", "Notes", "Notes-5053D82B712E0A"},  // 14 digits: no leading zeros
      {"", "", "unknown-CBF29CE484222325"},
      {"!!!", "Notes", "unknown-BBE43C17CA866BE2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundleIdentifier + "|" + c.applicationName);
    EXPECT_EQ(TranscriptArchiveStore::applicationKey(c.bundleIdentifier, c.applicationName), c.key);
  }
  EXPECT_EQ(TranscriptArchiveStore::stableHash("a"), 0xAF63DC4C8601EC8CULL);
  EXPECT_EQ(TranscriptArchiveStore::stableHash(""), 0xCBF29CE484222325ULL);
}

TEST(TranscriptArchiveKeys, NamePartsAreMappedTrimmedAndCutInCharacters) {
  auto namePart = [](std::string_view source) {
    const std::string key = TranscriptArchiveStore::applicationKey(source, "");
    return key.substr(0, key.rfind('-'));
  };
  EXPECT_EQ(namePart("my app/x"), "my_app_x");
  EXPECT_EQ(namePart("微信 Chat"), "微信_Chat");
  EXPECT_EQ(namePart("_private_"), "private");
  EXPECT_EQ(namePart("__"), "unknown");
  EXPECT_EQ(namePart("a\xff"), "a");  // an invalid byte maps like any other non-letter
  EXPECT_EQ(namePart(std::string(100, 'x')), std::string(80, 'x'));
  std::string accented;
  for (int i = 0; i < 20; ++i) {
    accented += "e\u0301";
  }
  EXPECT_EQ(namePart(accented + accented), accented + accented);
  // The trimmed "_" still count in the hash.
  EXPECT_NE(TranscriptArchiveStore::applicationKey("_a", ""),
            TranscriptArchiveStore::applicationKey("a", ""));
}

// A key names a folder: with "-" and the hash it holds at most 255 bytes, its name part cut at a
// character's end (a letter with its combining marks is one character), as long as fits.
TEST(TranscriptArchiveKeys, KeysStayFileNamesCutAtACharactersEnd) {
  auto repeated = [](std::string_view character, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
      text += character;
    }
    return text;
  };
  struct Case {
    const char* name;
    std::string source;
    std::size_t characterBytes;  // of each character of the source
  };
  const Case cases[] = {
      {"CJK", repeated("客", 100), 3},
      {"letters with a combining mark", repeated("e\u0301", 100), 3},
      {"letters with two combining marks", repeated("a\u0301\u0323", 100), 5},
      {"four-byte letters", repeated("\U00020000", 100), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = TranscriptArchiveStore::applicationKey("", c.source);
    const std::string name = key.substr(0, key.rfind('-'));
    EXPECT_LE(key.size(), 255u);
    EXPECT_GT(key.size() + c.characterBytes, 255u);  // one more character would not fit
    EXPECT_EQ(name.size() % c.characterBytes, 0u);
    EXPECT_TRUE(c.source.starts_with(name));
    EXPECT_TRUE(TranscriptArchiveStore::isSafePathComponent(key));
  }
  // One character longer than a file name is cut between its scalars.
  const std::string cluster = "e" + repeated("\u0301", 200);
  const std::string key = TranscriptArchiveStore::applicationKey("", cluster);
  EXPECT_LE(key.size(), 255u);
  EXPECT_TRUE(cluster.starts_with(key.substr(0, key.rfind('-'))));
  EXPECT_TRUE(TranscriptArchiveStore::isSafePathComponent(key));
}

TEST(TranscriptArchiveKeys, ThePathRuleAcceptsLettersMarksDigitsAndThreeSigns) {
  const std::pair<std::string, bool> cases[] = {
      {"com.apple.Notes-3A6FD8849CFF216F", true},
      {"微信-1", true},
      {"e\u0301", true},
      {"٣²Ⅻ", true},  // digits of other scripts, a superscript and a Roman numeral
      {"...", true},
      {".hidden", true},
      {"", false},
      {".", false},
      {"..", false},
      {"a/b", false},
      {"a b", false},
      {"a\\b", false},
      {std::string("a\0b", 3), false},
      {"a\xff", false},
      {"😀", false},
  };
  for (const auto& [name, safe] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(TranscriptArchiveStore::isSafePathComponent(name), safe);
  }
}

TEST(TranscriptArchiveKeys, DateKeysAreTheLocalDayOfTheCalendar) {
  for (const char* zone : {"America/Los_Angeles", "Asia/Shanghai", "Pacific/Kiritimati", "UTC"}) {
    SCOPED_TRACE(zone);
    EXPECT_EQ(
        TranscriptRecord::makeLocalDateKey(newYearsEveAtHalfPastEleven(zone), gregorianIn(zone)),
        "2024-12-31");
  }
  // The calendar's own numbering of years: the sixth year of its era.
  const Calendar japanese = Calendar::forLocale("ja_JP@calendar=japanese", "Asia/Tokyo").value();
  EXPECT_EQ(TranscriptRecord::makeLocalDateKey(newYearsEveAtHalfPastEleven("Asia/Tokyo"), japanese),
            "0006-12-31");
}

TEST(TranscriptArchiveKeys, AValidDateKeyHasTheShapeInAnyDecimalDigits) {
  const std::pair<std::string, bool> cases[] = {
      {"2024-01-05", true},
      {"2024-13-45", true},  // need not be a real date
      {"２０２４-０１-０５", true},
      {"٢٠٢٤-٠١-٠٥", true},
      {"2024-1-5", false},
      {"24-01-05", false},
      {"2024-01-05\n", false},
      {" 2024-01-05", false},
      {"2024/01/05", false},
      {"2024-01-0x", false},
      {"2024-01-0²", false},  // a number, but no decimal digit
      {"", false},
      {"today", false},
  };
  for (const auto& [key, valid] : cases) {
    SCOPED_TRACE(key);
    EXPECT_EQ(TranscriptRecord::isValidLocalDateKey(key), valid);
  }
}

TranscriptRecord recordEndingAt(lumaro::Date endedAt, std::string_view zone) {
  lumaro::test::SequenceRandomSource random;
  return TranscriptRecord::make(kSessionID, endedAt.addingSeconds(-4.25), endedAt, "Notes",
                                "com.apple.Notes", UsageEventSource::nearbyPhone,
                                "a/b \"quoted\" 你好", gregorianIn(zone), random);
}

TEST(TranscriptRecord, MakeFillsTheDerivedFields) {
  lumaro::test::SequenceRandomSource random;
  const lumaro::Date endedAt = newYearsEveAtHalfPastEleven("America/Los_Angeles");
  const TranscriptRecord first = TranscriptRecord::make(
      kSessionID, endedAt.addingSeconds(-3), endedAt, "Notes", "", UsageEventSource::webRemote,
      "hello", gregorianIn("America/Los_Angeles"), random);
  EXPECT_EQ(first.schemaVersion, 1);
  EXPECT_EQ(first.captureMethodVersion, 1);
  EXPECT_EQ(first.localDateKey, "2024-12-31");
  EXPECT_EQ(first.timeZoneIdentifier, "America/Los_Angeles");
  EXPECT_EQ(first.applicationKey, "Notes-5053D82B712E0A");
  EXPECT_EQ(first.sessionID, kSessionID);
  const TranscriptRecord second = TranscriptRecord::make(
      kSessionID, endedAt.addingSeconds(-3), endedAt, "Notes", "", UsageEventSource::webRemote,
      "hello", gregorianIn("America/Los_Angeles"), random);
  EXPECT_NE(first.id, second.id);  // each record its own identity
}

TEST(TranscriptDayFile, IsWrittenIndentedWithSortedKeysAndReadsBack) {
  const lumaro::Date endedAt{757380600.125};  // 2024-12-31 23:30:00.125 UTC
  TranscriptDayFile file{1,
                         "com.apple.Notes-3A6FD8849CFF216F",
                         "Notes",
                         "com.apple.Notes",
                         "2024-12-31",
                         {recordEndingAt(endedAt, "UTC")}};
  file.records[0].id = *lumaro::Uuid::parse("0e984725-c51c-4bf4-9960-e1c80e27aba0");
  const auto text = lumaro::json::encodeText(file, TranscriptDayFile::kFormat);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, R"({
  "applicationKey" : "com.apple.Notes-3A6FD8849CFF216F",
  "applicationName" : "Notes",
  "bundleIdentifier" : "com.apple.Notes",
  "formatVersion" : 1,
  "localDateKey" : "2024-12-31",
  "records" : [
    {
      "applicationKey" : "com.apple.Notes-3A6FD8849CFF216F",
      "applicationName" : "Notes",
      "bundleIdentifier" : "com.apple.Notes",
      "captureMethodVersion" : 1,
      "endedAt" : 757380600.125,
      "id" : "0E984725-C51C-4BF4-9960-E1C80E27ABA0",
      "localDateKey" : "2024-12-31",
      "originalTranscript" : "a/b \"quoted\" 你好",
      "schemaVersion" : 1,
      "sessionID" : "6F9619FF-8B86-D011-B42D-00C04FC964FF",
      "source" : "nearby_phone",
      "startedAt" : 757380595.875,
      "timeZoneIdentifier" : "UTC"
    }
  ]
})");
  EXPECT_EQ(lumaro::json::decodeText<TranscriptDayFile>(*text), file);
}

// A one-record day file with `recordMember` standing in for the record's last members.
std::string dayFileText(const std::string& recordMembers) {
  return R"({"formatVersion":1,"applicationKey":"Notes-5053D82B712E0A","applicationName":"Notes",)"
         R"("bundleIdentifier":"","localDateKey":"2024-12-31","records":[{"schemaVersion":1,)"
         R"("id":"0E984725-C51C-4BF4-9960-E1C80E27ABA0",)"
         R"("sessionID":"6F9619FF-8B86-D011-B42D-00C04FC964FF","startedAt":757000000,)"
         R"("endedAt":757000004.5,"localDateKey":"2024-12-31","timeZoneIdentifier":"UTC",)"
         R"("applicationKey":"Notes-5053D82B712E0A","applicationName":"Notes",)"
         R"("bundleIdentifier":"","originalTranscript":"hello")" +
         recordMembers + "}]}";
}

TEST(TranscriptDayFile, EveryKeyIsRequiredAndOneBadRecordSpoilsTheFile) {
  const std::string complete = R"(,"source":"web_remote","captureMethodVersion":1)";
  ASSERT_TRUE(lumaro::json::decodeText<TranscriptDayFile>(dayFileText(complete)));

  const std::pair<std::string, DecodeErrorKind> spoiled[] = {
      {R"(,"source":"web_remote")", DecodeErrorKind::keyNotFound},  // no captureMethodVersion
      {R"(,"source":"web_remote","captureMethodVersion":null)", DecodeErrorKind::valueNotFound},
      {R"(,"source":"web_remote","captureMethodVersion":"1")", DecodeErrorKind::typeMismatch},
      {R"(,"source":7,"captureMethodVersion":1)", DecodeErrorKind::typeMismatch},
      {R"(,"source":null,"captureMethodVersion":1)", DecodeErrorKind::valueNotFound},
  };
  for (const auto& [members, kind] : spoiled) {
    SCOPED_TRACE(members);
    const auto file = lumaro::json::decodeText<TranscriptDayFile>(dayFileText(members));
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().kind, kind);
  }
  const auto withoutHeader = lumaro::json::decodeText<TranscriptDayFile>(
      R"({"formatVersion":1,"applicationKey":"a","applicationName":"a","localDateKey":"x",)"
      R"("records":[]})");
  ASSERT_FALSE(withoutHeader);
  EXPECT_EQ(withoutHeader.error().kind, DecodeErrorKind::keyNotFound);
}

TEST(TranscriptDayFile, SourcesReadWithTheirFallbackAndUnknownKeysAreIgnored) {
  const std::pair<std::string, UsageEventSource> sources[] = {
      {"bluetooth_remote", UsageEventSource::bluetoothRemote},
      {"apple_siri_remote", UsageEventSource::bluetoothRemote},
      {"nearby_phone", UsageEventSource::nearbyPhone},
      {"web_remote", UsageEventSource::webRemote},
      {"watch_remote", UsageEventSource::unknown},
      {"", UsageEventSource::unknown},
  };
  for (const auto& [raw, source] : sources) {
    SCOPED_TRACE(raw);
    const auto file = lumaro::json::decodeText<TranscriptDayFile>(
        dayFileText(R"(,"source":")" + raw + R"(","captureMethodVersion":1,"mood":{"x":[1]})"));
    ASSERT_TRUE(file) << file.error().description();
    EXPECT_EQ(file->records.at(0).source, source);
  }
}

}  // namespace
}  // namespace kestrune
