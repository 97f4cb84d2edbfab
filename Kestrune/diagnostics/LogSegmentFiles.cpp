#include "Kestrune/diagnostics/LogSegmentFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "Platform/system_log/FailureReporter.h"

namespace kestrune {

namespace fs = std::filesystem;
using lumaro::Bytes;
using lumaro::Expected;
using lumaro::Unexpected;

namespace {

constexpr std::string_view segmentPrefix = "lumarolog-";
constexpr std::string_view missingKeyReason = "encryption_public_key_missing";
// A configured key that the envelope refuses (not 32 bytes, or no key agreement with it).
constexpr std::string_view unusableKeyReason = "encryption_public_key_unusable";

std::span<const std::uint8_t> bytesView(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Unexpected<lumaro::SystemError> posixFailure(int code) {
  return Unexpected<lumaro::SystemError>(lumaro::posixError(code));
}

// Key bytes that the envelope cannot use: refused outright, or failing the key agreement.
bool refusesKey(const DiagnosticLogEnvelope::Failure& failure) {
  const auto error = failure.envelopeError();
  return !error || *error == DiagnosticLogEnvelope::Error::invalidPublicKey;
}

}  // namespace

LogSegmentFiles::LogSegmentFiles(fs::path logURL, AppLoggerMetadata metadata, Limits limits,
                                 Dependencies dependencies)
    : logURL_(std::move(logURL)),
      folder_(logURL_.parent_path()),
      plaintextLogURL_(plaintextLogURL(logURL_)),
      metadata_(std::move(metadata)),
      limits_(limits),
      files_(dependencies.files),
      clock_(dependencies.clock),
      random_(dependencies.random),
      failureReporter_(dependencies.failureReporter),
      retire_(std::move(dependencies.retire)),
      publicKey_(std::move(dependencies.publicKey)),
      activeLogURL_(logURL_),
      sessionID_(DiagnosticLogEnvelope::sessionID(random_)) {}

void LogSegmentFiles::report(const std::string& text) {
  failureReporter_.report(text);
}

fs::path LogSegmentFiles::plaintextLogURL(const fs::path& logURL) {
  if (logURL.filename().string().starts_with(segmentPrefix)) {
    return logURL.parent_path() / plaintextFileName;
  }
  fs::path plain = logURL;
  plain.replace_extension("log");
  return plain;
}

fs::path LogSegmentFiles::partURL(const fs::path& logURL, int part) {
  fs::path url = logURL;
  url.replace_extension("part-" + std::to_string(part) + ".ktlog");
  return url;
}

Expected<void, lumaro::FileError> LogSegmentFiles::lockFolder() {
  // The lock file stays open between records. One removed meanwhile (no link left) is no
  // longer the file that other processes lock: it is opened again under its name.
  for (int attempt = 0;; ++attempt) {
    if (!lockDescriptor_.isValid()) {
      auto lock = openLocked(folder_ / lockFileName, O_RDWR | O_CREAT, LOCK_EX);
      if (!lock) {
        return Unexpected<lumaro::FileError>(lock.error());
      }
      lockDescriptor_ = std::move(*lock);
    } else {
      while (::flock(lockDescriptor_.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
          const int code = errno;
          lockDescriptor_.reset();
          return Unexpected<lumaro::FileError>(
              lumaro::FileError{"flock", code, (folder_ / lockFileName).string()});
        }
      }
    }
    struct stat info {};
    if (::fstat(lockDescriptor_.get(), &info) != 0 || info.st_nlink > 0 || attempt == 1) {
      return {};
    }
    lockDescriptor_.reset();
  }
}

template <typename Work>
auto LogSegmentFiles::withExclusiveLogLock(Work&& work) -> decltype(work()) {
  using ResultType = decltype(work());
  if (auto locked = lockFolder(); !locked) {
    if constexpr (std::is_same_v<typename ResultType::error_type, SegmentError>) {
      return Unexpected<SegmentError>(SegmentError{systemError(locked.error())});
    } else {
      return Unexpected<lumaro::SystemError>(systemError(locked.error()));
    }
  }
  auto result = work();
  ::flock(lockDescriptor_.get(), LOCK_UN);
  return result;
}

void LogSegmentFiles::startUp() {
  auto folder = files_.createDirectory(folder_, 0700);
  if (folder) {
    folder = files_.setPermissions(folder_, 0700);
  }
  if (!folder) {
    report("session_file_create_failed " + logtext::errorFields(systemError(folder.error())));
    return;
  }
  lumaro::removeStaleTemporaryFiles(folder_, clock_);
  if (!publicKey_()) {
    startPlaintext(missingKeyReason, {});
    return;
  }
  auto first = withExclusiveLogLock([this]() -> Result<void> {
    removeHeaderlessSegments();
    auto created = createSegment();
    if (created) {
      applyRetention();
    }
    return created;
  });
  if (first) {
    return;
  }
  if (first.error().keyRefused) {
    startPlaintext(unusableKeyReason, logtext::errorFields(first.error().error));
    return;
  }
  report("session_file_create_failed " + logtext::errorFields(first.error().error));
}

// Enters plain-text mode for good: prepares the file, reports the reason and writes it as the
// first plain-text record of this process.
void LogSegmentFiles::startPlaintext(std::string_view reason, std::string_view fields) {
  usesPlaintextFallback_ = true;
  if (auto prepared = preparePlaintextLog(); !prepared) {
    report("session_file_create_failed " + logtext::errorFields(prepared.error()));
    return;
  }
  std::string detail(reason);
  if (!fields.empty()) {
    detail += ' ';
    detail += fields;
  }
  report(detail);
  appendPlaintextRecord("LOGGING mode=plaintext reason=" + detail, clock_.now());
  if (setAsideLink_) {
    const std::string fields =
        "name=" + logtext::stableToken(plaintextLogURL_.filename().string()) +
        " moved_to=" + logtext::stableToken(setAsideLink_->filename().string());
    report("plaintext_log_link_set_aside " + fields);
    appendPlaintextRecord("LOG LINK phase=set_aside " + fields, clock_.now());
  }
}

LogSegmentFiles::Result<void> LogSegmentFiles::createSegment() {
  const auto key = publicKey_();
  if (!key) {
    return Unexpected<SegmentError>(
        SegmentError{systemError(DiagnosticLogEnvelope::Error::invalidPublicKey)});
  }
  auto session =
      DiagnosticLogEnvelope::makeSession(*key, DiagnosticLogEnvelope::sessionID(random_), random_);
  if (!session) {
    return Unexpected<SegmentError>(
        SegmentError{systemError(session.error()), refusesKey(session.error())});
  }
  if (auto written = files_.createNewFile(activeLogURL_, session->header, 0600); !written) {
    return Unexpected<SegmentError>(SegmentError{systemError(written.error())});
  }
  if (auto permitted = files_.setPermissions(activeLogURL_, 0600); !permitted) {
    return Unexpected<SegmentError>(SegmentError{systemError(permitted.error())});
  }
  auto descriptor = openLocked(activeLogURL_, O_RDONLY, LOCK_SH | LOCK_NB);
  if (!descriptor) {
    return Unexpected<SegmentError>(SegmentError{lumaro::posixError(EIO)});
  }
  activeDescriptor_ = std::move(*descriptor);
  headerSize_ = session->header.size();
  sessionID_ = std::move(session->sessionID);
  fileKey_ = session->fileKey;
  nextSequence_ = 0;
  return {};
}

LogSegmentFiles::Result<void> LogSegmentFiles::rotateSegment() {
  fs::path previous = activeLogURL_;
  segment_ += 1;
  activeLogURL_ = partURL(logURL_, segment_);
  if (auto created = createSegment(); !created) {
    activeLogURL_ = std::move(previous);
    return created;
  }
  needsFreshSegment_ = false;
  applyRetention();
  return {};
}

LogSegmentFiles::Result<Bytes> LogSegmentFiles::sealedRecord(std::string_view message,
                                                             lumaro::Date date) {
  const std::string line = logtext::recordLine(date, metadata_, nextSequence_, message);
  auto sealed = DiagnosticLogEnvelope::sealRecord(fileKey_, sessionID_, nextSequence_,
                                                  bytesView(line), random_);
  if (!sealed) {
    return Unexpected<SegmentError>(SegmentError{systemError(sealed.error())});
  }
  return std::move(*sealed);
}

std::uint64_t LogSegmentFiles::fileSize(const fs::path& path) {
  return files_.fileSize(path).value_or(0);
}

void LogSegmentFiles::appendRecord(std::string_view message, lumaro::Date date) {
  const bool written = usesPlaintextFallback_ ? appendPlaintextRecord(message, date)
                                              : appendEncryptedRecord(message, date);
  if (!written) {
    return;
  }
  // A retention line written here may itself rotate and so make the next one; that one waits
  // for the next record rather than chaining without end when no archived segment is kept.
  if (retentionSummary_ && !appendingRetentionSummary_) {
    const std::string summary = std::exchange(retentionSummary_, std::nullopt).value();
    appendingRetentionSummary_ = true;
    appendRecord(summary, date);
    appendingRetentionSummary_ = false;
  }
  if (pendingWriteFailures_ > 0) {
    const auto lost = std::exchange(pendingWriteFailures_, 0);
    appendRecord("LOG GAP phase=recovered lost_record_count=" + std::to_string(lost), date);
  }
}

bool LogSegmentFiles::appendEncryptedRecord(std::string_view message, lumaro::Date date) {
  enum class Outcome { written, tooLarge };
  auto outcome = withExclusiveLogLock([&]() -> Result<Outcome> {
    if (needsFreshSegment_) {
      if (auto rotated = rotateSegment(); !rotated) {
        return Unexpected<SegmentError>(rotated.error());
      }
    }
    auto record = sealedRecord(message, date);
    if (!record) {
      return Unexpected<SegmentError>(record.error());
    }
    if (headerSize_ + record->size() > limits_.maximumFileSize) {
      pendingWriteFailures_ += 1;
      report("encrypted_log_record_too_large");
      return Outcome::tooLarge;
    }
    if (fileSize(activeLogURL_) + record->size() > limits_.maximumFileSize) {
      if (auto rotated = rotateSegment(); !rotated) {
        return Unexpected<SegmentError>(rotated.error());
      }
      record = sealedRecord(message, date);
      if (!record) {
        return Unexpected<SegmentError>(record.error());
      }
    }
    if (auto appended = files_.append(activeLogURL_, *record); !appended) {
      return Unexpected<SegmentError>(SegmentError{systemError(appended.error())});
    }
    nextSequence_ += 1;
    return Outcome::written;
  });
  if (!outcome) {
    pendingWriteFailures_ += 1;
    needsFreshSegment_ = fileKey_.has_value();
    report("encrypted_log_write_failed " + logtext::errorFields(outcome.error().error));
    return false;
  }
  return *outcome == Outcome::written;
}

Expected<void, lumaro::SystemError> LogSegmentFiles::preparePlaintextLog() {
  // A link is never written through (it may lead anywhere); refusing it would lose the whole
  // run's log, so it goes aside and the log gets a file of its own.
  if (auto item = files_.attributesOfItem(plaintextLogURL_); item && item->isSymbolicLink) {
    if (auto setAside = withExclusiveLogLock([this] { return setAsidePlaintextLink(); });
        !setAside) {
      return setAside;
    }
  }
  if (!files_.attributesOfItem(plaintextLogURL_)) {
    // Another process of the application starting at the same moment may have made it since.
    if (auto created = files_.createNewFile(plaintextLogURL_, {}, 0600);
        !created && created.error().code != EEXIST) {
      return posixFailure(EIO);
    }
  }
  if (auto permitted = files_.setPermissions(plaintextLogURL_, 0600); !permitted) {
    return Unexpected<lumaro::SystemError>(systemError(permitted.error()));
  }
  return {};
}

Expected<void, lumaro::SystemError> LogSegmentFiles::setAsidePlaintextLink() {
  // Another process of the application starting at the same moment may have set it aside and
  // made the file since.
  if (auto item = files_.attributesOfItem(plaintextLogURL_); !item || !item->isSymbolicLink) {
    return {};
  }
  for (int part = 1;; ++part) {
    fs::path destination = plaintextLogURL_;
    destination += ".link-" + std::to_string(part);
    auto moved = files_.moveItem(plaintextLogURL_, destination);
    if (moved) {
      setAsideLink_ = std::move(destination);
      return {};
    }
    if (moved.error().code != EEXIST || part == 100) {
      return Unexpected<lumaro::SystemError>(systemError(moved.error()));
    }
  }
}

bool LogSegmentFiles::appendPlaintextRecord(std::string_view message, lumaro::Date date) {
  std::string line = logtext::recordLine(date, metadata_, nextSequence_, message);
  auto appended = withExclusiveLogLock([&]() -> Expected<void, lumaro::SystemError> {
    // The segments' size rule: a record that would take the file past the limit starts the
    // next one (a file holding nothing yet takes it whatever its size). Records are never lost
    // to a failed rotation: they go on into the same file.
    const std::uint64_t size = fileSize(plaintextLogURL_);
    if (size > 0 && size + line.size() > limits_.maximumFileSize) {
      if (auto rotated = rotatePlaintextLog(); !rotated) {
        report("plaintext_log_rotation_failed " + logtext::errorFields(rotated.error()));
      }
    }
    // A writer killed inside a write (or a failed append) leaves a line without its end; the
    // record starts on a line of its own rather than glued to that fragment.
    if (auto last = files_.lastByte(plaintextLogURL_); last && *last != '\n') {
      line.insert(line.begin(), '\n');
    }
    if (auto written = files_.append(plaintextLogURL_, bytesView(line)); !written) {
      return Unexpected<lumaro::SystemError>(systemError(written.error()));
    }
    return {};
  });
  if (!appended) {
    report("plaintext_log_write_failed " + logtext::errorFields(appended.error()));
    return false;
  }
  nextSequence_ += 1;
  return true;
}

Expected<void, lumaro::SystemError> LogSegmentFiles::rotatePlaintextLog() {
  // Another process logging into the folder may have taken the part number already.
  for (int attempt = 0;; ++attempt) {
    segment_ += 1;
    fs::path archive = partURL(logURL_, segment_);
    archive.replace_extension("log");
    auto moved = files_.moveItem(plaintextLogURL_, archive);
    if (moved) {
      break;
    }
    if (moved.error().code != EEXIST || attempt == 100) {
      return Unexpected<lumaro::SystemError>(systemError(moved.error()));
    }
  }
  // As a new segment, the new file is there for retention to count and keep.
  if (auto created = files_.createNewFile(plaintextLogURL_, {}, 0600);
      !created && created.error().code != EEXIST) {
    return Unexpected<lumaro::SystemError>(systemError(created.error()));
  }
  applyRetention();
  return {};
}

}  // namespace kestrune
