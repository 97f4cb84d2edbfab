#pragma once

// Shared pieces of the logger tests: a logger in a temporary log folder on a virtual clock and
// a virtual work queue (what it queues runs when the test flushes or ends it), with a collecting
// failure reporter, a recipient key pair, and readers for what the logger
// wrote (plain-text lines, and encrypted segments opened here over the platform's crypto).

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/crypto/X25519.h"
#include "Platform/system_log/sim/CollectingFailureReporter.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune::test {

// 2026-05-09T06:13:20Z.
inline constexpr lumaro::Date startDate{800000000.0};
inline constexpr std::string_view firstSegmentName = "lumarolog-2026-05-09-session-0A1B2C3D.ktlog";

std::vector<std::string> readLines(const std::filesystem::path& path);

// What an encrypted segment holds: the lines of the records that open, in order, each with its
// line feed; whether it ends in a record cut short (the tail a killed writer leaves); and the
// first damage met (a header that is not whole, a record that does not open), which stops the
// reading.
struct SegmentContents {
  std::vector<std::string> lines;
  bool endsInCutRecord = false;
  std::optional<std::string> damage;
};
SegmentContents readSegmentContents(const lumaro::platform::X25519PrivateKey& key,
                                    const std::filesystem::path& path);
// The record lines of an encrypted segment whose every record is whole; fails the test at a
// cut or damaged record.
std::vector<std::string> readSegment(const lumaro::platform::X25519PrivateKey& key,
                                     const std::filesystem::path& path);
// The message of a record line: what follows "seq=<n> ", without the line feed.
std::string messageOf(const std::string& line);
// The sequence number of a record line.
long long sequenceOf(const std::string& line);
std::vector<std::string> messagesOf(const std::vector<std::string>& lines);
using lumaro::test::namesIn;
using lumaro::test::setModificationDate;
mode_t permissionsOf(const std::filesystem::path& path);

class LoggerTest {
 public:
  LoggerTest();

  // A configuration with the folder, clock, reporter and metadata (pid 4242, 1.4.0, 140).
  AppLogger::Configuration configuration(bool withKey = true);
  std::unique_ptr<AppLogger> makeLogger(bool withKey = true);

  std::filesystem::path logFolder() const { return folder_.path() / "Logs" / "k4t4t"; }
  std::filesystem::path firstSegment() const { return logFolder() / std::string(firstSegmentName); }
  std::filesystem::path plaintextLog() const { return logFolder() / "runtime.log"; }
  std::filesystem::path part(int n) const {
    return logFolder() /
           ("lumarolog-2026-05-09-session-0A1B2C3D.part-" + std::to_string(n) + ".ktlog");
  }
  std::vector<std::string> reports() const { return reporter_->reports(); }
  std::vector<std::string> segmentMessages(const std::filesystem::path& path) const {
    return messagesOf(readSegment(recipient_, path));
  }

 protected:
  lumaro::test::TemporaryFolder folder_;
  lumaro::VirtualClock clock_{startDate};
  // The logger's queue: its work runs when the test flushes or ends the logger.
  lumaro::VirtualWorkQueue queue_{clock_};
  std::shared_ptr<lumaro::platform::CollectingFailureReporter> reporter_ =
      std::make_shared<lumaro::platform::CollectingFailureReporter>();
  lumaro::platform::SystemRandomSource random_;
  lumaro::platform::X25519PrivateKey recipient_ =
      *lumaro::platform::X25519PrivateKey::generate(random_);
  std::vector<std::filesystem::path> retired_;
};

}  // namespace kestrune::test
