// Checks the transcript archive's naming rules and day-file writer against an independent
// implementation: transcript_archive_reference.py beside this file recomputes the keys' FNV-1a
// hashes and name parts, compares the letter, mark, digit and decimal-digit classes of every
// Unicode scalar with unicodedata, the local days with zoneinfo, and validates a written day
// file with jsonschema.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Kestrune/voice_session/TranscriptArchiveStore.h"
#include "Kestrune/voice_session/TranscriptRecord.h"
#include "Platform/calendar/Calendar.h"
#include "Platform/text/Unicode.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/doubles/SequenceRandomSource.h"

namespace kestrune {
namespace {

using lumaro::platform::Calendar;
namespace unicode = lumaro::platform::text;

constexpr const char* kPython = "/usr/bin/python3";

void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary);
  file << content;
}

nlohmann::json applicationKeys() {
  const std::pair<std::string, std::string> sources[] = {
      {"com.apple.Notes", "Notes"},
      {"", "Notes"},
      {"", ""},
      {"!!!", ""},
      {"my app/x", ""},
      {"", "微信"},
      {"com.tencent.xinWeChat", "微信"},
      {std::string(100, 'x'), ""},
      {"_lead and trail_", ""},
      {"", "한국어 메모"},
      {"", "ملاحظات عربية"},
      {"", "हिन्दी नोट्स"},  // letters with combining marks
      {"", "Ⅻ² ٣ ½"},
      {"", "😀 Emoji App"},
      {"tab\tname\nline", ""},
      {"a/../b", ""},
      {"..", ""},
      {"İstanbul ß", ""},
      {"", "Zürich (Beta) — v2.0"},
  };
  nlohmann::json keys = nlohmann::json::array();
  for (const auto& [bundle, name] : sources) {
    keys.push_back({{"bundleIdentifier", bundle},
                    {"applicationName", name},
                    {"key", TranscriptArchiveStore::applicationKey(bundle, name)}});
  }
  // 100 characters of two scalars each, and of three and four bytes: cut at 80 characters, and
  // shorter where 80 would make the key longer than a file name.
  std::string accented;
  std::string ideographs;
  std::string wideIdeographs;
  for (int i = 0; i < 100; ++i) {
    accented += "e\u0301";
    ideographs += "客";
    wideIdeographs += "\U00020000";
  }
  for (const std::string& name : {accented, ideographs, wideIdeographs}) {
    keys.push_back({{"bundleIdentifier", name},
                    {"applicationName", ""},
                    {"key", TranscriptArchiveStore::applicationKey(name, "")}});
  }
  return keys;
}

// One flag per scalar from U+0000 to U+10FFFF, "?" where it was not asked: the surrogates (no
// scalars), the planes no Unicode version assigns (4 to 13), and in the planes of ideographs,
// tags and private use all but a sample, which keeps this sweep short under the sanitizers.
template <class Test>
std::string scalarFlags(Test test) {
  std::string flags(0x110000, '?');
  for (char32_t scalar = 0; scalar < 0x110000; ++scalar) {
    const char32_t plane = scalar >> 16;
    const bool asked = (scalar < 0xD800 || scalar > 0xDFFF) &&
                       (plane < 2 || ((plane < 4 || plane > 13) && scalar % 61 == 0));
    if (asked) {
      flags[scalar] = test(unicode::utf8(std::u32string(1, scalar))) ? '1' : '0';
    }
  }
  return flags;
}

nlohmann::json dateKeys() {
  const char* zones[] = {"UTC",
                         "America/Los_Angeles",
                         "America/St_Johns",
                         "Asia/Shanghai",
                         "Asia/Kolkata",
                         "Asia/Kathmandu",
                         "Europe/London",
                         "Australia/Lord_Howe",
                         "Pacific/Kiritimati",
                         "Pacific/Pago_Pago"};
  nlohmann::json keys = nlohmann::json::array();
  for (const char* zone : zones) {
    const Calendar calendar = Calendar::gregorian(zone).value();
    // Instants spread over the hours of the day and the seasons of 1995 to 2030.
    for (std::int64_t unix = 788918400; unix < 1893456000; unix += 86400 * 41 + 3600 * 5 + 1800) {
      keys.push_back(
          {{"unix", unix},
           {"zone", zone},
           {"key", TranscriptRecord::makeLocalDateKey(
                       lumaro::Date::fromUnixSeconds(static_cast<double>(unix)), calendar)}});
    }
    // Half past eleven on New Year's Eve, local time, whatever the day in UTC.
    const lumaro::Date eve = calendar.date(2024, 12, 31)->addingSeconds(23 * 3600 + 30 * 60);
    keys.push_back({{"unix", eve.unixSeconds()},
                    {"zone", zone},
                    {"key", TranscriptRecord::makeLocalDateKey(eve, calendar)}});
  }
  return keys;
}

TEST(TranscriptArchiveReference, KeysClassesDaysAndTheDayFileAgreeWithPython) {
  ASSERT_TRUE(std::filesystem::exists(kPython)) << kPython << " is needed for this check";
  lumaro::test::TemporaryFolder folder;

  writeFile(folder / "keys.json", applicationKeys().dump());
  writeFile(folder / "path_scalars.txt", scalarFlags([](const std::string& scalar) {
              return TranscriptArchiveStore::isSafePathComponent("a" + scalar + "a");
            }));
  writeFile(folder / "digit_scalars.txt", scalarFlags([](const std::string& digit) {
              std::string key;
              for (char shape : std::string_view("dddd-dd-dd")) {
                key += shape == 'd' ? digit : std::string(1, shape);
              }
              return TranscriptRecord::isValidLocalDateKey(key);
            }));
  writeFile(folder / "date_keys.json", dateKeys().dump());

  // Three sessions of one application ending on 31 December 2024 in Los Angeles, whose Unix
  // times are known: 08:00:00.5, 12:00 and 23:30 local time.
  const Calendar losAngeles = Calendar::gregorian("America/Los_Angeles").value();
  const double endedAtUnix[] = {1735660800.5, 1735675200, 1735716600};
  lumaro::test::SequenceRandomSource random;
  TranscriptDayFile file;
  for (double unix : endedAtUnix) {
    const lumaro::Date endedAt = lumaro::Date::fromUnixSeconds(unix);
    file.records.push_back(TranscriptRecord::make(
        lumaro::platform::randomUuid(random), endedAt.addingSeconds(-2.75), endedAt, "Zürich Notes",
        "", UsageEventSource::bluetoothRemote, "path a/b, \"quoted\" 你好", losAngeles, random));
  }
  ASSERT_EQ(losAngeles.date(2024, 12, 31)->addingSeconds(23 * 3600 + 30 * 60),
            file.records.back().endedAt);
  file.applicationKey = file.records[0].applicationKey;
  file.applicationName = file.records[0].applicationName;
  file.bundleIdentifier = file.records[0].bundleIdentifier;
  file.localDateKey = file.records[0].localDateKey;
  const auto written = lumaro::json::encodeText(file, TranscriptDayFile::kFormat);
  ASSERT_TRUE(written);
  writeFile(folder / "day_file.json", *written);
  writeFile(folder / "day_file_expectations.json",
            nlohmann::json{{"endedAtUnix", endedAtUnix}}.dump());

  const std::string command =
      std::string(kPython) + " '" +
      (lumaro::test::sourceRoot() / "tests/Kestrune/voice_session/transcript_archive_reference.py")
          .string() +
      "' '" + folder.path().string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
}  // namespace kestrune
