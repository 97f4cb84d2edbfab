#include "Kestrune/voice_session/RecordingAssetStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <utility>

#include "Foundation/Bytes.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/voice_session/LocalStoreFileManager.h"
#include "Kestrune/voice_session/TranscriptArchiveStore.h"
#include "Kestrune/voice_session/TranscriptRecord.h"
#include "Platform/calendar/Calendar.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/crypto/Sha256.h"
#include "Platform/paths/ApplicationPaths.h"
#include "Platform/text/TextServices.h"
#include "Platform/text/Unicode.h"

namespace kestrune {

namespace fs = std::filesystem;
using lumaro::Expected;
using lumaro::FileError;

namespace {

constexpr mode_t kRecordingFolderMode = 0700;
constexpr mode_t kManifestMode = 0600;

template <class E>
lumaro::Unexpected<RecordingAssetStore::Error> recordingFailure(E error) {
  return lumaro::Unexpected<RecordingAssetStore::Error>(
      RecordingAssetStore::Error(std::move(error)));
}

// The path with "." and ".." resolved lexically and no trailing "/".
std::string standardizedRecordingPath(const fs::path& path) {
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') {
    text.pop_back();
  }
  return text;
}

bool isRecordingPathScalar(char32_t scalar) {
  namespace text = lumaro::platform::text;
  return text::isLetter(scalar) || text::isMark(scalar) || text::isNumber(scalar) ||
         scalar == U'.' || scalar == U'-' || scalar == U'_' || scalar == U'/';
}

}  // namespace

lumaro::SystemError logError(const RecordingAssetStore::Error& error) {
  return std::visit(
      [](const auto& value) -> lumaro::SystemError {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, RecordingAssetStoreError>) {
          return {std::string(kRecordingAssetStoreErrorDomain), static_cast<long long>(value)};
        } else {
          return systemError(value);
        }
      },
      error);
}

RecordingAssetStore::RecordingAssetStore(Options options, lumaro::WorkQueue& queue,
                                         lumaro::platform::RandomSource& random)
    : root_(std::move(options.rootDirectoryURL)),
      fileManager_(options.fileManager ? std::move(options.fileManager)
                                       : std::make_shared<LocalStoreFileManager>()),
      trashItem_(std::move(options.trashItem)),
      queue_(queue),
      random_(random) {}

RecordingAssetStore::~RecordingAssetStore() = default;

std::optional<fs::path> RecordingAssetStore::defaultRootDirectoryURL(
    const lumaro::platform::ApplicationPaths& paths) {
  const auto support = paths.supportFolder();
  if (!support) {
    return std::nullopt;
  }
  return *support / "Recordings" / "v1";
}

// MARK: Pure rules

std::optional<std::string> RecordingAssetStore::applicationKey(
    const std::optional<std::string>& applicationName,
    const std::optional<std::string>& bundleIdentifier) {
  namespace text = lumaro::platform::text;
  const std::string_view name =
      applicationName ? text::trimmingWhitespaceAndNewlines(*applicationName) : "";
  const std::string_view bundle =
      bundleIdentifier ? text::trimmingWhitespaceAndNewlines(*bundleIdentifier) : "";
  if (name.empty() && bundle.empty()) {
    return std::nullopt;
  }
  return TranscriptArchiveStore::applicationKey(bundle, name);
}

bool RecordingAssetStore::isSafePathComponent(std::string_view path) {
  if (path.empty() || path == "." || path == "..") {
    return false;
  }
  const std::u32string scalars = lumaro::platform::text::scalars(path);
  return std::all_of(scalars.begin(), scalars.end(), isRecordingPathScalar);
}

std::int64_t RecordingAssetStore::durationMilliseconds(lumaro::Date startedAt,
                                                       lumaro::Date endedAt) {
  const double milliseconds = endedAt.secondsSince(startedAt) * 1000;
  if (!(milliseconds > 0)) {
    return 0;  // negative, or not a number
  }
  if (milliseconds >= 9.2e18) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return static_cast<std::int64_t>(std::llround(milliseconds));
}

// MARK: Public operations

RecordingAssetStore::Result<RecordingAssetDraft> RecordingAssetStore::begin(
    const lumaro::Uuid& sessionID, lumaro::Date startedAt, UsageEventSource source,
    const lumaro::platform::Calendar& calendar) {
  Result<RecordingAssetDraft> result;
  queue_.sync([&] {
    if (!root_) {
      result = recordingFailure(FileError{"root", ENOENT, ""});
      return;
    }
    RecordingAssetDraft draft;
    draft.localDateKey = TranscriptRecord::makeLocalDateKey(startedAt, calendar);
    draft.directoryURL = *root_ / draft.localDateKey / sessionID.lowercaseString();
    if (auto made = createDirectory(draft.directoryURL); !made) {
      result = lumaro::Unexpected<Error>(made.error());
      return;
    }
    draft.id = lumaro::platform::randomUuid(random_);
    draft.sessionID = sessionID;
    draft.startedAt = startedAt;
    draft.timeZoneIdentifier = calendar.timeZoneIdentifier();
    draft.source = source;
    draft.temporaryMediaURL = draft.directoryURL / std::string(partialMediaName);
    result = std::move(draft);
  });
  return result;
}

RecordingAssetStore::Result<RecordingAssetManifest> RecordingAssetStore::commit(
    const RecordingAssetDraft& draft, lumaro::Date endedAt, const fs::path& mediaURL,
    const std::optional<std::string>& applicationName,
    const std::optional<std::string>& bundleIdentifier) {
  Result<RecordingAssetManifest> result;
  queue_.sync(
      [&] { result = commitOnQueue(draft, endedAt, mediaURL, applicationName, bundleIdentifier); });
  return result;
}

RecordingAssetStore::Result<void> RecordingAssetStore::discard(const RecordingAssetDraft& draft) {
  Result<void> result;
  queue_.sync([&] {
    if (isInsideRoot(draft.directoryURL) && fileManager_->fileExists(draft.directoryURL)) {
      result = moveToTrash(draft.directoryURL);
    }
  });
  return result;
}

RecordingAssetStore::Result<std::vector<RecordingAssetManifest>> RecordingAssetStore::loadAll() {
  Result<std::vector<RecordingAssetManifest>> result;
  queue_.sync([&] { result = loadAllUnlocked(); });
  return result;
}

RecordingAssetStore::Result<void> RecordingAssetStore::updateApplication(
    const lumaro::Uuid& sessionID, std::string_view applicationName,
    std::string_view bundleIdentifier) {
  Result<void> result;
  queue_.sync([&] {
    auto match = findManifest(sessionID);
    if (!match) {
      result = lumaro::Unexpected<Error>(match.error());
      return;
    }
    if (!*match) {
      return;
    }
    RecordingAssetManifest manifest = (*match)->manifest;
    manifest.applicationName = std::string(applicationName);
    manifest.bundleIdentifier = std::string(bundleIdentifier);
    manifest.applicationKey = applicationKey(manifest.applicationName, manifest.bundleIdentifier);
    result = write(manifest, (*match)->manifestURL);
  });
  return result;
}

RecordingAssetStore::Result<fs::path> RecordingAssetStore::mediaURL(
    const RecordingAssetManifest& manifest) {
  Result<fs::path> result;
  queue_.sync([&] { result = mediaURLUnlocked(manifest); });
  return result;
}

RecordingAssetStore::Result<RecordingAssetIntegrityDiagnostics>
RecordingAssetStore::integrityDiagnostics(const RecordingAssetManifest& manifest) {
  Result<RecordingAssetIntegrityDiagnostics> result;
  queue_.sync([&] {
    auto location = mediaURLUnlocked(manifest);
    if (!location) {
      result = lumaro::Unexpected<Error>(location.error());
      return;
    }
    auto size = fileSize(*location);
    if (!size) {
      result = lumaro::Unexpected<Error>(size.error());
      return;
    }
    auto digest = sha256(*location);
    if (!digest) {
      result = lumaro::Unexpected<Error>(digest.error());
      return;
    }
    result = RecordingAssetIntegrityDiagnostics{*size, *size == manifest.byteCount,
                                                *digest == manifest.sha256};
  });
  return result;
}

RecordingAssetStore::Result<void> RecordingAssetStore::deleteRecording(const lumaro::Uuid& id) {
  Result<void> result;
  queue_.sync([&] {
    auto matches = findManifestsUnlocked();
    if (!matches) {
      result = lumaro::Unexpected<Error>(matches.error());
      return;
    }
    const auto match = std::find_if(matches->begin(), matches->end(),
                                    [&](const ManifestMatch& m) { return m.manifest.id == id; });
    if (match != matches->end()) {
      result = moveToTrash(match->sessionDirectory);
    }
  });
  return result;
}

RecordingAssetStore::Result<void> RecordingAssetStore::deleteApplication(
    std::string_view applicationKey) {
  Result<void> result;
  queue_.sync([&] {
    if (!isSafePathComponent(applicationKey)) {
      result = recordingFailure(RecordingAssetStoreError::invalidAsset);
      return;
    }
    auto matches = findManifestsUnlocked();
    if (!matches) {
      result = lumaro::Unexpected<Error>(matches.error());
      return;
    }
    for (const ManifestMatch& match : *matches) {
      if (match.manifest.applicationKey != applicationKey) {
        continue;
      }
      if (auto moved = moveToTrash(match.sessionDirectory); !moved) {
        result = moved;
        return;
      }
    }
  });
  return result;
}

RecordingAssetStore::Result<void> RecordingAssetStore::deleteAll() {
  Result<void> result;
  queue_.sync([&] {
    if (root_ && fileManager_->fileExists(*root_)) {
      auto moved = trashItem_ ? trashItem_(*root_) : fileManager_->trashItem(*root_);
      if (!moved) {
        result = recordingFailure(moved.error());
      }
    }
  });
  return result;
}

// MARK: Steps on the queue

RecordingAssetStore::Result<RecordingAssetManifest> RecordingAssetStore::commitOnQueue(
    const RecordingAssetDraft& draft, lumaro::Date endedAt, const fs::path& mediaURL,
    const std::optional<std::string>& applicationName,
    const std::optional<std::string>& bundleIdentifier) {
  if (!root_ ||
      standardizedRecordingPath(mediaURL) != standardizedRecordingPath(draft.temporaryMediaURL)) {
    return recordingFailure(RecordingAssetStoreError::invalidAsset);
  }
  if (!fileManager_->fileExists(mediaURL) || isSymbolicLink(mediaURL)) {
    return recordingFailure(RecordingAssetStoreError::invalidAsset);
  }
  const fs::path finalURL = draft.directoryURL / std::string(mediaName);
  if (fileManager_->fileExists(finalURL) || isSymbolicLink(finalURL)) {
    return recordingFailure(RecordingAssetStoreError::invalidAsset);
  }
  if (auto renamed = fileManager_->moveItem(mediaURL, finalURL); !renamed) {
    return recordingFailure(renamed.error());
  }

  // From here on a failure leaves no half-made recording behind: the session goes to the trash.
  auto abandon = [&](Error error) -> Result<RecordingAssetManifest> {
    (void)moveToTrash(draft.directoryURL);
    return lumaro::Unexpected<Error>(std::move(error));
  };
  auto size = fileSize(finalURL);
  if (!size) {
    return abandon(size.error());
  }
  auto digest = sha256(finalURL);
  if (!digest) {
    return abandon(digest.error());
  }
  RecordingAssetManifest manifest;
  manifest.id = draft.id;
  manifest.sessionID = draft.sessionID;
  manifest.startedAt = draft.startedAt;
  manifest.endedAt = endedAt;
  manifest.localDateKey = draft.localDateKey;
  manifest.timeZoneIdentifier = draft.timeZoneIdentifier;
  manifest.source = draft.source;
  manifest.applicationKey = applicationKey(applicationName, bundleIdentifier);
  manifest.applicationName = applicationName;
  manifest.bundleIdentifier = bundleIdentifier;
  const std::string finalPath = standardizedRecordingPath(finalURL);
  const std::string rootPrefix = standardizedRecordingPath(*root_) + "/";
  manifest.relativeMediaPath =
      finalPath.starts_with(rootPrefix) ? finalPath.substr(rootPrefix.size()) : finalPath;
  manifest.durationMilliseconds = durationMilliseconds(draft.startedAt, endedAt);
  manifest.byteCount = *size;
  manifest.sha256 = std::move(*digest);
  if (auto written = write(manifest, draft.directoryURL / std::string(manifestName)); !written) {
    return abandon(written.error());
  }
  return manifest;
}

RecordingAssetStore::Result<std::vector<RecordingAssetManifest>>
RecordingAssetStore::loadAllUnlocked() {
  std::vector<RecordingAssetManifest> manifests;
  auto days = dayFolders();
  if (!days) {
    return lumaro::Unexpected<Error>(days.error());
  }
  for (const fs::path& day : *days) {
    auto sessions = fileManager_->contentsOfDirectory(day);
    if (!sessions) {
      return recordingFailure(sessions.error());
    }
    const std::string dayName = day.filename().string();
    for (const LocalStoreEntry& session : *sessions) {
      if (session.name.starts_with(".") || session.isSymbolicLink || !session.isDirectory) {
        continue;
      }
      auto manifest = readManifest(day / session.name / std::string(manifestName));
      if (manifest && manifest->schemaVersion == RecordingAssetManifest::kSchemaVersion &&
          manifest->localDateKey == dayName && isSafePathComponent(manifest->relativeMediaPath)) {
        manifests.push_back(std::move(*manifest));
      }
    }
  }
  std::stable_sort(manifests.begin(), manifests.end(),
                   [](const RecordingAssetManifest& a, const RecordingAssetManifest& b) {
                     return a.endedAt > b.endedAt;
                   });
  return manifests;
}

RecordingAssetStore::Result<std::vector<RecordingAssetStore::ManifestMatch>>
RecordingAssetStore::findManifestsUnlocked() {
  auto manifests = loadAllUnlocked();
  if (!manifests) {
    return lumaro::Unexpected<Error>(manifests.error());
  }
  std::vector<ManifestMatch> matches;
  for (RecordingAssetManifest& manifest : *manifests) {
    if (!isSafePathComponent(manifest.relativeMediaPath)) {
      continue;
    }
    const fs::path media = *root_ / manifest.relativeMediaPath;
    const fs::path sessionDirectory = media.parent_path();
    fs::path manifestURL = sessionDirectory / std::string(manifestName);
    matches.push_back({std::move(manifest), std::move(manifestURL), sessionDirectory});
  }
  return matches;
}

RecordingAssetStore::Result<std::optional<RecordingAssetStore::ManifestMatch>>
RecordingAssetStore::findManifest(const lumaro::Uuid& sessionID) {
  std::optional<ManifestMatch> best;
  auto days = dayFolders();
  if (!days) {
    return lumaro::Unexpected<Error>(days.error());
  }
  for (const fs::path& day : *days) {
    const fs::path sessionDirectory = day / sessionID.lowercaseString();
    const fs::path manifestURL = sessionDirectory / std::string(manifestName);
    if (isSymbolicLink(sessionDirectory) || !fileManager_->isDirectory(sessionDirectory)) {
      continue;
    }
    auto manifest = readManifest(manifestURL);
    if (!manifest || manifest->schemaVersion != RecordingAssetManifest::kSchemaVersion ||
        manifest->sessionID != sessionID || manifest->localDateKey != day.filename().string() ||
        !isSafePathComponent(manifest->relativeMediaPath)) {
      continue;
    }
    const fs::path media = *root_ / manifest->relativeMediaPath;
    if (standardizedRecordingPath(media.parent_path()) !=
        standardizedRecordingPath(sessionDirectory)) {
      continue;
    }
    if (!best || manifest->endedAt > best->manifest.endedAt) {
      best = ManifestMatch{std::move(*manifest), manifestURL, sessionDirectory};
    }
  }
  return best;
}

RecordingAssetStore::Result<std::vector<fs::path>> RecordingAssetStore::dayFolders() {
  std::vector<fs::path> days;
  if (!root_ || !fileManager_->fileExists(*root_)) {
    return days;
  }
  auto entries = fileManager_->contentsOfDirectory(*root_);
  if (!entries) {
    return recordingFailure(entries.error());
  }
  for (const LocalStoreEntry& entry : *entries) {
    if (entry.name.starts_with(".") || entry.isSymbolicLink || !entry.isDirectory ||
        !TranscriptRecord::isValidLocalDateKey(entry.name)) {
      continue;
    }
    days.push_back(*root_ / entry.name);
  }
  return days;
}

RecordingAssetStore::Result<fs::path> RecordingAssetStore::mediaURLUnlocked(
    const RecordingAssetManifest& manifest) {
  if (!isSafePathComponent(manifest.relativeMediaPath)) {
    return recordingFailure(RecordingAssetStoreError::unsafePath);
  }
  if (!root_) {
    return recordingFailure(RecordingAssetStoreError::missingAsset);
  }
  const fs::path location = *root_ / manifest.relativeMediaPath;
  if (!isInsideRoot(location) || !fileManager_->fileExists(location) || isSymbolicLink(location)) {
    return recordingFailure(RecordingAssetStoreError::missingAsset);
  }
  return location;
}

// MARK: Private steps

RecordingAssetStore::Result<void> RecordingAssetStore::createDirectory(const fs::path& folder) {
  if (auto made = fileManager_->createDirectory(folder, kRecordingFolderMode); !made) {
    return recordingFailure(made.error());
  }
  const std::string root = standardizedRecordingPath(*root_);
  for (fs::path current = folder;; current = current.parent_path()) {
    const std::string path = standardizedRecordingPath(current);
    if (!path.starts_with(root) || path == root || current == current.parent_path()) {
      break;
    }
    if (auto secured = fileManager_->setPermissions(current, kRecordingFolderMode); !secured) {
      return recordingFailure(secured.error());
    }
  }
  if (auto made = fileManager_->createDirectory(*root_, kRecordingFolderMode); !made) {
    return recordingFailure(made.error());
  }
  if (auto secured = fileManager_->setPermissions(*root_, kRecordingFolderMode); !secured) {
    return recordingFailure(secured.error());
  }
  return {};
}

RecordingAssetStore::Result<void> RecordingAssetStore::write(const RecordingAssetManifest& manifest,
                                                             const fs::path& location) {
  auto encoded = lumaro::json::encodeText(manifest, RecordingAssetManifest::kFormat);
  if (!encoded) {
    return recordingFailure(encoded.error());
  }
  const lumaro::Bytes bytes = lumaro::bytesOf(*encoded);
  if (auto written = fileManager_->writeFileAtomically(location, bytes, kManifestMode); !written) {
    return recordingFailure(written.error());
  }
  if (auto secured = fileManager_->setPermissions(location, kManifestMode); !secured) {
    return recordingFailure(secured.error());
  }
  return {};
}

RecordingAssetStore::Result<std::int64_t> RecordingAssetStore::fileSize(const fs::path& path) {
  auto attributes = fileManager_->attributesOfItem(path);
  if (!attributes) {
    return recordingFailure(attributes.error());
  }
  if (attributes->size < 0) {
    return recordingFailure(RecordingAssetStoreError::invalidAsset);
  }
  return attributes->size;
}

RecordingAssetStore::Result<std::string> RecordingAssetStore::sha256(const fs::path& path) {
  auto file = fileManager_->openForReading(path);
  if (!file) {
    return recordingFailure(file.error());
  }
  lumaro::platform::Sha256 digest;
  while (true) {
    auto chunk = fileManager_->readChunk(file->get(), digestChunkSize, path);
    if (!chunk) {
      return recordingFailure(chunk.error());
    }
    if (chunk->empty()) {
      break;
    }
    digest.update(*chunk);
  }
  const auto bytes = digest.finalize();
  return lumaro::toHex(bytes);
}

bool RecordingAssetStore::isSymbolicLink(const fs::path& path) {
  auto attributes = fileManager_->attributesOfItem(path);
  return attributes && attributes->isSymbolicLink;
}

std::optional<RecordingAssetManifest> RecordingAssetStore::readManifest(const fs::path& location) {
  if (isSymbolicLink(location)) {
    return std::nullopt;
  }
  auto bytes = fileManager_->contentsOfFile(location);
  if (!bytes) {
    return std::nullopt;
  }
  auto manifest = lumaro::json::decodeText<RecordingAssetManifest>(lumaro::stringOf(*bytes));
  if (!manifest) {
    return std::nullopt;
  }
  return std::move(*manifest);
}

bool RecordingAssetStore::isInsideRoot(const fs::path& path) const {
  return root_ &&
         standardizedRecordingPath(path).starts_with(standardizedRecordingPath(*root_) + "/");
}

RecordingAssetStore::Result<void> RecordingAssetStore::moveToTrash(const fs::path& path) {
  // A session folder outside the root is never moved, whatever a manifest says.
  if (!isInsideRoot(path)) {
    return {};
  }
  auto moved = trashItem_ ? trashItem_(path) : fileManager_->trashItem(path);
  if (!moved) {
    return recordingFailure(moved.error());
  }
  return {};
}

}  // namespace kestrune
