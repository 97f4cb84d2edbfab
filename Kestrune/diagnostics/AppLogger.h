#pragma once

// The one diagnostic logger of the application. Components hand it one-line messages (an upper-case
// area and event word, then key=value fields), public diagnostic events and, rarely, a multi-line
// summary. Callers never wait: each call is queued for the logger's work queue (the composition
// root's "Kestrune.logger") and returns at once; only flush() waits. The queue is handed the calls
// of a burst at once, drainDelay after the first of them, so that a burst of lines wakes the
// queue's thread once rather than once a line; each call keeps the time it was made at. On the
// queue every message is made single-line, folded (LogRepeatFolding) and appended as one record to
// the current log segment, encrypted for the configured public key or in plain text without one
// (LogSegmentFiles). Problems of the logger itself go to the failure reporter, never to a caller.
//
// It is the process's log sink: the composition root installs it for lumaro::writeLog(), so
// every line written there reaches it. Any thread may call every operation except flush() on
// the logger's own queue. A disabled logger does nothing and touches no file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Log.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/diagnostics/DiagnosticSummarySink.h"
#include "Kestrune/diagnostics/LogFileManager.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/diagnostics/LogSegmentFiles.h"
#include "Kestrune/diagnostics/PublicDiagnosticEvent.h"
#include "Kestrune/diagnostics/PublicDiagnosticEventStore.h"
#include "Platform/environment/ProcessEnvironment.h"

namespace lumaro {
class WorkQueue;
}
namespace lumaro::platform {
class BundleInformation;
class FailureReporter;
class RandomSource;
class Trash;
struct ApplicationPaths;
}  // namespace lumaro::platform

namespace kestrune {

class LogRepeatFolding;

class AppLogger final : public lumaro::LogSink,
                        public PublicDiagnosticEventSink,
                        public DiagnosticSummarySink {
 public:
  using Metadata = AppLoggerMetadata;
  using RetirementHandler = LogSegmentFiles::RetirementHandler;
  using PublicKeyProvider = LogSegmentFiles::PublicKeyProvider;

  static constexpr std::string_view queueLabel = "Kestrune.logger";
  // How long queued calls may wait for the queue: the first call of a burst schedules its
  // writing this long ahead, and the calls made meanwhile are written with it. flush() and the
  // destructor write everything queued at once.
  static constexpr lumaro::Duration drainDelay = std::chrono::milliseconds(5);

  // What the logger is made with. The work queue, the clock, the random source, the failure
  // reporter and the retirement handler are the composition root's to choose; the queue, the
  // clock, the random source and the reporter outlive the logger. The limits are taken as given and
  // corrected (see the constructor).
  struct Configuration {
    Configuration(lumaro::WorkQueue& queue, const lumaro::Clock& clock,
                  lumaro::platform::RandomSource& random,
                  lumaro::platform::FailureReporter& failureReporter,
                  RetirementHandler retirementHandler);

    // Runs the writing, folding and every file operation, one at a time.
    std::reference_wrapper<lumaro::WorkQueue> queue;
    std::reference_wrapper<const lumaro::Clock> clock;  // dates every record
    // Draws the segments' session identifiers, keys and nonces on the logger's queue.
    std::reference_wrapper<lumaro::platform::RandomSource> random;
    // Receives every problem of the logger.
    std::reference_wrapper<lumaro::platform::FailureReporter> failureReporter;
    RetirementHandler retirementHandler;  // retires one old segment
    std::filesystem::path logURL;         // the first segment; its folder is the log folder
    Metadata metadata;
    std::uint64_t maximumFileSize = 10'000'000;
    int archiveCount = 15;  // segments kept besides the active one
    // The logger's file-system calls; nothing = the real ones.
    std::shared_ptr<LogFileManager> fileManager;
    std::uint64_t maximumDirectorySize = 33'554'432;
    double retentionInterval = 604800;        // seconds
    PublicKeyProvider publicKeyDataProvider;  // nothing = no key
    std::unique_ptr<PublicDiagnosticEventStore> publicEventStore;
    bool isEnabled = true;
  };

  // The host's services that the application's logger uses; each outlives the logger.
  struct HostServices {
    lumaro::WorkQueue& queue;  // the logger's own ("Kestrune.logger")
    const lumaro::Clock& clock;
    lumaro::platform::RandomSource& random;  // the session token and the segments' randomness
    lumaro::platform::FailureReporter& failureReporter;
    const lumaro::platform::Trash* trash;  // the user's trash; none: retiring a segment fails
  };

  // Makes the logger. When enabled, the log folder and the first segment (with a retention
  // pass) or the plain-text fallback are set up at once, on the calling thread. Never fails;
  // problems are reported.
  explicit AppLogger(Configuration configuration);
  // Writes what was queued and what folding still holds back, then gives up the active
  // segment. Not on the logger's own queue.
  ~AppLogger() override;
  AppLogger(const AppLogger&) = delete;
  AppLogger& operator=(const AppLogger&) = delete;

  // The application's logger: a new session segment "lumarolog-<day>-session-<token>.ktlog" in
  // the user's log folder, the key from the environment or the bundle, the event store in
  // Application Support, retirement into the host's trash, failures to the host's reporter.
  // Disabled under a test runner (shouldEnableSharedLogging); disabled, with a failure report,
  // when the user has no log folder at all.
  static std::unique_ptr<AppLogger> makeShared(const lumaro::platform::ProcessEnvironment& process,
                                               const lumaro::platform::BundleInformation& bundle,
                                               const lumaro::platform::ApplicationPaths& paths,
                                               const HostServices& services);

  const std::filesystem::path& logURL() const { return logURL_; }
  bool isEnabled() const { return isEnabled_; }
  // Where the start-up moved a symbolic link that stood in place of the plain-text log file (the
  // log went to a new file, and its first lines say so); none when it found none.
  const std::optional<std::filesystem::path>& setAsideLogLink() const { return setAsideLogLink_; }

  // Queues one message; returns at once. Messages are written (or folded) in call order.
  void write(std::string message) override;
  // Queues one public event: stored when approved (and a store exists), and always written to
  // the log as its canonical line.
  void record(const PublicDiagnosticEvent& event) override;
  // Queues a multi-line summary, written as "<event> BEGIN", one "<event> FIELD <line>" per
  // line and "<event> END", all with one timestamp.
  void writeDiagnosticSummary(std::string_view summary, std::string_view event) override;
  // Writes everything queued before the call and what folding holds back, then returns. Must
  // not be called on the logger's queue.
  void flush();

  // "<p>_domain=<d> <p>_code=<code>": how log lines and failure reports carry an error.
  static std::string errorFields(std::string_view domain, long long code,
                                 std::string_view fieldPrefix);
  static std::string stableToken(std::string_view text) { return logtext::stableToken(text); }
  static std::string singleLine(std::string_view text) { return logtext::singleLine(text); }
  // False under a test runner: an argument containing ".xctest", or any of the variables
  // "XCTestConfigurationFilePath", "XCTestBundlePath", "XCTestSessionIdentifier".
  static bool shouldEnableSharedLogging(const std::vector<std::string>& arguments,
                                        const lumaro::platform::EnvironmentVariables& environment);
  // The process identity: the bundle's "CFBundleShortVersionString" and "CFBundleVersion"
  // ("unknown" when not texts) and the process id.
  static Metadata currentMetadata(const lumaro::platform::BundleInformation& bundle,
                                  const lumaro::platform::ProcessEnvironment& process);

 private:
  struct Summary {
    std::string event;
    std::vector<std::string> pieces;
  };
  // One queued call: a message, an event or a summary.
  // One call, dated when it was made: the queue writes it later.
  struct Work {
    lumaro::Date date;
    std::string message;
    std::unique_ptr<PublicDiagnosticEvent> event;
    std::unique_ptr<Summary> summary;
  };

  void enqueue(Work work);
  void drain();
  void perform(Work& work);
  void recordOnQueue(const PublicDiagnosticEvent& event, lumaro::Date date);
  void summaryOnQueue(const Summary& summary, lumaro::Date date);
  void flushOnQueue();

  const std::filesystem::path logURL_;
  const bool isEnabled_;
  const lumaro::Clock& clock_;
  lumaro::platform::FailureReporter& failureReporter_;
  const std::shared_ptr<LogFileManager> fileManager_;
  const std::unique_ptr<PublicDiagnosticEventStore> publicEventStore_;
  // Set by the constructor's start-up, then only read.
  std::optional<std::filesystem::path> setAsideLogLink_;

  // Queue state: touched only on the queue (and by the constructor before it exists).
  std::unique_ptr<LogSegmentFiles> files_;
  std::unique_ptr<LogRepeatFolding> folding_;
  std::vector<Work> processing_;

  // Calls waiting for the queue, in order; `drainScheduled_` while a drain is queued.
  std::mutex pendingMutex_;
  std::vector<Work> pending_;
  bool drainScheduled_ = false;
  // The drain scheduled for the pending calls; cancelled by whichever drain empties them, so
  // none is left behind when the logger ends.
  lumaro::WorkItem scheduledDrain_;

  // The queue's, once enabled; the destructor hands the queue its last work and waits for it.
  lumaro::WorkQueue* queue_ = nullptr;
};

}  // namespace kestrune
