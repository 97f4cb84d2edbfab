// Seals a segment here and holds it to the known answers that log_segment_oracle.py beside this
// file committed. The oracle seals the same lines under the same keys and nonces with Python's
// `cryptography` package, from the format alone, so the header and every record sealed here must
// equal its bytes. It then gave the reference reader, tools/read_log_segment.py, that segment and
// the segments built from it below, and recorded what the reader printed and how it ended: it
// opens every record with its sequence number, refuses records that were swapped, damaged or read
// with the wrong private key (status 1), and accepts a segment whose last record was cut short by
// a killed writer (status 3) after printing every whole record. Each case's segment digest ties
// the reader's verdict to the segment built here.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/Bytes.h"
#include "Kestrune/diagnostics/DiagnosticLogEnvelope.h"
#include "Platform/crypto/Sha256.h"
#include "Platform/crypto/X25519.h"
#include "tests/support/KnownAnswers.h"
#include "tests/support/doubles/ScriptedRandomSource.h"

namespace kestrune {
namespace {

using lumaro::Bytes;
using lumaro::platform::X25519PrivateKey;
using lumaro::test::bytesOfHex;

const std::vector<std::string> lines = {
    "2025-01-31T23:59:58.123Z pid=4242 ver=1.4.0 build=140 seq=0 APP START\n",
    "2025-01-31T23:59:58.124Z pid=4242 ver=1.4.0 build=140 seq=1 \n",
    "2025-01-31T23:59:58.200Z pid=4242 ver=1.4.0 build=140 seq=2 BLE REJECTED name=客厅遥控器\n",
    "2025-01-31T23:59:59.000Z pid=4242 ver=1.4.0 build=140 seq=3 " + std::string(3000, 'x') + "\n",
    "2025-01-31T23:59:59.500Z pid=4242 ver=1.4.0 build=140 seq=4 APP STOP\n",
};

// What the reference reader printed and how it ended.
struct ReaderRun {
  int status = -1;
  std::string output;
  std::string errors;
};

class LogSegmentReaderTests : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(vectors_.value("lines", std::vector<std::string>{}), lines)
        << "the oracle sealed other lines";
    // The random bytes in the order a session and its records draw them: the file key, the
    // ephemeral private key, the wrapped key's nonce, then each record's nonce.
    Bytes random;
    for (const char* name : {"fileKey", "ephemeralPrivateKey", "wrappedKeyNonce"}) {
      const Bytes bytes = bytesOfHex(vectors_.at(name));
      random.insert(random.end(), bytes.begin(), bytes.end());
    }
    for (const auto& nonce : vectors_.at("recordNonces")) {
      const Bytes bytes = bytesOfHex(nonce);
      random.insert(random.end(), bytes.begin(), bytes.end());
    }
    random_ = std::make_unique<lumaro::test::ScriptedRandomSource>(std::move(random));

    auto recipient = X25519PrivateKey::fromRaw(bytesOfHex(vectors_.at("recipientPrivateKey")));
    ASSERT_TRUE(recipient.has_value());
    auto session = DiagnosticLogEnvelope::makeSession(
        recipient->publicKey(), bytesOfHex(vectors_.at("sessionID")), *random_);
    ASSERT_TRUE(session.has_value());
    header_ = session->header;
    for (std::size_t n = 0; n < lines.size(); ++n) {
      auto record = DiagnosticLogEnvelope::sealRecord(session->fileKey, session->sessionID, n,
                                                      lumaro::bytesOf(lines[n]), *random_);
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

  // The reader's run of the named case, given that case's segment built here.
  ReaderRun reading(const std::string& name, const Bytes& segmentBytes) const {
    const nlohmann::json& run = recordedRun(name);
    EXPECT_EQ(lumaro::toHex(lumaro::platform::Sha256::hash(segmentBytes)),
              run.value("segmentSha256", ""))
        << "the reader was given another segment";
    return {run.at("status").get<int>(), run.at("output").get<std::string>(),
            run.at("errors").get<std::string>()};
  }

  const nlohmann::json& recordedRun(const std::string& name) const {
    for (const auto& run : vectors_.at("readings")) {
      if (run.at("name") == name) {
        return run;
      }
    }
    ADD_FAILURE() << "the oracle recorded no reading named " << name;
    static const nlohmann::json nothing = {{"status", -1}, {"output", ""}, {"errors", ""}};
    return nothing;
  }

  nlohmann::json vectors_ =
      lumaro::test::readKnownAnswers("tests/Kestrune/diagnostics/log_segment.vectors.json");
  std::unique_ptr<lumaro::test::ScriptedRandomSource> random_;
  Bytes header_;
  std::vector<Bytes> records_;
};

TEST_F(LogSegmentReaderTests, segmentSealedHereIsTheOneSealedWithPythonCryptography) {
  EXPECT_EQ(lumaro::toHex(header_), vectors_.at("header").get<std::string>());
  const auto& oracleRecords = vectors_.at("records");
  ASSERT_EQ(oracleRecords.size(), records_.size());
  for (std::size_t n = 0; n < records_.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(lumaro::toHex(records_[n]), oracleRecords[n].get<std::string>());
  }
  // Every scripted byte was drawn, and no more.
  EXPECT_EQ(random_->drawn(), (32u + 32u + 12u) + 12u * lines.size());
}

TEST_F(LogSegmentReaderTests, readerOpensEveryRecordInOrder) {
  const auto run = reading("everyRecord", segment({0, 1, 2, 3, 4}));
  ASSERT_EQ(run.status, 0) << run.errors;
  std::string expected;
  for (const auto& line : lines) {
    expected += line;
  }
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(run.errors, "");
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
    const auto run = reading(c.name, c.segment);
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
  // The segment alone; a key file that is missing; a key file that is not Base64.
  for (const char* name : {"segmentOnly", "missingKeyFile", "keyNotBase64"}) {
    SCOPED_TRACE(name);
    const nlohmann::json& run = recordedRun(name);
    EXPECT_EQ(run.at("status").get<int>(), 2);
    EXPECT_EQ(run.at("output").get<std::string>(), "");
    EXPECT_NE(run.at("errors").get<std::string>(), "");
  }
}

TEST_F(LogSegmentReaderTests, readerRefusesAnotherPrivateKey) {
  const auto run = reading("anotherPrivateKey", segment({0, 1}));
  EXPECT_EQ(recordedRun("anotherPrivateKey").value("key", ""), "stranger");
  EXPECT_NE(vectors_.value("strangerPrivateKey", ""), vectors_.value("recipientPrivateKey", ""));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "");
  EXPECT_NE(run.errors.find("file key does not open"), std::string::npos) << run.errors;
}

}  // namespace
}  // namespace kestrune
