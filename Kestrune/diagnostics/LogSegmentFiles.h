#pragma once

// Everything the diagnostic logger does on disk. With a public key, records go into encrypted
// session segments ("lumarolog-<day>-session-<token>.ktlog", then ".part-<n>.ktlog" files when a
// segment is full or a write failed), each with its own envelope session; old segments are
// retired by age, byte budget and count, never while a live process writes them. Without a key
// the same record lines go to the plain-text "runtime.log", which by the same size limit is
// moved aside into the archive "<first segment's name without .ktlog>.part-<n>.log" and then
// retired with the segments, by the same rules; "runtime.log" is then the active file that
// always stays. A symbolic link found at start-up where "runtime.log" goes is never written
// through: it is moved aside to "runtime.log.link-<n>", its target untouched, and a file of the
// logger's own takes its place. A lock file serialises the file
// work of every process logging into the folder; lost records are counted and announced once
// writing works again. A process killed at any moment leaves every file readable: a segment
// appears only with its whole header, a segment's cut final record is the readers' accepted
// tail, and a plain-text fragment is ended before the next record. Confined to the logger's queue
// (the start-up runs in the logger's constructor, before any work is queued).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Bytes.h"
#include "Foundation/Expected.h"
#include "Foundation/Time.h"
#include "Foundation/files/Files.h"
#include "Kestrune/diagnostics/DiagnosticLogEnvelope.h"
#include "Kestrune/diagnostics/LogFileManager.h"
#include "Kestrune/diagnostics/LogLineFormat.h"

namespace lumaro::platform {
class FailureReporter;
class RandomSource;
}  // namespace lumaro::platform

namespace kestrune {

class LogSegmentFiles final {
 public:
  static constexpr std::string_view lockFileName = ".lumaro-diagnostic-log.lock";
  static constexpr std::string_view plaintextFileName = "runtime.log";

  struct Limits {
    std::uint64_t maximumFileSize = 10'000'000;
    int maximumFileCount = 16;
    std::uint64_t maximumDirectorySize = 33'554'432;
    double retentionInterval = 604800;
  };

  // Retires one old segment (moves it to the trash); may fail.
  using RetirementHandler =
      std::function<lumaro::Expected<void, lumaro::SystemError>(const std::filesystem::path&)>;
  // The public key bytes, asked afresh for every new segment; nothing when none is configured.
  using PublicKeyProvider = std::function<std::optional<lumaro::Bytes>()>;

  // The files, clock and random source outlive the object; the random source is used on the
  // logger's queue.
  struct Dependencies {
    LogFileManager& files;
    const lumaro::Clock& clock;
    lumaro::platform::RandomSource& random;  // session identifiers, keys and nonces
    lumaro::platform::FailureReporter& failureReporter;
    RetirementHandler retire;
    PublicKeyProvider publicKey;
  };

  // `logURL` names the first segment; its folder is the log folder.
  LogSegmentFiles(std::filesystem::path logURL, AppLoggerMetadata metadata, Limits limits,
                  Dependencies dependencies);
  LogSegmentFiles(const LogSegmentFiles&) = delete;
  LogSegmentFiles& operator=(const LogSegmentFiles&) = delete;

  // "runtime.log" beside a "lumarolog-" segment, else the segment's path with extension "log".
  static std::filesystem::path plaintextLogURL(const std::filesystem::path& logURL);
  // The segment's path with ".part-<n>.ktlog" in place of ".ktlog".
  static std::filesystem::path partURL(const std::filesystem::path& logURL, int part);
  // Whether a file name is one that retention treats as a segment.
  static bool isSegmentName(std::string_view name);
  // Whether a file name is one of a plain-text archive: a segment's name ending in ".log".
  static bool isPlaintextArchiveName(std::string_view name);

  // Makes the folder (0700) and the first segment with a retention pass, or prepares the
  // plain-text file when no usable key is configured. Reports problems; never fails.
  void startUp();
  // Appends one record (in plain text when in that mode); reports problems; never fails.
  void appendRecord(std::string_view message, lumaro::Date date);
  // Gives up the shared lock on the active segment.
  void closeActiveSegment() { activeDescriptor_.reset(); }

  const std::filesystem::path& logURL() const { return logURL_; }
  const std::filesystem::path& activeLogURL() const { return activeLogURL_; }
  bool usesPlaintextFallback() const { return usesPlaintextFallback_; }
  // Where start-up moved a symbolic link that stood in place of the plain-text file; none when
  // it found none. Written by startUp() only.
  const std::optional<std::filesystem::path>& setAsideLink() const { return setAsideLink_; }

 private:
  struct SegmentError {
    lumaro::SystemError error;
    bool keyRefused = false;  // the envelope refused the configured key bytes
  };
  template <typename T>
  using Result = lumaro::Expected<T, SegmentError>;

  // Takes the folder's exclusive lock, which serialises the file work of every process.
  lumaro::Expected<void, lumaro::FileError> lockFolder();
  template <typename Work>
  auto withExclusiveLogLock(Work&& work) -> decltype(work());
  Result<void> createSegment();
  Result<void> rotateSegment();
  Result<lumaro::Bytes> sealedRecord(std::string_view message, lumaro::Date date);
  void applyRetention();
  lumaro::Expected<void, lumaro::SystemError> retireOldSegments();
  // The files retention weighs in this mode: the segments and the plain-text archives, and in
  // plain-text mode the plain-text file, which is then the active file.
  bool isRetentionCandidate(std::string_view name) const;
  const std::filesystem::path& activeFile() const {
    return usesPlaintextFallback_ ? plaintextLogURL_ : activeLogURL_;
  }
  void removeHeaderlessSegments();
  lumaro::Expected<void, lumaro::SystemError> preparePlaintextLog();
  // Under the folder lock: moves a link standing in place of the plain-text file to the first
  // free "<name>.link-<n>" beside it; nothing when another process did so already.
  lumaro::Expected<void, lumaro::SystemError> setAsidePlaintextLink();
  // Whether the record was written.
  bool appendEncryptedRecord(std::string_view message, lumaro::Date date);
  bool appendPlaintextRecord(std::string_view message, lumaro::Date date);
  // Moves the full plain-text file aside as the next archive, then runs retention.
  lumaro::Expected<void, lumaro::SystemError> rotatePlaintextLog();
  void startPlaintext(std::string_view reason, std::string_view fields);
  std::uint64_t fileSize(const std::filesystem::path& path);
  void report(const std::string& text);

  const std::filesystem::path logURL_;
  const std::filesystem::path folder_;
  const std::filesystem::path plaintextLogURL_;
  const AppLoggerMetadata metadata_;
  const Limits limits_;
  LogFileManager& files_;
  const lumaro::Clock& clock_;
  lumaro::platform::RandomSource& random_;
  lumaro::platform::FailureReporter& failureReporter_;
  const RetirementHandler retire_;
  const PublicKeyProvider publicKey_;

  std::filesystem::path activeLogURL_;
  lumaro::FileDescriptor activeDescriptor_;  // holds the shared lock on the active segment
  lumaro::FileDescriptor lockDescriptor_;    // the folder's lock file, opened at the first record
  int segment_ = 0;  // the last part number taken, of a segment or a plain-text archive
  std::uint64_t headerSize_ = 0;
  bool needsFreshSegment_ = false;
  lumaro::Bytes sessionID_;
  std::optional<DiagnosticLogEnvelope::FileKey> fileKey_;
  std::uint64_t nextSequence_ = 0;
  std::uint64_t pendingWriteFailures_ = 0;
  std::optional<std::string> retentionSummary_;
  bool appendingRetentionSummary_ = false;
  bool usesPlaintextFallback_ = false;
  std::optional<std::filesystem::path> setAsideLink_;
};

}  // namespace kestrune
