// Seals a segment here and reads it back with the reference reader, tools/read_log_segment.py,
// which implements the format independently over Python's `cryptography` package: it derives
// the wrapping key, opens the file key and every record with its sequence number, refuses
// records that were swapped, damaged or read with the wrong private key (status 1), and accepts
// a segment whose last record was cut short by a killed writer (status 3) after printing every
// whole record.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Foundation/Bytes.h"
#include "Kestrune/diagnostics/DiagnosticLogEnvelope.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/crypto/X25519.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune {
namespace {

using lumaro::Bytes;
using lumaro::platform::X25519PrivateKey;

const std::vector<std::string> lines = {
    "2025-01-31T23:59:58.123Z pid=4242 ver=1.4.0 build=140 seq=0 APP START\n",
    "2025-01-31T23:59:58.124Z pid=4242 ver=1.4.0 build=140 seq=1 \n",
    "2025-01-31T23:59:58.200Z pid=4242 ver=1.4.0 build=140 seq=2 BLE REJECTED name=客厅遥控器\n",
    "2025-01-31T23:59:59.000Z pid=4242 ver=1.4.0 build=140 seq=3 " + std::string(3000, 'x') + "\n",
    "2025-01-31T23:59:59.500Z pid=4242 ver=1.4.0 build=140 seq=4 APP STOP\n",
};

struct ReaderRun {
  int status = -1;
  std::string output;
  std::string errors;
};

std::string readText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

class LogSegmentReaderTests : public testing::Test {
 protected:
  void SetUp() override {
    auto session = DiagnosticLogEnvelope::makeSession(
        recipient_.publicKey(), DiagnosticLogEnvelope::sessionID(random_), random_);
    ASSERT_TRUE(session.has_value());
    header_ = session->header;
    for (std::size_t n = 0; n < lines.size(); ++n) {
      auto record = DiagnosticLogEnvelope::sealRecord(session->fileKey, session->sessionID, n,
                                                      lumaro::bytesOf(lines[n]), random_);
      ASSERT_TRUE(record.has_value());
      records_.push_back(*record);
    }
  }

  Bytes segment(const std::vector<std::size_t>& order) const {
    Bytes bytes = header_;
    for (std::size_t n : order) {
      bytes.insert(bytes.end(), records_[n].begin(), records_[n].end());
    }
    return bytes;
  }

  ReaderRun read(const Bytes& segmentBytes, const X25519PrivateKey& key) {
    const auto keyPath = folder_ / "recipient.key";
    const auto segmentPath = folder_ / "lumarolog-2025-01-31-session-0A1B2C3D.ktlog";
    writeBytes(keyPath, lumaro::bytesOf(lumaro::toBase64(key.rawRepresentation()) + "\n"));
    writeBytes(segmentPath, segmentBytes);
    return run("'" + keyPath.string() + "' '" + segmentPath.string() + "'");
  }

  ReaderRun run(const std::string& arguments) {
    const auto script = lumaro::test::sourceRoot() / "tools" / "read_log_segment.py";
    const std::string command = "/usr/bin/python3 '" + script.string() + "' " + arguments + " >'" +
                                (folder_ / "out").string() + "' 2>'" + (folder_ / "err").string() +
                                "'";
    ReaderRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.output = readText(folder_ / "out");
    run.errors = readText(folder_ / "err");
    return run;
  }

  lumaro::platform::SystemRandomSource random_;
  X25519PrivateKey recipient_ = *X25519PrivateKey::generate(random_);
  lumaro::test::TemporaryFolder folder_;
  Bytes header_;
  std::vector<Bytes> records_;
};

TEST_F(LogSegmentReaderTests, readerOpensEveryRecordInOrder) {
  const auto run = read(segment({0, 1, 2, 3, 4}), recipient_);
  ASSERT_EQ(run.status, 0) << run.errors;
  std::string expected;
  for (const auto& line : lines) {
    expected += line;
  }
  EXPECT_EQ(run.output, expected);
}

// What the reader prints and how it ends for segments that a killed writer, a damaged disk or
// a reordering left.
TEST_F(LogSegmentReaderTests, readerExitStatusSaysWhetherTheSegmentIsWholeCutOrDamaged) {
  auto cut = [](Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
  };
  auto joined = [](Bytes bytes, const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
  };
  const std::size_t recordsTo2 = segment({0, 1}).size();
  struct Case {
    const char* name;
    Bytes segment;
    int status;
    std::vector<std::size_t> printed;
    std::string error;
  };
  const Case cases[] = {
      {"headerOnly", header_, 0, {}, ""},
      {"lastRecordCutInItsBox",
       cut(segment({0, 1, 2}), segment({0, 1, 2}).size() - 5),
       3,
       {0, 1},
       "record 2 is cut short"},
      {"lastRecordCutInItsLength",
       cut(segment({0, 1, 2}), recordsTo2 + 2),
       3,
       {0, 1},
       "record 2 is cut short: 2 of its 4 length bytes"},
      {"cutRecordFollowedByAnother",
       joined(cut(segment({0, 1}), recordsTo2 - 40), records_[2]),
       1,
       {0},
       "record 1: damaged or out of order"},
      {"swappedRecords", segment({0, 2, 1, 3, 4}), 1, {0}, "record 1: damaged or out of order"},
      {"headerCutShort", cut(header_, 40), 1, {}, "truncated header: 40 bytes, no record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = read(c.segment, recipient_);
    EXPECT_EQ(run.status, c.status) << run.errors;
    std::string expected;
    for (std::size_t n : c.printed) {
      expected += lines[n];
    }
    EXPECT_EQ(run.output, expected);
    if (c.error.empty()) {
      EXPECT_EQ(run.errors, "");
    } else {
      EXPECT_NE(run.errors.find(c.error), std::string::npos) << run.errors;
    }
  }
}

TEST_F(LogSegmentReaderTests, readerRefusesWrongArgumentsAndUnreadableKeysAsUsage) {
  const auto segmentPath = folder_ / "segment.ktlog";
  writeBytes(segmentPath, segment({0}));
  writeBytes(folder_ / "not-base64.key", lumaro::bytesOf("not a key!\n"));
  const std::string cases[] = {
      "'" + segmentPath.string() + "'",
      "'" + (folder_ / "missing.key").string() + "' '" + segmentPath.string() + "'",
      "'" + (folder_ / "not-base64.key").string() + "' '" + segmentPath.string() + "'",
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(arguments);
    const auto result = run(arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_NE(result.errors, "");
  }
}

TEST_F(LogSegmentReaderTests, readerRefusesAnotherPrivateKey) {
  const auto stranger = *X25519PrivateKey::generate(random_);
  const auto run = read(segment({0, 1}), stranger);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "");
  EXPECT_NE(run.errors.find("file key does not open"), std::string::npos) << run.errors;
}

}  // namespace
}  // namespace kestrune
