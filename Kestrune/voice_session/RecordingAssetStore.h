#pragma once

// The kept voice recordings on disk: under the root one folder per day of a recording's start,
// in it one folder per voice session holding "original.m4a" and its "manifest.json". The store
// makes a recording's folder, commits the finished audio with its manifest, lists every valid
// recording, hands out the checked location of a recording's audio, measures a recording
// against its manifest, rewrites a manifest's application fields and moves recordings to the
// user's trash. It does no audio work and keeps no cache. Any thread may call it, except from
// its own queue: every public operation runs whole on the store's work queue (the composition
// root's "Kestrune.recordingAssets") while the caller waits.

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
#include "Foundation/SystemError.h"
#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Foundation/files/Files.h"
#include "Foundation/json/JsonText.h"
#include "Kestrune/voice_session/RecordingAssetManifest.h"

namespace lumaro {
class WorkQueue;
}
namespace lumaro::platform {
class Calendar;
class RandomSource;
struct ApplicationPaths;
}  // namespace lumaro::platform

namespace kestrune {

class LocalStoreFileManager;

class RecordingAssetStore final {
 public:
  // The store's own failures, or a file operation's.
  using Error =
      std::variant<RecordingAssetStoreError, lumaro::FileError, lumaro::json::EncodeError>;
  template <class T>
  using Result = lumaro::Expected<T, Error>;
  // Moves the item at a location to the trash, or fails.
  using TrashItem =
      std::function<lumaro::Expected<void, lumaro::FileError>(const std::filesystem::path&)>;

  // The label of the work queue the composition root makes for the store.
  static constexpr std::string_view queueLabel = "Kestrune.recordingAssets";
  static constexpr std::string_view partialMediaName = "recording.partial.m4a";
  static constexpr std::string_view mediaName = "original.m4a";
  static constexpr std::string_view manifestName = "manifest.json";
  // The size of the pieces in which the audio is hashed.
  static constexpr std::size_t digestChunkSize = 1'048'576;

  struct Options {
    // Nothing when the user has no Application Support folder: there are then no recordings,
    // deletes do nothing and a new recording cannot begin.
    std::optional<std::filesystem::path> rootDirectoryURL;
    // Nothing: the real calls, with no trash to move items into.
    std::shared_ptr<LocalStoreFileManager> fileManager;
    // Nothing: the file manager's own move to the trash.
    TrashItem trashItem;
  };

  // `queue` runs every operation, one at a time; `random` draws the recordings' identifiers.
  // Both outlive the store. Touches no file.
  RecordingAssetStore(Options options, lumaro::WorkQueue& queue,
                      lumaro::platform::RandomSource& random);
  ~RecordingAssetStore();
  RecordingAssetStore(const RecordingAssetStore&) = delete;
  RecordingAssetStore& operator=(const RecordingAssetStore&) = delete;

  // "Recordings/v1" in the application's support folder; nothing without one.
  static std::optional<std::filesystem::path> defaultRootDirectoryURL(
      const lumaro::platform::ApplicationPaths& paths);

  const std::optional<std::filesystem::path>& rootDirectoryURL() const { return root_; }

  // Makes the session folder "<day of startedAt>/<session id in lower case>" owner-only, every
  // folder up to the root included, and returns the draft whose partial file the caller writes.
  Result<RecordingAssetDraft> begin(const lumaro::Uuid& sessionID, lumaro::Date startedAt,
                                    UsageEventSource source,
                                    const lumaro::platform::Calendar& calendar);
  // Renames the draft's partial file to "original.m4a", measures it and writes its manifest.
  // A media location other than the draft's partial file, a missing one, a link or an existing
  // "original.m4a" fails with invalidAsset and changes nothing; a failure after the rename moves
  // the whole session folder to the trash and fails with that step's error.
  Result<RecordingAssetManifest> commit(const RecordingAssetDraft& draft, lumaro::Date endedAt,
                                        const std::filesystem::path& mediaURL,
                                        const std::optional<std::string>& applicationName,
                                        const std::optional<std::string>& bundleIdentifier);
  // Moves the draft's session folder to the trash when it lies inside the root and exists.
  Result<void> discard(const RecordingAssetDraft& draft);
  // Every valid manifest, the latest endedAt first; equal times keep their listing order.
  // Links, hidden entries and invalid manifests are skipped silently.
  Result<std::vector<RecordingAssetManifest>> loadAll();
  // Stores the application of the session's manifest (the latest, when several); nothing when
  // the session has none.
  Result<void> updateApplication(const lumaro::Uuid& sessionID, std::string_view applicationName,
                                 std::string_view bundleIdentifier);
  // The audio file of the manifest when it is a file inside the root and no link.
  Result<std::filesystem::path> mediaURL(const RecordingAssetManifest& manifest);
  Result<RecordingAssetIntegrityDiagnostics> integrityDiagnostics(
      const RecordingAssetManifest& manifest);
  // Moves the session folder of the recording with this id to the trash; nothing without one.
  Result<void> deleteRecording(const lumaro::Uuid& id);
  // Moves every recording of the application to the trash, in listing order; the first failed
  // move stops and fails the call. An unsafe key fails with invalidAsset.
  Result<void> deleteApplication(std::string_view applicationKey);
  // Moves the whole root folder to the trash.
  Result<void> deleteAll();

  // The application key of a recording: over the trimmed bundle identifier and name, nothing
  // when both are empty after trimming.
  static std::optional<std::string> applicationKey(
      const std::optional<std::string>& applicationName,
      const std::optional<std::string>& bundleIdentifier);
  // Not empty, neither "." nor "..", and every scalar a letter, mark or digit or one of ".",
  // "-", "_" and "/": the rule for whole relative paths.
  static bool isSafePathComponent(std::string_view path);
  // (endedAt − startedAt) in milliseconds, rounded half away from zero, never below 0.
  static std::int64_t durationMilliseconds(lumaro::Date startedAt, lumaro::Date endedAt);

 private:
  struct ManifestMatch {
    RecordingAssetManifest manifest;
    std::filesystem::path manifestURL;
    std::filesystem::path sessionDirectory;
  };

  Result<void> createDirectory(const std::filesystem::path& folder);
  Result<void> write(const RecordingAssetManifest& manifest, const std::filesystem::path& location);
  Result<std::int64_t> fileSize(const std::filesystem::path& path);
  Result<std::string> sha256(const std::filesystem::path& path);
  bool isSymbolicLink(const std::filesystem::path& path);
  std::optional<RecordingAssetManifest> readManifest(const std::filesystem::path& location);
  // The day folders of the root, in listing order; none when there is no root.
  Result<std::vector<std::filesystem::path>> dayFolders();
  Result<RecordingAssetManifest> commitOnQueue(const RecordingAssetDraft& draft,
                                               lumaro::Date endedAt,
                                               const std::filesystem::path& mediaURL,
                                               const std::optional<std::string>& applicationName,
                                               const std::optional<std::string>& bundleIdentifier);
  Result<std::vector<RecordingAssetManifest>> loadAllUnlocked();
  Result<std::vector<ManifestMatch>> findManifestsUnlocked();
  Result<std::optional<ManifestMatch>> findManifest(const lumaro::Uuid& sessionID);
  Result<std::filesystem::path> mediaURLUnlocked(const RecordingAssetManifest& manifest);
  // Whether the path, "." and ".." resolved, lies below the root.
  bool isInsideRoot(const std::filesystem::path& path) const;
  Result<void> moveToTrash(const std::filesystem::path& path);

  const std::optional<std::filesystem::path> root_;
  const std::shared_ptr<LocalStoreFileManager> fileManager_;
  const TrashItem trashItem_;
  lumaro::WorkQueue& queue_;
  lumaro::platform::RandomSource& random_;
};

// How a log line carries a failure of the store: its own errors in the domain
// "Kestrune.RecordingAssetStoreError" with the case's position as code, file errors as POSIX
// errors.
lumaro::SystemError logError(const RecordingAssetStore::Error& error);

}  // namespace kestrune
