#pragma once

// The transcript archive on disk: one JSON day file per application and local calendar day, in
// a folder named by the application's key under the archive's root. It appends records, reads
// them all back and deletes one record, one application or everything by moving files and
// folders to the user's trash. It keeps nothing in memory: every operation works on the files.
// Any thread may call it, except from its own queue: every public operation runs whole on the
// store's work queue (the composition root's "Kestrune.transcriptArchive") while the caller
// waits. The static naming rules are pure and shared with the recording store.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Foundation/Expected.h"
#include "Foundation/Log.h"
#include "Foundation/SystemError.h"
#include "Foundation/Uuid.h"
#include "Foundation/files/Files.h"
#include "Foundation/json/JsonText.h"
#include "Kestrune/voice_session/TranscriptRecord.h"

namespace lumaro {
class WorkQueue;
}
namespace lumaro::platform {
struct ApplicationPaths;
}

namespace kestrune {

class LocalStoreFileManager;

class TranscriptArchiveStore final {
 public:
  // The archive's own failures, a file operation's, or a day file that cannot be read or
  // written as JSON.
  using Error = std::variant<TranscriptArchiveStoreError, lumaro::FileError,
                             lumaro::json::DecodeError, lumaro::json::EncodeError>;
  template <class T>
  using Result = lumaro::Expected<T, Error>;
  // Moves the item at a location to the trash, or fails.
  using TrashItem =
      std::function<lumaro::Expected<void, lumaro::FileError>(const std::filesystem::path&)>;

  // The label of the work queue the composition root makes for the store.
  static constexpr std::string_view queueLabel = "Kestrune.transcriptArchive";

  struct Options {
    // Nothing when the user has no Application Support folder: the archive is then empty and
    // appends fail.
    std::optional<std::filesystem::path> rootDirectoryURL;
    // Nothing: the real calls, with no trash to move items into.
    std::shared_ptr<LocalStoreFileManager> fileManager;
    // Nothing: the file manager's own move to the trash.
    TrashItem trashItem;
  };

  // `queue` runs every operation, one at a time, and outlives the store; the store's diagnostic
  // lines go to lumaro::writeLog on that queue. Touches no file.
  TranscriptArchiveStore(Options options, lumaro::WorkQueue& queue);
  ~TranscriptArchiveStore();
  TranscriptArchiveStore(const TranscriptArchiveStore&) = delete;
  TranscriptArchiveStore& operator=(const TranscriptArchiveStore&) = delete;

  // "Transcripts/v1" in the application's support folder; nothing without one.
  static std::optional<std::filesystem::path> defaultRootDirectoryURL(
      const lumaro::platform::ApplicationPaths& paths);

  const std::optional<std::filesystem::path>& rootDirectoryURL() const { return root_; }

  // Adds the record to its application's day file, which stays ascending by endedAt (equal
  // times in the order added). A record that is not schema 1, has no text, an unsafe key or an
  // invalid day fails with invalidRecord before any file is touched; an existing day file that
  // cannot be read fails with that error, one of another version, key or day with
  // unsupportedFormat; a record whose id the file already holds succeeds without a write. A
  // failure is logged with its reason ("TRANSCRIPT ARCHIVE append_failed reason=...").
  Result<void> append(const TranscriptRecord& record);
  // Every valid record of the archive, the latest endedAt first. Files and records that do not
  // belong are skipped (and logged); only a folder that cannot be listed fails the call.
  Result<std::vector<TranscriptRecord>> loadAll();
  // Removes the record from the first day file that holds it: the old file goes to the trash,
  // then the other records are written in its place. Searches folders of any name.
  Result<void> deleteRecord(const lumaro::Uuid& id);
  // Moves the application's folder to the trash; an unsafe key fails with invalidRecord.
  Result<void> deleteApplication(std::string_view applicationKey);
  // Moves the whole root folder to the trash; the next append makes it again.
  Result<void> deleteAll();

  // The folder name of an application: the bundle identifier when it is not empty, else the
  // name, with every scalar other than a letter, mark or digit (of any script) or "-", "." and
  // "_" made "_", "_" trimmed from both ends, "unknown" when nothing is left, else cut to 80
  // user-perceived characters, and further at a character's end so that the whole key holds at
  // most 255 bytes (a file name); then "-" and the stable hash of the unmapped text in upper-case
  // hexadecimal without leading zeros. Always passes isSafePathComponent.
  static std::string applicationKey(std::string_view bundleIdentifier,
                                    std::string_view applicationName);

  // 64-bit FNV-1a over the text's UTF-8 bytes; the empty text hashes to the offset basis.
  static std::uint64_t stableHash(std::string_view text);

  // Not empty, neither "." nor "..", and every scalar a letter, mark or digit (categories L, M,
  // N) or one of "-", "." and "_".
  static bool isSafePathComponent(std::string_view name);

 private:
  Result<void> appendOnQueue(const TranscriptRecord& record);
  Result<std::vector<TranscriptRecord>> loadAllOnQueue();
  Result<void> deleteRecordOnQueue(const lumaro::Uuid& id);
  Result<void> write(const TranscriptDayFile& file, const std::filesystem::path& location);
  Result<std::vector<std::filesystem::path>> allDayFileURLs();
  Result<TranscriptDayFile> readDayFile(const std::filesystem::path& location);
  Result<void> moveToTrash(const std::filesystem::path& path);

  const std::optional<std::filesystem::path> root_;
  const std::shared_ptr<LocalStoreFileManager> fileManager_;
  const TrashItem trashItem_;
  lumaro::WorkQueue& queue_;
};

// How a log line carries a failure of the archive: its own errors in the domain
// "Kestrune.TranscriptArchiveStoreError" with the case's position as code, file errors as
// POSIX errors, coding errors as the coder's.
lumaro::SystemError logError(const TranscriptArchiveStore::Error& error);

}  // namespace kestrune
