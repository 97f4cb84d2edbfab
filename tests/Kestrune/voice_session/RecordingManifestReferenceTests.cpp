// Checks a committed recording's manifest against independent tools: sha256sum and stat read
// the committed "original.m4a" (large enough to be hashed in several pieces), and Python reads
// the manifest and finds every key it expects, in sorted order, with "/" unescaped.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Kestrune/voice_session/RecordingAssetStore.h"
#include "Platform/calendar/Calendar.h"
#include "tests/Kestrune/voice_session/LocalStoreTestSupport.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/doubles/SequenceRandomSource.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

// The standard output of the command, with its exit status.
std::pair<std::string, int> outputOfManifestTool(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
  if (!pipe) {
    return {"", -1};
  }
  std::string output;
  char buffer[4096];
  while (std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe.get())) {
    output.append(buffer, count);
  }
  return {output, ::pclose(pipe.release())};
}

std::string quotedForShell(const fs::path& path) {
  std::string quoted = "'";
  for (char c : path.string()) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

TEST(RecordingManifestReference, SizeDigestAndKeyOrderAgreeWithIndependentTools) {
  localstore_test::LocalStoreHome home;
  lumaro::test::SequenceRandomSource random;
  RecordingAssetStore store(
      {RecordingAssetStore::defaultRootDirectoryURL(home.paths), home.fileManager, {}},
      home.storeQueue, random);
  const auto calendar = lumaro::platform::Calendar::gregorian("Europe/Berlin").value();
  const lumaro::Date start = calendar.date(2025, 3, 7)->addingSeconds(3600);
  const auto draft = store.begin(*lumaro::Uuid::parse("3F2504E0-4F89-11D3-9A0C-0305E82C3301"),
                                 start, UsageEventSource::nearbyPhone, calendar);
  ASSERT_TRUE(draft);
  // Two and a half pieces of the digest's chunk size, of varied bytes.
  lumaro::Bytes audio(RecordingAssetStore::digestChunkSize * 5 / 2 + 7);
  random.fill(audio);
  lumaro::test::writeText(draft->temporaryMediaURL, lumaro::stringOf(audio));
  const auto manifest = store.commit(*draft, start.addingSeconds(12.25), draft->temporaryMediaURL,
                                     "Notes", "com.apple.Notes");
  ASSERT_TRUE(manifest);
  const fs::path media = draft->directoryURL / "original.m4a";
  const fs::path manifestPath = draft->directoryURL / "manifest.json";

  const auto [digest, digestStatus] = outputOfManifestTool("sha256sum " + quotedForShell(media));
  ASSERT_EQ(digestStatus, 0);
  EXPECT_EQ(digest.substr(0, 64), manifest->sha256);

  const auto [size, sizeStatus] = outputOfManifestTool("stat -c %s " + quotedForShell(media));
  ASSERT_EQ(sizeStatus, 0);
  EXPECT_EQ(size, std::to_string(manifest->byteCount) + "\n");
  EXPECT_EQ(manifest->byteCount, static_cast<std::int64_t>(audio.size()));

  const std::string script =
      "import json, sys\n"
      "text = open(sys.argv[1], encoding='utf-8').read()\n"
      "pairs = json.loads(text, object_pairs_hook=lambda p: p)\n"
      "keys = [k for k, _ in pairs]\n"
      "expected = ['applicationKey', 'applicationName', 'bundleIdentifier', 'byteCount',\n"
      "  'durationMilliseconds', 'endedAt', 'format', 'id', 'localDateKey', 'relativeMediaPath',\n"
      "  'schemaVersion', 'sessionID', 'sha256', 'source', 'startedAt', 'timeZoneIdentifier']\n"
      "assert keys == sorted(keys) == expected, keys\n"
      "values = dict(pairs)\n"
      "assert '\\\\/' not in text, 'escaped slash'\n"
      "assert values['relativeMediaPath'] == "
      "'2025-03-07/3f2504e0-4f89-11d3-9a0c-0305e82c3301/original.m4a'\n"
      "assert values['sessionID'] == '3F2504E0-4F89-11D3-9A0C-0305E82C3301'\n"
      "assert values['durationMilliseconds'] == 12250 and values['format'] == 'm4a-aac'\n"
      "assert values['source'] == 'nearby_phone' and values['timeZoneIdentifier'] == "
      "'Europe/Berlin'\n";
  const fs::path scriptPath = home.folder.path() / "check_manifest.py";
  lumaro::test::writeText(scriptPath, script);
  const auto [report, pythonStatus] =
      outputOfManifestTool("/usr/bin/python3 " + quotedForShell(scriptPath) + " " +
                           quotedForShell(manifestPath) + " 2>&1");
  EXPECT_EQ(pythonStatus, 0) << report;
}

}  // namespace
}  // namespace kestrune
