// The logger as its callers see it: record lines with their sequence numbers, single-lining,
// folding through the real queue, public events with the store, diagnostic summaries, flush,
// the disabled logger, the application's logger, and the process log sink.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

#include "Foundation/Log.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/paths/ApplicationPaths.h"
#include "tests/Kestrune/diagnostics/LoggerTestSupport.h"
#include "tests/support/FailingFileWriter.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using namespace kestrune::test;
using Lines = std::vector<std::string>;

PublicDiagnosticEvent settingsLoadFailureEvent() {
  return *PublicDiagnosticEvent::create({.operationID = "0123456789ab",
                                         .component = "settings",
                                         .action = "load",
                                         .phase = "failed",
                                         .result = "defaults_applied",
                                         .reason = "usage_key_missing",
                                         .source = "app"});
}

// Refused for storage: a settings event may not carry an elapsed time.
PublicDiagnosticEvent unapprovedEvent() {
  auto fields = settingsLoadFailureEvent().fields();
  fields.elapsedMS = 3;
  return *PublicDiagnosticEvent::create(fields);
}

class AppLoggerTests : public testing::Test, public LoggerTest {
 protected:
  Lines plaintextMessages() const { return messagesOf(readLines(plaintextLog())); }
  void advance(double seconds) { clock_.advance(lumaro::fromSeconds(seconds)); }
};

TEST_F(AppLoggerTests, withoutAKeyRecordsGoToThePlainTextLogFromSequenceZero) {
  auto logger = makeLogger(/*withKey=*/false);
  logger->write("APP START version=1");
  logger->write("");
  logger->flush();
  EXPECT_EQ(readLines(plaintextLog()),
            (Lines{"2026-05-09T06:13:20.000Z pid=4242 ver=1.4.0 build=140 seq=0 LOGGING "
                   "mode=plaintext reason=encryption_public_key_missing\n",
                   "2026-05-09T06:13:20.000Z pid=4242 ver=1.4.0 build=140 seq=1 APP START "
                   "version=1\n",
                   "2026-05-09T06:13:20.000Z pid=4242 ver=1.4.0 build=140 seq=2 \n"}));
  EXPECT_EQ(reports(), Lines{"encryption_public_key_missing"});
  EXPECT_EQ(permissionsOf(logFolder()), 0700u);
  EXPECT_EQ(permissionsOf(plaintextLog()), 0600u);
  EXPECT_EQ(permissionsOf(logFolder() / ".lumaro-diagnostic-log.lock"), 0600u);

  logger.reset();
  makeLogger(false)->write("APP START again");  // a later start appends, again from 0
  const auto lines = readLines(plaintextLog());
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(sequenceOf(lines[3]), 0);
  EXPECT_EQ(messageOf(lines[4]), "APP START again");
  EXPECT_EQ(sequenceOf(lines[4]), 1);
}

TEST_F(AppLoggerTests, messagesBecomeOneLineAndVersionsBecomeTokens) {
  auto configuration = this->configuration(false);
  configuration.metadata = {7, "1.2 beta", ""};
  AppLogger logger(std::move(configuration));
  logger.write("A\tB\nC");
  logger.write("D\r\nE");
  logger.flush();
  const auto lines = readLines(plaintextLog());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "2026-05-09T06:13:20.000Z pid=7 ver=1.2_beta build=unknown seq=1 A B C\n");
  EXPECT_EQ(messageOf(lines[2]), "D  E");
}

// A clock whose every reading of the wall time is one second after the one before.
class SteppingClock final : public lumaro::Clock {
 public:
  lumaro::Date now() const override { return startDate.addingSeconds(readings_++); }
  lumaro::MonotonicTime uptime() const override { return {}; }

 private:
  mutable std::atomic<int> readings_{0};
};

// The sweep of the log folder reads the clock first (0 s), then the start-up's line (1 s), then
// one reading per message, in order.
TEST_F(AppLoggerTests, repeatFoldingWritesExactRecordsAndSequenceNumbers) {
  const SteppingClock clock;
  auto configuration = this->configuration(false);
  configuration.clock = clock;
  AppLogger logger(std::move(configuration));
  for (int i = 0; i < 3; ++i) {
    logger.write("HID FILTER usage=0x0C");
  }
  logger.write("APP READY");
  logger.flush();
  EXPECT_EQ(
      readLines(plaintextLog()),
      (Lines{
          "2026-05-09T06:13:21.000Z pid=4242 ver=1.4.0 build=140 seq=0 LOGGING "
          "mode=plaintext reason=encryption_public_key_missing\n",
          "2026-05-09T06:13:22.000Z pid=4242 ver=1.4.0 build=140 seq=1 HID FILTER usage=0x0C\n",
          "2026-05-09T06:13:24.000Z pid=4242 ver=1.4.0 build=140 seq=2 LOG REPEAT repeat_count=2 "
          "first_at_ms=1778307203000 last_at_ms=1778307204000 state=HID FILTER usage=0x0C\n",
          "2026-05-09T06:13:25.000Z pid=4242 ver=1.4.0 build=140 seq=3 APP READY\n"}));
}

// A burst of lines is handed to the queue once, the drain delay after its first line, in order;
// a flush or the logger's end writes at once and leaves no drain scheduled.
TEST_F(AppLoggerTests, aBurstOfLinesIsWrittenByOneScheduledDrain) {
  auto logger = makeLogger(false);
  logger->flush();
  const std::size_t scheduledBefore = queue_.pendingCount();
  logger->write("BLE SCANNING");
  logger->write("HID PERMISSIONS ok");
  logger->write("APP READY");
  EXPECT_EQ(queue_.pendingCount(), scheduledBefore + 1);
  clock_.advance(AppLogger::drainDelay - lumaro::fromMilliseconds(1));
  queue_.runDue();
  EXPECT_EQ(plaintextMessages().size(), 1u);
  clock_.advance(lumaro::fromMilliseconds(1));
  queue_.runDue();
  const Lines messages = plaintextMessages();
  EXPECT_EQ(Lines(messages.begin() + 1, messages.end()),
            (Lines{"BLE SCANNING", "HID PERMISSIONS ok", "APP READY"}));
  // Each line keeps the time it was written at, not the later time the queue wrote it.
  EXPECT_EQ(readLines(plaintextLog()).back().substr(0, 24), "2026-05-09T06:13:20.000Z");

  logger->write("APP QUIT");
  logger.reset();
  EXPECT_EQ(plaintextMessages().back(), "APP QUIT");
  clock_.advance(AppLogger::drainDelay);
  EXPECT_EQ(queue_.runDue(), 0u);
}

TEST_F(AppLoggerTests, flushAndReleaseWriteWhatFoldingHoldsBack) {
  auto logger = makeLogger(false);
  logger->flush();
  logger->flush();  // nothing held back: nothing written
  EXPECT_EQ(plaintextMessages().size(), 1u);
  logger->write("BLE SCANNING");
  logger->write("BLE SCANNING");
  logger->write("HID PERMISSIONS ok");
  logger->write("HID PERMISSIONS ok");
  logger.reset();
  EXPECT_EQ(
      plaintextMessages(),
      (Lines{"LOGGING mode=plaintext reason=encryption_public_key_missing", "BLE SCANNING",
             "LOG REPEAT aggregation=discovery_observation repeat_count=1 "
             "first_at_ms=1778307200000 last_at_ms=1778307200000 last_observation=BLE SCANNING",
             "HID PERMISSIONS ok",
             "LOG REPEAT repeat_count=1 first_at_ms=1778307200000 last_at_ms=1778307200000 "
             "state=HID PERMISSIONS ok"}));
}

TEST_F(AppLoggerTests, publicEventsAreStoredWhenApprovedAndAlwaysLogged) {
  auto configuration = this->configuration(false);
  const fs::path storeFile = folder_ / "Diagnostics/public-events.json";
  configuration.publicEventStore =
      std::make_unique<PublicDiagnosticEventStore>(storeFile, clock_, 256, 604800);
  AppLogger logger(std::move(configuration));
  logger.write("HID FILTER usage=1");
  logger.record(unapprovedEvent());
  EXPECT_FALSE(fs::exists(storeFile));
  logger.write("HID FILTER usage=1");  // not a repeat: the event made the logger forget
  logger.record(settingsLoadFailureEvent());
  logger.flush();
  EXPECT_EQ(plaintextMessages(),
            (Lines{"LOGGING mode=plaintext reason=encryption_public_key_missing",
                   "HID FILTER usage=1", unapprovedEvent().canonicalLine(), "HID FILTER usage=1",
                   settingsLoadFailureEvent().canonicalLine()}));
  const auto stored = readLines(storeFile);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_NE(stored[0].find(settingsLoadFailureEvent().canonicalLine()), std::string::npos);
}

TEST_F(AppLoggerTests, aFailingStoreIsReportedOncePerEventAndTheLineStillWritten) {
  auto configuration = this->configuration(false);
  configuration.publicEventStore = std::make_unique<PublicDiagnosticEventStore>(
      folder_ / "store.json", clock_, 256, 604800,
      std::make_unique<lumaro::test::FailingFileWriter>(true, ENOSPC));
  AppLogger logger(std::move(configuration));
  logger.record(settingsLoadFailureEvent());
  logger.record(unapprovedEvent());
  logger.flush();
  EXPECT_EQ(reports(), (Lines{"encryption_public_key_missing",
                              "public_event_store_write_failed error_domain=NSPOSIXErrorDomain "
                              "error_code=28"}));
  EXPECT_EQ(plaintextMessages().size(), 3u);
}

TEST_F(AppLoggerTests, aDiagnosticSummaryIsWrittenLineByLineWithOneTimestamp) {
  auto logger = makeLogger(false);
  logger->write("HID FILTER usage=1");
  logger->write("HID FILTER usage=1");
  logger->writeDiagnosticSummary("first\n\nthird\n", "ONBOARDING\nDIAGNOSTICS");
  logger->write("HID FILTER usage=1");
  logger->flush();
  const auto lines = readLines(plaintextLog());
  EXPECT_EQ(
      messagesOf(lines),
      (Lines{"LOGGING mode=plaintext reason=encryption_public_key_missing", "HID FILTER usage=1",
             "LOG REPEAT repeat_count=1 first_at_ms=1778307200000 last_at_ms=1778307200000 "
             "state=HID FILTER usage=1",
             "ONBOARDING DIAGNOSTICS BEGIN", "ONBOARDING DIAGNOSTICS FIELD first",
             "ONBOARDING DIAGNOSTICS FIELD ", "ONBOARDING DIAGNOSTICS FIELD third",
             "ONBOARDING DIAGNOSTICS FIELD ", "ONBOARDING DIAGNOSTICS END", "HID FILTER usage=1"}));
  for (std::size_t i = 3; i <= 8; ++i) {
    EXPECT_EQ(sequenceOf(lines[i]), static_cast<long long>(i));
  }
}

TEST_F(AppLoggerTests, aDisabledLoggerTouchesNothing) {
  auto configuration = this->configuration(true);
  configuration.isEnabled = false;
  AppLogger logger(std::move(configuration));
  logger.write("APP START");
  logger.record(settingsLoadFailureEvent());
  logger.writeDiagnosticSummary("a", "X");
  logger.flush();
  EXPECT_FALSE(logger.isEnabled());
  EXPECT_FALSE(fs::exists(logFolder()));
  EXPECT_TRUE(reports().empty());
}

TEST_F(AppLoggerTests, linesWrittenThroughTheProcessLogReachTheInstalledLogger) {
  auto logger = makeLogger(false);
  {
    lumaro::ScopedLogSink installed(*logger);
    lumaro::writeLog("BUTTON HOLD phase=start");
  }
  lumaro::writeLog("DROPPED");
  logger->flush();
  EXPECT_EQ(plaintextMessages().back(), "BUTTON HOLD phase=start");
}

TEST_F(AppLoggerTests, theApplicationsLoggerUsesTheUserFoldersAndIsOffUnderATestRunner) {
  const auto paths = lumaro::platform::ApplicationPaths::underRoot(folder_.path());
  lumaro::platform::ProcessEnvironment process;
  process.processId = 99;
  process.arguments = {"/opt/k4t4t/Kestrune"};
  process.variables = {
      {"LUMARO_DIAGNOSTIC_PUBLIC_KEY_BASE64", lumaro::toBase64(recipient_.publicKey())}};
  const lumaro::platform::BundleInformation bundle;
  const AppLogger::HostServices services{queue_, clock_, random_, *reporter_, nullptr};
  {
    auto logger = AppLogger::makeShared(process, bundle, paths, services);
    ASSERT_TRUE(logger->isEnabled());
    logger->write("APP START");
    logger->flush();
    EXPECT_EQ(logger->logURL().parent_path(), *paths.logFolder());
    EXPECT_TRUE(LogSegmentFiles::isSegmentName(logger->logURL().filename().string()));
    const auto lines = readSegment(recipient_, logger->logURL());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" pid=99 ver=unknown build=unknown seq=0 APP START\n"),
              std::string::npos);
  }
  lumaro::test::TemporaryFolder other;
  const auto otherPaths = lumaro::platform::ApplicationPaths::underRoot(other.path());
  process.arguments.push_back("/build/KestruneTests.xctest");
  auto disabled = AppLogger::makeShared(process, bundle, otherPaths, services);
  disabled->write("APP START");
  EXPECT_FALSE(disabled->isEnabled());
  EXPECT_TRUE(namesIn(other.path()).empty());
}

// The reference reader, tools/read_log_segment.py, opens a segment that the logger wrote.
TEST_F(AppLoggerTests, theReferenceReaderOpensASegmentWrittenByTheLogger) {
  auto logger = makeLogger(true);
  logger->write("APP START");
  logger->write("BLE REJECTED name=客厅遥控器");
  logger->write("");
  logger->flush();
  const auto keyPath = folder_ / "recipient.key";
  std::ofstream(keyPath) << lumaro::toBase64(recipient_.rawRepresentation()) << "\n";
  const auto script = lumaro::test::sourceRoot() / "tools" / "read_log_segment.py";
  const auto output = folder_ / "out";
  const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + keyPath.string() +
                              "' '" + firstSegment().string() + "' >'" + output.string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(readLines(output),
            (Lines{"2026-05-09T06:13:20.000Z pid=4242 ver=1.4.0 build=140 seq=0 APP START\n",
                   "2026-05-09T06:13:20.000Z pid=4242 ver=1.4.0 build=140 seq=1 BLE REJECTED "
                   "name=客厅遥控器\n",
                   "2026-05-09T06:13:20.000Z pid=4242 ver=1.4.0 build=140 seq=2 \n"}));
}

}  // namespace
}  // namespace kestrune
