// Repeat folding of state lines and aggregation of discovery observations: which lines reach
// the log, with which dates, and the exact summary lines.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Kestrune/diagnostics/LogRepeatFolding.h"

namespace kestrune {
namespace {

using lumaro::Date;

// 2026-05-09T06:13:20Z; its milliseconds since 1970 are 1778307200000.
constexpr double t0 = 800000000.0;
constexpr long long ms0 = 1778307200000;

Date at(double seconds) {
  return Date{t0 + seconds};
}
std::string ms(double seconds) {
  return std::to_string(ms0 + static_cast<long long>(seconds * 1000));
}

struct Written {
  std::string line;
  Date date;
  friend bool operator==(const Written&, const Written&) = default;
};

void PrintTo(const Written& w, std::ostream* out) {
  *out << "{" << w.line << " @" << (w.date.secondsSinceReferenceDate - t0) << "}";
}

class LogRepeatFoldingTests : public testing::Test {
 protected:
  LogRepeatFolding folding_{[this](const std::string& line, Date date) {
    written_.push_back({line, date});
  }};
  std::vector<Written> written_;
};

TEST_F(LogRepeatFoldingTests, identicalStateLinesAreCountedAndSummarisedBeforeTheNextLine) {
  folding_.write("HID FILTER usage=1", at(0));
  folding_.write("HID FILTER usage=1", at(1));
  folding_.write("HID FILTER usage=1", at(2));
  folding_.write("APP READY", at(3));
  EXPECT_EQ(written_, (std::vector<Written>{
                          {"HID FILTER usage=1", at(0)},
                          {"LOG REPEAT repeat_count=2 first_at_ms=" + ms(1) +
                               " last_at_ms=" + ms(2) + " state=HID FILTER usage=1",
                           at(2)},
                          {"APP READY", at(3)},
                      }));
}

TEST_F(LogRepeatFoldingTests, theHundredthRepeatForcesASummaryAndCountingStartsAgain) {
  for (int i = 0; i <= 101; ++i) {
    folding_.write("HID PERMISSIONS input=granted", at(i * 0.25));
  }
  ASSERT_EQ(written_.size(), 2u);
  EXPECT_EQ(written_[0].line, "HID PERMISSIONS input=granted");
  EXPECT_EQ(written_[1].line, "LOG REPEAT repeat_count=100 first_at_ms=" + ms(0.25) +
                                  " last_at_ms=" + ms(25) + " state=HID PERMISSIONS input=granted");
  folding_.flushRepeats();
  ASSERT_EQ(written_.size(), 3u);
  EXPECT_TRUE(written_[2].line.starts_with("LOG REPEAT repeat_count=1 ")) << written_[2].line;
}

TEST_F(LogRepeatFoldingTests, repeatsThirtySecondsAfterTheFirstRepeatAreSummarised) {
  for (int i = 0; i < 5; ++i) {
    folding_.write("AUDIO HEALTH ready device=1", at(i * 10));
  }
  EXPECT_EQ(written_, (std::vector<Written>{
                          {"AUDIO HEALTH ready device=1", at(0)},
                          {"LOG REPEAT repeat_count=4 first_at_ms=" + ms(10) +
                               " last_at_ms=" + ms(40) + " state=AUDIO HEALTH ready device=1",
                           at(40)},
                      }));
}

TEST_F(LogRepeatFoldingTests, linesThatAreNotStateLinesAreAlwaysWritten) {
  folding_.write("APP START", at(0));
  folding_.write("APP START", at(1));
  folding_.write("LOG REPEAT repeat_count=1", at(2));
  folding_.write("LOG REPEAT repeat_count=1", at(3));
  EXPECT_EQ(written_.size(), 4u);
}

TEST_F(LogRepeatFoldingTests, forgettingTheLastLineMakesTheNextIdenticalLineBeWritten) {
  folding_.write("HID FILTER usage=1", at(0));
  folding_.forgetLastMessage();  // what a public event does
  folding_.write("HID FILTER usage=1", at(1));
  EXPECT_EQ(written_.size(), 2u);
}

TEST_F(LogRepeatFoldingTests, observationsAreWrittenOnceAndSummarisedWhenTheRunEnds) {
  for (int i = 0; i < 5; ++i) {
    folding_.write("BLE SCANNING", at(i));
  }
  folding_.write("APP READY", at(10));
  EXPECT_EQ(written_,
            (std::vector<Written>{
                {"BLE SCANNING", at(0)},
                {"LOG REPEAT aggregation=discovery_observation repeat_count=4 first_at_ms=" +
                     ms(1) + " last_at_ms=" + ms(4) + " last_observation=BLE SCANNING",
                 at(10)},
                {"APP READY", at(10)},
            }));
}

TEST_F(LogRepeatFoldingTests, chromecastLinesDifferingOnlyInSequenceShareAKey) {
  EXPECT_EQ(LogRepeatFolding::observationKey(
                "CHROMECAST CONNECTION state=discovering sequence=12 host=a sequence=3"),
            "CHROMECAST CONNECTION state=discovering host=a");
  folding_.write("CHROMECAST CONNECTION state=discovering sequence=1 host=a", at(0));
  folding_.write("CHROMECAST CONNECTION state=discovering sequence=2 host=a", at(1));
  folding_.flushObservationRepeats(at(5));
  ASSERT_EQ(written_.size(), 2u);
  EXPECT_EQ(written_[1].line,
            "LOG REPEAT aggregation=discovery_observation repeat_count=1 first_at_ms=" + ms(1) +
                " last_at_ms=" + ms(1) +
                " last_observation=CHROMECAST CONNECTION state=discovering sequence=2 host=a");
}

TEST_F(LogRepeatFoldingTests, observationKeysFollowTheTable) {
  struct Case {
    const char* line;
    bool isObservation;
  } cases[] = {
      {"BLE CENTRAL state=4 reason=off", true},
      {"BLE CENTRAL state=5 ", true},
      {"BLE CENTRAL state=3 x", false},
      {"BLE SCANNING", true},
      {"BLE SCANNING again", false},
      {"BLE SYSTEM CONNECTED CANDIDATES count=2", true},
      {"BLE ADOPT IGNORED name=x", true},
      {"BLE REJECTED rssi=-90", true},
      {"CHROMECAST LINK state=searching", true},
      {"CHROMECAST LINK state=searching now", false},
      {"CHROMECAST LINK state=unsupported(reason)", true},
      {"CHROMECAST CONNECTION state=unavailable sequence=4", true},
      {"CHROMECAST CONNECTION state=ready sequence=4", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(LogRepeatFolding::observationKey(c.line).has_value(), c.isObservation);
  }
}

TEST_F(LogRepeatFoldingTests, aLongRunIsSummarisedSixtySecondsAfterItsFirstCountedLine) {
  for (int i = 0; i <= 120; i += 10) {
    folding_.write("BLE REJECTED rssi=-90", at(i));
  }
  // Written at 0; counted from 10; the line at 70 is 60 s after the first counted one.
  ASSERT_EQ(written_.size(), 2u);
  EXPECT_EQ(
      written_[1],
      (Written{"LOG REPEAT aggregation=discovery_observation repeat_count=6 first_at_ms=" + ms(10) +
                   " last_at_ms=" + ms(60) + " last_observation=BLE REJECTED rssi=-90",
               at(70)}));
  folding_.write("APP READY", at(121));
  EXPECT_EQ(written_[2].line,
            "LOG REPEAT aggregation=discovery_observation repeat_count=6 first_at_ms=" + ms(70) +
                " last_at_ms=" + ms(120) + " last_observation=BLE REJECTED rssi=-90");
}

TEST_F(LogRepeatFoldingTests, theThirtyThirdKeyEvictsTheKeyThatSortsFirst) {
  auto key = [](int n) {
    return "BLE REJECTED id=" + std::string(n < 10 ? "0" : "") + std::to_string(n);
  };
  for (int n = 0; n < 32; ++n) {
    folding_.write(key(n), at(0));
  }
  folding_.write(key(0), at(1));  // a repeat of the key that sorts first
  ASSERT_EQ(written_.size(), 32u);
  folding_.write(key(32), at(2));
  ASSERT_EQ(written_.size(), 34u);
  EXPECT_EQ(written_[32],
            (Written{"LOG REPEAT aggregation=discovery_observation repeat_count=1 first_at_ms=" +
                         ms(1) + " last_at_ms=" + ms(1) + " last_observation=" + key(0),
                     at(2)}));
  EXPECT_EQ(written_[33], (Written{key(32), at(2)}));
  folding_.write(key(0), at(3));  // forgotten: written again (and key 1 leaves without a summary)
  ASSERT_EQ(written_.size(), 35u);
  EXPECT_EQ(written_[34], (Written{key(0), at(3)}));
}

}  // namespace
}  // namespace kestrune
