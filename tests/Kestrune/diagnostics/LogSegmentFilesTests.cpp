// The encrypted segments on disk: headers and sequence numbers, rotation into part files,
// records that are too large, failed appends with their gap line, a key that goes away, a key
// that cannot be used, retention by count, age and budget, and what a write cut short leaves:
// no segment without its header, no plain-text record glued to a fragment. The plain-text
// file's rotation into archives under the same rules, and a link planted in its place set aside.

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <utility>

#include "Kestrune/diagnostics/AppLogger.h"
#include "Kestrune/diagnostics/DiagnosticLogPublicKeyConfiguration.h"
#include "Platform/trash/Trash.h"
#include "tests/Kestrune/diagnostics/LoggerTestSupport.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using namespace kestrune::test;
using lumaro::Bytes;
using lumaro::Expected;
using lumaro::FileError;
using Lines = std::vector<std::string>;

// The real file calls, except for appends that fail while `failAppends` is set.
class FlakyFileManager final : public LogFileManager {
 public:
  bool failAppends = false;
  bool failListing = false;
  bool failFolder = false;
  bool failMoves = false;
  // Another process of the application makes the plain-text file just before this one does.
  bool plaintextMadeMeanwhile = false;
  // The next write of file contents stops with EIO after this many bytes.
  std::optional<std::size_t> cutNextWriteAfter;

  Expected<void, FileError> writeContents(int descriptor, std::span<const std::uint8_t> bytes,
                                          const fs::path& path) override {
    if (!cutNextWriteAfter) {
      return LogFileManager::writeContents(descriptor, bytes, path);
    }
    const std::size_t kept = std::exchange(cutNextWriteAfter, std::nullopt).value();
    if (auto written = LogFileManager::writeContents(descriptor, bytes.first(kept), path);
        !written) {
      return written;
    }
    return lumaro::Unexpected<FileError>(FileError{"write", EIO, path.string()});
  }

  Expected<void, FileError> createNewFile(const fs::path& path,
                                          std::span<const std::uint8_t> contents,
                                          mode_t mode) override {
    if (plaintextMadeMeanwhile && path.filename() == "runtime.log") {
      std::ofstream{path};
    }
    return LogFileManager::createNewFile(path, contents, mode);
  }
  Expected<void, FileError> moveItem(const fs::path& source, const fs::path& destination) override {
    if (failMoves) {
      return lumaro::Unexpected<FileError>(FileError{"rename", EIO, source.string()});
    }
    return LogFileManager::moveItem(source, destination);
  }
  Expected<void, FileError> createDirectory(const fs::path& folder, mode_t mode) override {
    if (failFolder) {
      return lumaro::Unexpected<FileError>(FileError{"mkdir", EROFS, folder.string()});
    }
    return LogFileManager::createDirectory(folder, mode);
  }

  Expected<void, FileError> append(const fs::path& path,
                                   std::span<const std::uint8_t> bytes) override {
    if (failAppends) {
      return lumaro::Unexpected<FileError>(FileError{"write", ENOSPC, path.string()});
    }
    return LogFileManager::append(path, bytes);
  }
  Expected<std::vector<std::string>, FileError> contentsOfDirectory(
      const fs::path& folder) override {
    if (failListing) {
      return lumaro::Unexpected<FileError>(FileError{"opendir", EIO, folder.string()});
    }
    return LogFileManager::contentsOfDirectory(folder);
  }
};

// The size of one sealed record of `message` as the fixture's logger writes it at the start.
std::uint64_t recordSize(std::string_view message) {
  return 4 + 28 + logtext::recordLine(startDate, {4242, "1.4.0", "140"}, 0, message).size();
}

class LogSegmentFilesTests : public testing::Test, public LoggerTest {
 protected:
  void makeSegment(const std::string& name, lumaro::Date modified, std::size_t size = 200) {
    std::ofstream(logFolder() / name) << std::string(size, 'x');
    setModificationDate(logFolder() / name, modified);
  }
  static std::string oldSegment(int n) {
    char name[64];
    std::snprintf(name, sizeof name, "lumarolog-2026-05-01-session-%08X.ktlog", n);
    return name;
  }
};

TEST_F(LogSegmentFilesTests, aSegmentStartsWithItsHeaderAndItsFirstRecordIsSequenceZero) {
  auto logger = makeLogger();
  logger->write("APP START");
  logger->flush();
  EXPECT_EQ(fs::file_size(firstSegment()), 118 + recordSize("APP START"));
  EXPECT_EQ(permissionsOf(firstSegment()), 0600u);
  EXPECT_EQ(permissionsOf(logFolder()), 0700u);
  const auto lines = readSegment(recipient_, firstSegment());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "2026-05-09T06:13:20.000Z pid=4242 ver=1.4.0 build=140 seq=0 APP START\n");
  EXPECT_TRUE(reports().empty());
}

// Files the logger makes carry the real modification time, so this test runs on real dates.
TEST_F(LogSegmentFilesTests, aRecordThatWouldOverflowTheSegmentStartsTheNextPartFile) {
  const lumaro::Date realNow = lumaro::SystemClock().now();
  clock_.setNow(realNow);
  fs::create_directories(logFolder());
  makeSegment(oldSegment(1), realNow.addingSeconds(-6 * 86400.0));
  auto configuration = this->configuration();
  const std::uint64_t limit = 118 + 2 * recordSize("LINE 1");
  configuration.maximumFileSize = limit;
  AppLogger logger(std::move(configuration));
  logger.write("LINE 1");
  logger.write("LINE 2");
  logger.flush();
  EXPECT_TRUE(retired_.empty());
  clock_.advance(lumaro::fromSeconds(2 * 86400.0));  // the old segment is now eight days old
  for (int i = 3; i <= 5; ++i) {
    logger.write("LINE " + std::to_string(i));
  }
  logger.flush();
  // The rotation's retention pass retired the old segment; its line did not fit beside LINE 3.
  EXPECT_EQ(retired_, std::vector<fs::path>{logFolder() / oldSegment(1)});
  EXPECT_EQ(segmentMessages(firstSegment()), (Lines{"LINE 1", "LINE 2"}));
  const auto partOne = readSegment(recipient_, part(1));
  ASSERT_EQ(partOne.size(), 1u);
  EXPECT_EQ(messageOf(partOne[0]), "LINE 3");
  EXPECT_EQ(sequenceOf(partOne[0]), 0);
  EXPECT_EQ(segmentMessages(part(2)),
            Lines{"LOG RETENTION retired_count=1 retired_bytes=200 blocked_count=0"});
  EXPECT_EQ(segmentMessages(part(3)), (Lines{"LINE 4", "LINE 5"}));
  for (const auto& segment : {firstSegment(), part(1), part(2), part(3)}) {
    EXPECT_LE(fs::file_size(segment), limit) << segment;
  }
}

// With no archived segment kept, a retention line that starts a part of its own retires the
// part before it and so makes another retention line; that one waits for the next record
// instead of chaining without end.
TEST_F(LogSegmentFilesTests, aRetentionLineNeverChainsAnotherWithoutEnd) {
  const lumaro::Date realNow = lumaro::SystemClock().now();
  clock_.setNow(realNow);
  for (std::uint64_t slack : {0, 10, 40, 80}) {
    SCOPED_TRACE(slack);
    fs::remove_all(logFolder());
    auto configuration = this->configuration();
    configuration.archiveCount = 0;
    configuration.maximumFileSize =
        118 + recordSize("LOG RETENTION retired_count=1 retired_bytes=1000 blocked_count=0") +
        slack;
    AppLogger logger(std::move(configuration));
    for (int i = 1; i <= 6; ++i) {
      logger.write("LINE " + std::to_string(i));
    }
    logger.flush();
    EXPECT_LE(retired_.size(), 12u);
    retired_.clear();
  }
}

TEST_F(LogSegmentFilesTests, aRecordTooLargeForAnySegmentIsLostAndCountedInTheGapLine) {
  auto configuration = this->configuration();
  configuration.maximumFileSize = 400;
  AppLogger logger(std::move(configuration));
  logger.write(std::string(300, 'x'));
  logger.write("APP READY");
  logger.flush();
  EXPECT_EQ(reports(), Lines{"encrypted_log_record_too_large"});
  EXPECT_EQ(segmentMessages(firstSegment()),
            (Lines{"APP READY", "LOG GAP phase=recovered lost_record_count=1"}));
}

TEST_F(LogSegmentFilesTests, afterAFailedAppendTheNextRecordGoesToANewPartWithAGapLine) {
  auto files = std::make_shared<FlakyFileManager>();
  auto configuration = this->configuration();
  configuration.fileManager = files;
  AppLogger logger(std::move(configuration));
  logger.write("BEFORE");
  logger.flush();
  files->failAppends = true;
  logger.write("LOST 1");
  logger.write("LOST 2");
  logger.flush();
  files->failAppends = false;
  logger.write("AFTER");
  logger.flush();
  EXPECT_EQ(reports(), (Lines{"encrypted_log_write_failed error_domain=NSPOSIXErrorDomain "
                              "error_code=28",
                              "encrypted_log_write_failed error_domain=NSPOSIXErrorDomain "
                              "error_code=28"}));
  EXPECT_EQ(segmentMessages(firstSegment()), Lines{"BEFORE"});
  // The second loss happened in part 1 (made for it), so the success needs part 2.
  EXPECT_EQ(segmentMessages(part(1)), Lines{});
  EXPECT_EQ(segmentMessages(part(2)),
            (Lines{"AFTER", "LOG GAP phase=recovered lost_record_count=2"}));
}

TEST_F(LogSegmentFilesTests, aKeyThatGoesAwayFailsEveryLaterSegmentWithTheNextPartNumber) {
  // Every segment holds one record: each line is as long as the gap line.
  const std::string gap = "LOG GAP phase=recovered lost_record_count=2";
  auto line = [&](int n) {
    std::string text = "LINE " + std::to_string(n) + " ";
    return text + std::string(gap.size() - text.size(), '.');
  };
  auto available = std::make_shared<bool>(true);
  auto configuration = this->configuration();
  configuration.maximumFileSize = 118 + recordSize(gap);
  configuration.publicKeyDataProvider = [available, key = recipient_.publicKey()] {
    return *available ? std::optional<Bytes>(Bytes(key.begin(), key.end())) : std::nullopt;
  };
  AppLogger logger(std::move(configuration));
  logger.write(line(1));
  logger.flush();
  *available = false;
  logger.write(line(2));
  logger.write(line(3));
  logger.flush();
  const std::string failure =
      "encrypted_log_write_failed error_domain=Kestrune.DiagnosticLogEnvelope.Error error_code=0";
  EXPECT_EQ(reports(), (Lines{failure, failure}));
  *available = true;
  logger.write(line(4));
  logger.flush();
  EXPECT_EQ(segmentMessages(firstSegment()), Lines{line(1)});
  EXPECT_FALSE(fs::exists(part(1)));
  EXPECT_FALSE(fs::exists(part(2)));
  EXPECT_EQ(segmentMessages(part(3)), Lines{line(4)});
  EXPECT_EQ(segmentMessages(part(4)), Lines{gap});
}

// Without a folder there is no first segment: every record fails and no segment is tried.
TEST_F(LogSegmentFilesTests, aStartUpWithoutAFolderLosesEveryRecordAndReportsIt) {
  auto files = std::make_shared<FlakyFileManager>();
  files->failFolder = true;
  auto configuration = this->configuration();
  configuration.fileManager = files;
  AppLogger logger(std::move(configuration));
  logger.write("APP START");
  logger.write("APP READY");
  logger.flush();
  // The lock file cannot be opened in a folder that is not there.
  const std::string lost =
      "encrypted_log_write_failed error_domain=NSPOSIXErrorDomain error_code=2";
  EXPECT_EQ(reports(),
            (Lines{"session_file_create_failed error_domain=NSPOSIXErrorDomain error_code=30", lost,
                   lost}));
  EXPECT_FALSE(fs::exists(logFolder()));
}

// The folder's lock file stays open between records; one removed meanwhile is made again, so
// that the lock taken is the one other processes take.
TEST_F(LogSegmentFilesTests, aLockFileRemovedMeanwhileIsMadeAgainForTheNextRecord) {
  auto logger = makeLogger();
  logger->write("APP START");
  logger->flush();
  const fs::path lock = logFolder() / LogSegmentFiles::lockFileName;
  ASSERT_TRUE(fs::remove(lock));
  logger->write("APP READY");
  logger->flush();
  EXPECT_TRUE(fs::exists(lock));
  EXPECT_EQ(readSegment(recipient_, firstSegment()).size(), 2u);
  EXPECT_TRUE(reports().empty());
}

TEST_F(LogSegmentFilesTests, aFailedPlainTextAppendIsReportedAndLost) {
  auto files = std::make_shared<FlakyFileManager>();
  auto configuration = this->configuration(/*withKey=*/false);
  configuration.fileManager = files;
  AppLogger logger(std::move(configuration));
  files->failAppends = true;
  logger.write("LOST");
  logger.flush();
  files->failAppends = false;
  logger.write("APP READY");
  logger.flush();
  EXPECT_EQ(reports(),
            (Lines{"encryption_public_key_missing",
                   "plaintext_log_write_failed error_domain=NSPOSIXErrorDomain error_code=28"}));
  const auto lines = readLines(plaintextLog());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(messageOf(lines[1]), "APP READY");
  EXPECT_EQ(sequenceOf(lines[1]), 1);
}

// Processes starting together without a key may all find no plain-text file; the one that
// comes second to make it uses the file the other made.
TEST_F(LogSegmentFilesTests, aPlainTextFileMadeByAnotherProcessMeanwhileIsUsed) {
  auto files = std::make_shared<FlakyFileManager>();
  files->plaintextMadeMeanwhile = true;
  auto configuration = this->configuration(/*withKey=*/false);
  configuration.fileManager = files;
  {
    AppLogger logger(std::move(configuration));
    logger.write("APP START");
  }
  EXPECT_EQ(reports(), Lines{"encryption_public_key_missing"});
  EXPECT_EQ(messagesOf(readLines(plaintextLog())),
            (Lines{"LOGGING mode=plaintext reason=encryption_public_key_missing", "APP START"}));
  EXPECT_EQ(permissionsOf(plaintextLog()), 0600u);
}

// A configured key that the envelope cannot use falls back to plain text like a missing key,
// with its own reason; Base64 that does not decode counts as no key at all.
TEST_F(LogSegmentFilesTests, anUnusableKeyFallsBackToPlainTextWithItsOwnReason) {
  struct Case {
    const char* name;
    std::string base64;
    std::string report;
  } cases[] = {
      {"31 bytes", lumaro::toBase64(Bytes(31, 9)),
       "encryption_public_key_unusable error_domain=Kestrune.DiagnosticLogEnvelope.Error "
       "error_code=0"},
      {"33 bytes", lumaro::toBase64(Bytes(33, 9)),
       "encryption_public_key_unusable error_domain=Kestrune.DiagnosticLogEnvelope.Error "
       "error_code=0"},
      {"low-order point (no key agreement)", lumaro::toBase64(Bytes(32, 0)),
       "encryption_public_key_unusable error_domain=lumaro.platform.CryptoError error_code=4"},
      {"not Base64", "not base64!", "encryption_public_key_missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lumaro::test::TemporaryFolder root;
    lumaro::platform::CollectingFailureReporter reporter;
    auto configuration = this->configuration();
    configuration.logURL = root.path() / std::string(firstSegmentName);
    configuration.failureReporter = reporter;
    configuration.publicKeyDataProvider = [text = c.base64] {
      return DiagnosticLogPublicKeyConfiguration::current(
          {{"LUMARO_DIAGNOSTIC_PUBLIC_KEY_BASE64", text}}, {});
    };
    {
      AppLogger logger(std::move(configuration));
      logger.write("APP START");
    }
    EXPECT_EQ(reporter.reports(), Lines{c.report});
    EXPECT_EQ(namesIn(root.path()), (Lines{".lumaro-diagnostic-log.lock", "runtime.log"}));
    EXPECT_EQ(messagesOf(readLines(root.path() / "runtime.log")),
              (Lines{"LOGGING mode=plaintext reason=" + c.report, "APP START"}));
  }
}

TEST_F(LogSegmentFilesTests, aSegmentWhoseHeaderWriteFailsNeverAppearsUnderItsName) {
  auto files = std::make_shared<FlakyFileManager>();
  files->cutNextWriteAfter = 40;
  auto configuration = this->configuration();
  configuration.fileManager = files;
  AppLogger logger(std::move(configuration));
  EXPECT_EQ(reports(), Lines{"session_file_create_failed error_domain=NSPOSIXErrorDomain "
                             "error_code=5"});
  EXPECT_EQ(namesIn(logFolder()), Lines{".lumaro-diagnostic-log.lock"});
}

// Segments that a process killed while making them left (before segments appeared only whole)
// hold no record: the start-up removes them before retention, which neither retires nor
// counts them. Whole segments are left to retention.
TEST_F(LogSegmentFilesTests, segmentsShorterThanTheirHeaderAreRemovedAtStartOutsideRetention) {
  fs::create_directories(logFolder());
  makeSegment(oldSegment(1), startDate.addingSeconds(-60), 0);
  makeSegment(oldSegment(2), startDate.addingSeconds(-60), 117);
  makeSegment(oldSegment(3), startDate.addingSeconds(-8 * 86400.0), 0);
  makeSegment(oldSegment(4), startDate.addingSeconds(-60), 118);
  makeSegment(oldSegment(5), startDate.addingSeconds(-8 * 86400.0), 200);
  auto logger = makeLogger();
  logger->write("APP START");
  logger->flush();
  EXPECT_EQ(retired_, std::vector<fs::path>{logFolder() / oldSegment(5)});
  EXPECT_EQ(reports(), Lines{"encrypted_log_retention retired_count=1 retired_bytes=200 "
                             "blocked_count=0"});
  EXPECT_EQ(namesIn(logFolder()),
            (Lines{".lumaro-diagnostic-log.lock", oldSegment(4), std::string(firstSegmentName)}));
}

// A plain-text line cut short (by a writer killed inside its write, or by a failed append)
// stays a fragment on its own line: the next record starts on a fresh one.
TEST_F(LogSegmentFilesTests, aPlainTextRecordNeverContinuesALineLeftWithoutItsEnd) {
  fs::create_directories(logFolder());
  const std::string earlier =
      "2026-05-09T06:13:19.000Z pid=41 ver=1.4.0 build=140 seq=0 APP START\n";
  const std::string fragment = "2026-05-09T06:13:19.500Z pid=41 ver=1.";
  std::ofstream(plaintextLog()) << earlier << fragment;
  auto files = std::make_shared<FlakyFileManager>();
  auto configuration = this->configuration(/*withKey=*/false);
  configuration.fileManager = files;
  AppLogger logger(std::move(configuration));
  files->cutNextWriteAfter = 20;
  logger.write("CUT SHORT");
  logger.write("APP READY");
  logger.flush();
  EXPECT_EQ(reports(),
            (Lines{"encryption_public_key_missing",
                   "plaintext_log_write_failed error_domain=NSPOSIXErrorDomain error_code=5"}));
  const auto lines = readLines(plaintextLog());
  ASSERT_EQ(lines.size(), 5u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0], earlier);
  EXPECT_EQ(lines[1], fragment + "\n");
  EXPECT_EQ(messageOf(lines[2]), "LOGGING mode=plaintext reason=encryption_public_key_missing");
  EXPECT_EQ(lines[3], "2026-05-09T06:13:20.\n");
  EXPECT_EQ(messageOf(lines[4]), "APP READY");
  EXPECT_EQ(sequenceOf(lines[4]), 1);
}

// Files the logger makes carry the real modification time, so this test runs on real dates.
TEST_F(LogSegmentFilesTests, thePlainTextFileIsRotatedAndRetiredByTheSegmentsRules) {
  clock_.setNow(lumaro::SystemClock().now());
  auto configuration = this->configuration(/*withKey=*/false);
  configuration.maximumFileSize = 400;
  configuration.archiveCount = 1;  // one archive beside the active file
  AppLogger logger(std::move(configuration));
  for (int n = 1; n <= 30; ++n) {
    logger.write("LINE " + std::to_string(n));
  }
  logger.flush();

  const auto archive = [this](std::size_t part) {
    return logFolder() /
           ("lumarolog-2026-05-09-session-0A1B2C3D.part-" + std::to_string(part) + ".log");
  };
  // The oldest archives went, in order; the newest stays beside the active file.
  ASSERT_GE(retired_.size(), 2u);
  for (std::size_t n = 0; n < retired_.size(); ++n) {
    EXPECT_EQ(retired_[n], archive(n + 1));
  }
  const fs::path kept = archive(retired_.size() + 1);
  EXPECT_EQ(namesIn(logFolder()),
            (Lines{".lumaro-diagnostic-log.lock", kept.filename().string(), "runtime.log"}));
  EXPECT_TRUE(LogSegmentFiles::isPlaintextArchiveName(kept.filename().string()));
  // No file past the limit, and nothing lost between the two: the sequence runs on.
  Lines lines = readLines(kept);
  const Lines active = readLines(plaintextLog());
  lines.insert(lines.end(), active.begin(), active.end());
  EXPECT_LE(fs::file_size(kept), 400u);
  EXPECT_LE(fs::file_size(plaintextLog()), 400u);
  for (std::size_t n = 1; n < lines.size(); ++n) {
    EXPECT_EQ(sequenceOf(lines[n]), sequenceOf(lines[n - 1]) + 1) << lines[n];
  }
  // Each rotation retired one archive, and its line followed the next record.
  const Lines reported = reports();
  ASSERT_EQ(reported.size(), retired_.size() + 1) << testing::PrintToString(reported);
  EXPECT_EQ(reported[0], "encryption_public_key_missing");
  const auto retentionLines = std::count_if(lines.begin(), lines.end(), [](const auto& line) {
    return messageOf(line).starts_with("LOG RETENTION retired_count=1 ");
  });
  EXPECT_GE(retentionLines, 1);
  for (std::size_t n = 1; n < reported.size(); ++n) {
    EXPECT_TRUE(reported[n].starts_with("encrypted_log_retention retired_count=1 ")) << reported[n];
  }
}

// A link planted where the plain-text file goes is neither re-moded nor written through: it is
// moved aside, to the next free name, and the run's log goes to a file of its own, which says so.
TEST_F(LogSegmentFilesTests, aLinkInPlaceOfThePlainTextFileIsSetAsideAndTheLogWritten) {
  const fs::path elsewhere = folder_.path() / "elsewhere";
  std::ofstream(elsewhere) << "kept\n";
  fs::permissions(elsewhere, fs::perms(0644));
  fs::create_directories(logFolder());
  for (const char* moved : {"runtime.log.link-1", "runtime.log.link-2"}) {
    SCOPED_TRACE(moved);
    const auto reportedBefore = static_cast<std::ptrdiff_t>(reports().size());
    fs::remove(plaintextLog());
    fs::create_symlink(elsewhere, plaintextLog());
    auto logger = makeLogger(/*withKey=*/false);
    logger->write("APP START");
    logger->flush();
    EXPECT_EQ(logger->setAsideLogLink(), logFolder() / moved);
    EXPECT_EQ(permissionsOf(elsewhere), 0644u);
    EXPECT_EQ(readLines(elsewhere), Lines{"kept\n"});
    EXPECT_EQ(fs::read_symlink(logFolder() / moved), elsewhere);
    ASSERT_FALSE(fs::is_symlink(plaintextLog()));
    EXPECT_EQ(permissionsOf(plaintextLog()), 0600u);
    EXPECT_EQ(messagesOf(readLines(plaintextLog())),
              (Lines{"LOGGING mode=plaintext reason=encryption_public_key_missing",
                     std::string("LOG LINK phase=set_aside name=runtime.log moved_to=") + moved,
                     "APP START"}));
    const Lines reported = reports();
    EXPECT_EQ(Lines(reported.begin() + reportedBefore, reported.end()),
              (Lines{"encryption_public_key_missing",
                     std::string("plaintext_log_link_set_aside name=runtime.log "
                                 "moved_to=") +
                         moved}));
  }
  // A later start finds its own file and sets nothing aside.
  auto logger = makeLogger(/*withKey=*/false);
  logger->flush();
  EXPECT_EQ(logger->setAsideLogLink(), std::nullopt);
  EXPECT_EQ(namesIn(logFolder()), (Lines{".lumaro-diagnostic-log.lock", "runtime.log",
                                         "runtime.log.link-1", "runtime.log.link-2"}));
}

// A link that cannot be moved aside is still never written through.
TEST_F(LogSegmentFilesTests, aLinkThatCannotBeSetAsideIsLeftAloneAndTheFailureReported) {
  const fs::path elsewhere = folder_.path() / "elsewhere";
  std::ofstream(elsewhere) << "kept\n";
  fs::create_directories(logFolder());
  fs::create_symlink(elsewhere, plaintextLog());
  auto files = std::make_shared<FlakyFileManager>();
  files->failMoves = true;
  auto configuration = this->configuration(/*withKey=*/false);
  configuration.fileManager = files;
  AppLogger logger(std::move(configuration));
  logger.write("APP START");
  logger.flush();
  EXPECT_EQ(logger.setAsideLogLink(), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(plaintextLog()));
  EXPECT_EQ(readLines(elsewhere), Lines{"kept\n"});
  EXPECT_EQ(reports(),
            (Lines{"session_file_create_failed error_domain=NSPOSIXErrorDomain error_code=5",
                   "plaintext_log_write_failed error_domain=NSPOSIXErrorDomain error_code=40"}));
}

TEST_F(LogSegmentFilesTests, retentionRetiresTheOldestSegmentBeyondSixteen) {
  for (int count : {16, 17}) {
    SCOPED_TRACE(count);
    fs::remove_all(logFolder());
    fs::create_directories(logFolder());
    retired_.clear();
    // count − 1 older segments of other processes, then ours.
    for (int n = 1; n < count; ++n) {
      makeSegment(oldSegment(n), startDate.addingSeconds(-3600.0 * n));
    }
    auto logger = makeLogger();
    logger->write("APP START");
    logger->flush();
    if (count == 16) {
      EXPECT_TRUE(retired_.empty());
    } else {
      EXPECT_EQ(retired_, std::vector<fs::path>{logFolder() / oldSegment(16)});
      EXPECT_EQ(segmentMessages(firstSegment()),
                (Lines{"APP START",
                       "LOG RETENTION retired_count=1 retired_bytes=200 "
                       "blocked_count=0"}));
    }
  }
}

TEST_F(LogSegmentFilesTests, retentionRetiresOldSegmentsButNeverTheActiveOne) {
  const lumaro::Date realNow = lumaro::SystemClock().now();
  fs::create_directories(logFolder());
  const lumaro::Date eightDaysAgo = realNow.addingSeconds(-8 * 86400.0);
  makeSegment(oldSegment(1), eightDaysAgo);
  makeSegment("lumarolog-2026-05-01-session-0a1b2c3d.part-12.ktlog", eightDaysAgo);  // lower case
  fs::create_directory(logFolder() / oldSegment(2));                                 // a folder
  makeSegment("elsewhere.bin", eightDaysAgo);
  fs::create_symlink(logFolder() / "elsewhere.bin", logFolder() / oldSegment(3));
  makeSegment("lumarolog-2026-05-01-session-0A1B2C3.ktlog", eightDaysAgo);  // seven digits
  // By the logger's clock its own new segment is eight days old, and stays.
  clock_.setNow(realNow.addingSeconds(8 * 86400.0 + 60));
  auto logger = makeLogger();
  logger->flush();
  EXPECT_EQ(retired_, (std::vector<fs::path>{
                          logFolder() / oldSegment(1),
                          logFolder() / "lumarolog-2026-05-01-session-0a1b2c3d.part-12.ktlog"}));
  EXPECT_TRUE(fs::exists(firstSegment()));
  EXPECT_EQ(reports(), Lines{"encrypted_log_retention retired_count=2 retired_bytes=400 "
                             "blocked_count=0"});
}

TEST_F(LogSegmentFilesTests, retentionRetiresOldestFirstWhileOverTheByteBudget) {
  fs::create_directories(logFolder());
  makeSegment(oldSegment(1), startDate.addingSeconds(-30), 600);
  makeSegment(oldSegment(2), startDate.addingSeconds(-20), 600);
  makeSegment(oldSegment(3), startDate.addingSeconds(-10), 600);
  auto configuration = this->configuration();
  configuration.maximumFileSize = 1000;
  configuration.maximumDirectorySize = 2300;  // budget 1300 bytes
  AppLogger logger(std::move(configuration));
  logger.flush();
  EXPECT_EQ(retired_,
            (std::vector<fs::path>{logFolder() / oldSegment(1), logFolder() / oldSegment(2)}));
}

TEST_F(LogSegmentFilesTests, retentionMovesSegmentsIntoTheTrash) {
  fs::create_directories(logFolder());
  makeSegment(oldSegment(1), startDate.addingSeconds(-8 * 86400.0));
  const lumaro::platform::Trash trash(folder_ / "Trash", clock_);
  auto configuration = this->configuration();
  configuration.retirementHandler =
      [&trash](const fs::path& segment) -> Expected<void, lumaro::SystemError> {
    if (auto moved = trash.trashItem(segment); !moved) {
      return lumaro::Unexpected<lumaro::SystemError>(systemError(moved.error()));
    }
    return {};
  };
  AppLogger logger(std::move(configuration));
  logger.flush();
  EXPECT_FALSE(fs::exists(logFolder() / oldSegment(1)));
  EXPECT_TRUE(fs::exists(folder_ / "Trash" / "files" / oldSegment(1)));
}

TEST_F(LogSegmentFilesTests, retentionFailuresAreReportedAndLoggedAfterTheNextRecord) {
  fs::create_directories(logFolder());
  makeSegment(oldSegment(1), startDate.addingSeconds(-8 * 86400.0));
  auto configuration = this->configuration();
  configuration.retirementHandler = [](const fs::path&) -> Expected<void, lumaro::SystemError> {
    return lumaro::Unexpected<lumaro::SystemError>(lumaro::posixError(EXDEV));
  };
  AppLogger logger(std::move(configuration));
  logger.write("APP START");
  logger.flush();
  EXPECT_EQ(reports(),
            (Lines{"encrypted_log_retirement_failed error_domain=NSPOSIXErrorDomain error_code=18",
                   "encrypted_log_retention retired_count=0 retired_bytes=0 blocked_count=1"}));
  EXPECT_EQ(segmentMessages(firstSegment()),
            (Lines{"APP START", "LOG RETENTION retired_count=0 retired_bytes=0 blocked_count=1"}));

  lumaro::test::TemporaryFolder other;
  auto files = std::make_shared<FlakyFileManager>();
  files->failListing = true;
  auto failing = this->configuration();
  failing.logURL = other.path() / std::string(firstSegmentName);
  failing.fileManager = files;
  AppLogger listing(std::move(failing));
  listing.write("APP START");
  listing.flush();
  EXPECT_EQ(messagesOf(readSegment(recipient_, other.path() / std::string(firstSegmentName))),
            (Lines{"APP START",
                   "LOG RETENTION phase=failed error_domain=NSPOSIXErrorDomain error_code=5"}));
}

}  // namespace
}  // namespace kestrune
