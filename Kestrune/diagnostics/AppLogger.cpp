#include "Kestrune/diagnostics/AppLogger.h"

#include <algorithm>
#include <cerrno>

#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/diagnostics/DiagnosticInputs.h"
#include "Kestrune/diagnostics/DiagnosticLogPublicKeyConfiguration.h"
#include "Kestrune/diagnostics/LogRepeatFolding.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/paths/ApplicationPaths.h"
#include "Platform/system_log/FailureReporter.h"
#include "Platform/trash/Trash.h"

namespace kestrune {

namespace fs = std::filesystem;
using lumaro::Expected;
using lumaro::Unexpected;

namespace {

std::string tokenOrUnknown(const std::string& text) {
  std::string token = logtext::stableToken(text);
  return token.empty() ? "unknown" : token;
}

// Moves a retired segment into the trash; fails as a missing folder would without one.
AppLogger::RetirementHandler trashRetirement(const lumaro::platform::Trash* trash) {
  return [trash](const fs::path& segment) -> Expected<void, lumaro::SystemError> {
    if (!trash) {
      return Unexpected<lumaro::SystemError>(lumaro::posixError(ENOENT));
    }
    if (auto moved = trash->trashItem(segment); !moved) {
      return Unexpected<lumaro::SystemError>(systemError(moved.error()));
    }
    return {};
  };
}

LogSegmentFiles::Limits correctedLimits(const AppLogger::Configuration& configuration) {
  LogSegmentFiles::Limits limits;
  limits.maximumFileSize = std::max<std::uint64_t>(configuration.maximumFileSize, 1);
  limits.maximumFileCount = std::max(configuration.archiveCount + 1, 1);
  limits.maximumDirectorySize =
      std::max(configuration.maximumDirectorySize, limits.maximumFileSize);
  limits.retentionInterval = std::max(configuration.retentionInterval, 1.0);
  return limits;
}

}  // namespace

AppLogger::Configuration::Configuration(lumaro::WorkQueue& queue, const lumaro::Clock& clock,
                                        lumaro::platform::RandomSource& random,
                                        lumaro::platform::FailureReporter& failureReporter,
                                        RetirementHandler retirementHandler)
    : queue(queue),
      clock(clock),
      random(random),
      failureReporter(failureReporter),
      retirementHandler(std::move(retirementHandler)) {}

AppLogger::AppLogger(Configuration configuration)
    : logURL_(configuration.logURL),
      isEnabled_(configuration.isEnabled),
      clock_(configuration.clock),
      failureReporter_(configuration.failureReporter),
      fileManager_(configuration.fileManager ? std::move(configuration.fileManager)
                                             : std::make_shared<LogFileManager>()),
      publicEventStore_(std::move(configuration.publicEventStore)) {
  Metadata metadata = configuration.metadata;
  metadata.version = tokenOrUnknown(metadata.version);
  metadata.build = tokenOrUnknown(metadata.build);
  files_ = std::make_unique<LogSegmentFiles>(
      logURL_, std::move(metadata), correctedLimits(configuration),
      LogSegmentFiles::Dependencies{*fileManager_, clock_, configuration.random.get(),
                                    failureReporter_, std::move(configuration.retirementHandler),
                                    std::move(configuration.publicKeyDataProvider)});
  folding_ = std::make_unique<LogRepeatFolding>(
      [files = files_.get()](const std::string& line, lumaro::Date date) {
        files->appendRecord(line, date);
      });
  if (!isEnabled_) {
    return;
  }
  files_->startUp();
  setAsideLogLink_ = files_->setAsideLink();
  queue_ = &configuration.queue.get();
}

AppLogger::~AppLogger() {
  if (!queue_) {
    return;
  }
  queue_->sync([this] {
    drain();
    flushOnQueue();
    files_->closeActiveSegment();
  });
}

void AppLogger::write(std::string message) {
  if (!isEnabled_) {
    return;
  }
  enqueue(Work{{}, std::move(message), nullptr, nullptr});
}

void AppLogger::record(const PublicDiagnosticEvent& event) {
  if (!isEnabled_) {
    return;
  }
  enqueue(Work{{}, {}, std::make_unique<PublicDiagnosticEvent>(event), nullptr});
}

void AppLogger::writeDiagnosticSummary(std::string_view summary, std::string_view event) {
  if (!isEnabled_) {
    return;
  }
  auto pieces = std::make_unique<Summary>(
      Summary{logtext::singleLine(event), logtext::summaryPieces(summary)});
  enqueue(Work{{}, {}, nullptr, std::move(pieces)});
}

void AppLogger::flush() {
  if (!isEnabled_) {
    return;
  }
  queue_->sync([this] {
    drain();
    flushOnQueue();
  });
}

// The caller's whole cost: one short lock with a clock read and, when no drain is scheduled yet,
// one delayed post, the only one in a burst that wakes the queue's thread.
void AppLogger::enqueue(Work work) {
  std::lock_guard lock(pendingMutex_);
  // Dated under the lock, so that the dates follow the order the calls are written in.
  work.date = clock_.now();
  pending_.push_back(std::move(work));
  if (!std::exchange(drainScheduled_, true)) {
    scheduledDrain_ = queue_->postAfter(drainDelay, [this] { drain(); });
  }
}

void AppLogger::drain() {
  while (true) {
    {
      std::lock_guard lock(pendingMutex_);
      if (pending_.empty()) {
        drainScheduled_ = false;
        scheduledDrain_.cancel();
        return;
      }
      std::swap(pending_, processing_);
    }
    for (Work& work : processing_) {
      perform(work);
    }
    processing_.clear();
  }
}

void AppLogger::perform(Work& work) {
  if (work.event) {
    recordOnQueue(*work.event, work.date);
  } else if (work.summary) {
    summaryOnQueue(*work.summary, work.date);
  } else {
    folding_->write(logtext::singleLine(work.message), work.date);
  }
}

void AppLogger::recordOnQueue(const PublicDiagnosticEvent& event, lumaro::Date date) {
  folding_->flushObservationRepeats(date);
  folding_->flushRepeats();
  folding_->forgetLastMessage();
  if (publicEventStore_ && event.isApprovedForStorage()) {
    if (auto stored = publicEventStore_->append(event); !stored) {
      failureReporter_.report("public_event_store_write_failed " +
                              logtext::errorFields(systemError(stored.error())));
    }
  }
  files_->appendRecord(logtext::singleLine(event.canonicalLine()), date);
}

void AppLogger::summaryOnQueue(const Summary& summary, lumaro::Date date) {
  folding_->flushRepeats();
  folding_->forgetLastMessage();
  folding_->flushObservationRepeats(date);
  files_->appendRecord(summary.event + " BEGIN", date);
  for (const auto& piece : summary.pieces) {
    files_->appendRecord(summary.event + " FIELD " + piece, date);
  }
  files_->appendRecord(summary.event + " END", date);
}

void AppLogger::flushOnQueue() {
  const lumaro::Date date = clock_.now();
  folding_->flushObservationRepeats(date);
  folding_->flushRepeats();
}

std::string AppLogger::errorFields(std::string_view domain, long long code,
                                   std::string_view fieldPrefix) {
  return logtext::errorFields(domain, code, fieldPrefix);
}

bool AppLogger::shouldEnableSharedLogging(
    const std::vector<std::string>& arguments,
    const lumaro::platform::EnvironmentVariables& environment) {
  for (const auto& argument : arguments) {
    if (argument.find(".xctest") != std::string::npos) {
      return false;
    }
  }
  for (std::string_view variable :
       {"XCTestConfigurationFilePath", "XCTestBundlePath", "XCTestSessionIdentifier"}) {
    if (environment.contains(variable)) {
      return false;
    }
  }
  return true;
}

AppLogger::Metadata AppLogger::currentMetadata(
    const lumaro::platform::BundleInformation& bundle,
    const lumaro::platform::ProcessEnvironment& process) {
  return Metadata{static_cast<std::int32_t>(process.processId),
                  bundle.shortVersion().value_or("unknown"), bundle.build().value_or("unknown")};
}

std::unique_ptr<AppLogger> AppLogger::makeShared(
    const lumaro::platform::ProcessEnvironment& process,
    const lumaro::platform::BundleInformation& bundle,
    const lumaro::platform::ApplicationPaths& paths, const HostServices& services) {
  std::string token = lumaro::platform::randomUuid(services.random).uuidString();
  std::erase(token, '-');
  token.resize(8);
  const std::string name =
      "lumarolog-" + logtext::dayIdentifier(services.clock.now()) + "-session-" + token + ".ktlog";

  Configuration configuration(services.queue, services.clock, services.random,
                              services.failureReporter, trashRetirement(services.trash));
  configuration.isEnabled = shouldEnableSharedLogging(process.arguments, process.variables);
  const auto folder = paths.logFolder();
  configuration.logURL = folder.value_or(fs::path()) / name;
  if (configuration.isEnabled && !folder) {
    // Without a home there is no log folder: nothing can be written, so nothing is tried.
    services.failureReporter.report("session_file_create_failed " +
                                    logtext::errorFields(lumaro::posixError(ENOENT)));
    configuration.isEnabled = false;
  }
  configuration.metadata = currentMetadata(bundle, process);
  if (configuration.isEnabled && paths.applicationSupport) {
    configuration.publicEventStore = std::make_unique<PublicDiagnosticEventStore>(
        PublicDiagnosticEventStore::fileURL(*paths.applicationSupport), services.clock);
  }
  configuration.publicKeyDataProvider = [environment = process.variables,
                                         lookup = bundleTextLookupOf(bundle)] {
    return DiagnosticLogPublicKeyConfiguration::current(environment, lookup);
  };
  return std::make_unique<AppLogger>(std::move(configuration));
}

}  // namespace kestrune
