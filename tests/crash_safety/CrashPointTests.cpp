// Crashes at fixed points: the helper's file layer cuts one write short and the helper kills
// itself with SIGKILL, at the moments where a kill once left a store that readers refused or
// that grew without end: inside a new segment's header, inside a log record, inside an atomic
// write. Each test then checks what the next reader and the next start make of it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>

#include "Foundation/Bytes.h"
#include "Foundation/files/Files.h"
#include "Kestrune/diagnostics/LogSegmentFiles.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/crypto/X25519.h"
#include "tests/Kestrune/diagnostics/LoggerTestSupport.h"
#include "tests/crash_safety/CrashTestSupport.h"
#include "tests/crash_safety/CrashValues.h"
#include "tests/crash_safety/HelperProcess.h"
#include "tests/crash_safety/StoreInspectors.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::crash {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr std::size_t recordSize = 6000;

class CrashPointTests : public testing::Test {
 protected:
  std::vector<std::string> helper(const std::vector<std::string>& arguments) const {
    std::vector<std::string> all{helperPath().string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    all.insert(all.end(), {"--record-size", std::to_string(recordSize)});
    return all;
  }

  // Runs a helper that crashes at its cut write, letting it go on after every report; its
  // reports.
  Lines runUntilItKillsItself(const std::vector<std::string>& arguments) {
    auto process = HelperProcess::start(helper(arguments), scratch_ / "errors.txt");
    Lines reports;
    while (auto report = process->nextReport()) {
      reports.push_back(*report);
      process->proceed();
    }
    const int status = process->wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << describeStatus(status) << "\n"
        << readText(scratch_ / "errors.txt");
    return reports;
  }

  // Starts a helper that opens the store, writes `values` values and ends; its reports.
  Lines runToTheEnd(const std::vector<std::string>& arguments, int values) {
    auto process = HelperProcess::start(helper(arguments), scratch_ / "errors.txt");
    Lines reports;
    for (int wanted = 2 + values; static_cast<int>(reports.size()) < wanted;) {
      auto report = process->nextReport();
      if (!report) {
        break;
      }
      reports.push_back(*report);
      if (static_cast<int>(reports.size()) < wanted) {
        process->proceed();
      }
    }
    process->finish();
    while (auto report = process->nextReport()) {
      reports.push_back(*report);
    }
    const int status = process->wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describeStatus(status) << "\n"
                                                               << readText(scratch_ / "errors.txt");
    return reports;
  }

  std::string publicKey() const { return toBase64(key_.publicKey()); }

  std::vector<std::string> segmentsIn(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (kestrune::LogSegmentFiles::isSegmentName(entry.path().filename().string())) {
        names.push_back(entry.path().filename().string());
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TemporaryFolder scratch_;
  fs::path store_ = scratch_ / "store";
  platform::SystemRandomSource random_;
  platform::X25519PrivateKey key_ = *platform::X25519PrivateKey::generate(random_);
};

// A kill between making a segment and finishing its header once left a segment that every
// reader refused; now the segment appears under its name only with its whole header.
TEST_F(CrashPointTests, aKillInsideANewSegmentsHeaderLeavesNoSegment) {
  for (const std::size_t keptBytes : {0, 60}) {
    SCOPED_TRACE(keptBytes);
    fs::remove_all(store_);
    const Lines reports =
        runUntilItKillsItself({"segments", store_.string(), "--public-key", publicKey(),
                               "--cut-write", "1:" + std::to_string(keptBytes)});
    EXPECT_EQ(reports, Lines{"started"});
    EXPECT_EQ(segmentsIn(store_), Lines{});
    const auto left = temporaryFilesIn(store_);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(fs::file_size(left[0]), keptBytes);

    runToTheEnd({"segments", store_.string(), "--public-key", publicKey()}, 1);
    const Lines segments = segmentsIn(store_);
    ASSERT_EQ(segments.size(), 1u);
    const auto lines = kestrune::test::readSegment(key_, store_ / segments[0]);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(kestrune::test::messageOf(lines[0]), valueText(0, recordSize));
  }
}

// A kill inside the write of a record leaves the segment ending in a cut record: the reference
// reader prints every whole record, names the cut one and exits with 3; the next process
// writes into a segment of its own.
TEST_F(CrashPointTests, aRecordCutByAKillIsTheReadersAcceptedTail) {
  // Writes: the header, value 0, then value 1, cut at a page boundary as the kernel cuts it.
  const Lines reports = runUntilItKillsItself(
      {"segments", store_.string(), "--public-key", publicKey(), "--cut-write", "3:4096"});
  EXPECT_EQ(reports,
            (Lines{"started", "opened " + (store_ / segmentsIn(store_).at(0)).string(), "done 0"}));
  const fs::path cut = store_ / segmentsIn(store_).at(0);

  const auto reading = readWithReferenceReader(key_, {cut}, scratch_.path()).at(0);
  EXPECT_EQ(reading.status, 3) << reading.errors;
  EXPECT_EQ(reading.lines, 1u);
  EXPECT_NE(reading.errors.find("record 1 is cut short: 4092 of its"), std::string::npos)
      << reading.errors;

  runToTheEnd({"segments", store_.string(), "--public-key", publicKey(), "--from", "1"}, 1);
  for (const auto& name : segmentsIn(store_)) {
    const auto contents = kestrune::test::readSegmentContents(key_, store_ / name);
    EXPECT_FALSE(contents.damage) << name;
    EXPECT_EQ(contents.endsInCutRecord, store_ / name == cut) << name;
    ASSERT_EQ(contents.lines.size(), 1u) << name;
  }
}

// A kill inside a plain-text record leaves a line without its end; the next process ends it
// before its first record instead of gluing that record onto the fragment.
TEST_F(CrashPointTests, aPlainTextLineCutByAKillIsEndedBeforeTheNextProcesssFirstRecord) {
  // Writes: the plain-text notice, value 0, then value 1, cut after 50 bytes.
  runUntilItKillsItself({"plaintext", store_.string(), "--cut-write", "3:50"});
  const std::string cutText = readText(store_ / "runtime.log");
  ASSERT_FALSE(cutText.ends_with('\n'));

  runToTheEnd({"plaintext", store_.string(), "--from", "1"}, 1);
  Faults faults;
  makePlaintextInspector(store_, recordSize)->latestValues(faults);
  EXPECT_EQ(faults.plaintextFragments, 1);
  const auto lines = kestrune::test::readLines(store_ / "runtime.log");
  ASSERT_EQ(lines.size(), 5u);
  const Lines messages{kestrune::test::messageOf(lines[0]), kestrune::test::messageOf(lines[1]),
                       kestrune::test::messageOf(lines[3]), kestrune::test::messageOf(lines[4])};
  EXPECT_EQ(messages, (Lines{"LOGGING mode=plaintext reason=encryption_public_key_missing",
                             valueText(0, recordSize),
                             "LOGGING mode=plaintext reason=encryption_public_key_missing",
                             valueText(1, recordSize)}));
  EXPECT_EQ(lines[2].size(), 51u) << lines[2];
  EXPECT_EQ(kestrune::test::sequenceOf(lines[3]), 0);
}

// Every kill inside an atomic write leaves its temporary file. Opening the store's folder
// again removes those that no writer holds and that are older than a minute; a younger one may
// belong to a writer that has not locked it yet, and stays.
TEST_F(CrashPointTests, temporaryFilesOfKilledWritersGoWhenTheStoreIsNextOpened) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"defaults", {"defaults", store_.string()}},
      {"events", {"events", store_.string()}},
      {"atomic", {"atomic", store_.string()}},
      {"segments", {"segments", store_.string(), "--public-key", publicKey()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(store_);
    auto crashing = c.arguments;
    crashing.insert(crashing.end(), {"--cut-write", "1:10"});
    runUntilItKillsItself(crashing);
    const auto left = temporaryFilesIn(store_);
    ASSERT_EQ(left.size(), 1u);
    age(left[0], 120);
    fs::path young = left[0];
    young.replace_filename("." + std::string(c.name) + ".tmp-1-2-3");
    std::ofstream(young) << "young";
    ::chmod(young.c_str(), 0600);

    runToTheEnd(c.arguments, 1);
    EXPECT_EQ(temporaryFilesIn(store_), std::vector<fs::path>{young});
    EXPECT_EQ(entriesWithOtherModes(store_), Lines{});
  }
}

}  // namespace
}  // namespace lumaro::crash
