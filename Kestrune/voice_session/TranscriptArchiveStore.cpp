#include "Kestrune/voice_session/TranscriptArchiveStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/voice_session/LocalStoreFileManager.h"
#include "Platform/paths/ApplicationPaths.h"
#include "Platform/text/TextServices.h"
#include "Platform/text/Unicode.h"

namespace kestrune {

namespace text = lumaro::platform::text;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kApplicationKeyNameCharacters = 80;
// The longest file name, in bytes: an application key names a folder.
constexpr std::size_t kFileNameBytes = 255;
constexpr mode_t kArchiveFolderMode = 0700;
constexpr mode_t kArchiveFileMode = 0600;
constexpr std::string_view kArchiveLogPrefix = "TRANSCRIPT ARCHIVE ";

bool isHiddenArchiveEntry(std::string_view name) {
  return !name.empty() && name.front() == '.';
}

// Whether the file name's extension is exactly "json"; the date key is the name without it.
bool isDayFileName(const std::string& name) {
  return fs::path(name).extension() == ".json";
}

template <class E>
lumaro::Unexpected<TranscriptArchiveStore::Error> archiveFailure(E error) {
  return lumaro::Unexpected<TranscriptArchiveStore::Error>(
      TranscriptArchiveStore::Error(std::move(error)));
}

bool isPathScalar(char32_t scalar) {
  return text::isLetter(scalar) || text::isMark(scalar) || text::isNumber(scalar) ||
         scalar == U'-' || scalar == U'.' || scalar == U'_';
}

// The length of the longest start of the UTF-8 text of at most `characters` characters and
// `bytes` bytes that ends at a character's end; at a scalar's end when not even the first
// character fits.
std::size_t wholeCharactersWithin(std::string_view text, std::size_t characters,
                                  std::size_t bytes) {
  std::size_t end = 0;
  std::size_t count = 0;
  for (const std::string_view character : text::characters(text)) {
    const auto next = static_cast<std::size_t>(character.data() + character.size() - text.data());
    if (count == characters || next > bytes) {
      break;
    }
    end = next;
    ++count;
  }
  if (end == 0 && !text.empty()) {
    end = std::min(bytes, text.size());
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
      --end;
    }
  }
  return end;
}

// Why an append failed, as a log field's value.
std::string failureReason(const TranscriptArchiveStore::Error& error) {
  return std::visit(
      [](const auto& value) -> std::string {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, TranscriptArchiveStoreError>) {
          return value == TranscriptArchiveStoreError::invalidRecord ? "invalid_record"
                                                                     : "unsupported_format";
        } else if constexpr (std::is_same_v<T, lumaro::FileError>) {
          return logtext::stableToken(value.operation);
        } else if constexpr (std::is_same_v<T, lumaro::json::DecodeError>) {
          return "decode";
        } else {
          return "encode";
        }
      },
      error);
}

}  // namespace

lumaro::SystemError logError(const TranscriptArchiveStore::Error& error) {
  return std::visit(
      [](const auto& value) -> lumaro::SystemError {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, TranscriptArchiveStoreError>) {
          return {std::string(kTranscriptArchiveStoreErrorDomain), static_cast<long long>(value)};
        } else {
          return systemError(value);
        }
      },
      error);
}

TranscriptArchiveStore::TranscriptArchiveStore(Options options, lumaro::WorkQueue& queue)
    : root_(std::move(options.rootDirectoryURL)),
      fileManager_(options.fileManager ? std::move(options.fileManager)
                                       : std::make_shared<LocalStoreFileManager>()),
      trashItem_(std::move(options.trashItem)),
      queue_(queue) {}

TranscriptArchiveStore::~TranscriptArchiveStore() = default;

std::optional<fs::path> TranscriptArchiveStore::defaultRootDirectoryURL(
    const lumaro::platform::ApplicationPaths& paths) {
  const auto support = paths.supportFolder();
  if (!support) {
    return std::nullopt;
  }
  return *support / "Transcripts" / "v1";
}

TranscriptArchiveStore::Result<void> TranscriptArchiveStore::append(
    const TranscriptRecord& record) {
  Result<void> result;
  queue_.sync([&] {
    result = appendOnQueue(record);
    if (!result) {
      lumaro::writeLog(std::string(kArchiveLogPrefix) +
                       "append_failed reason=" + failureReason(result.error()) +
                       " application_key=" + logtext::stableToken(record.applicationKey) +
                       " date=" + logtext::stableToken(record.localDateKey) + " " +
                       logtext::errorFields(logError(result.error())));
    }
  });
  return result;
}

TranscriptArchiveStore::Result<std::vector<TranscriptRecord>> TranscriptArchiveStore::loadAll() {
  Result<std::vector<TranscriptRecord>> result;
  queue_.sync([&] { result = loadAllOnQueue(); });
  return result;
}

TranscriptArchiveStore::Result<void> TranscriptArchiveStore::deleteRecord(const lumaro::Uuid& id) {
  Result<void> result;
  queue_.sync([&] { result = deleteRecordOnQueue(id); });
  return result;
}

TranscriptArchiveStore::Result<void> TranscriptArchiveStore::deleteApplication(
    std::string_view applicationKey) {
  Result<void> result;
  queue_.sync([&] {
    if (!isSafePathComponent(applicationKey)) {
      result = archiveFailure(TranscriptArchiveStoreError::invalidRecord);
      return;
    }
    if (!root_) {
      return;
    }
    const fs::path folder = *root_ / std::string(applicationKey);
    if (fileManager_->fileExists(folder)) {
      result = moveToTrash(folder);
    }
  });
  return result;
}

TranscriptArchiveStore::Result<void> TranscriptArchiveStore::deleteAll() {
  Result<void> result;
  queue_.sync([&] {
    if (root_ && fileManager_->fileExists(*root_)) {
      result = moveToTrash(*root_);
    }
  });
  return result;
}

TranscriptArchiveStore::Result<void> TranscriptArchiveStore::appendOnQueue(
    const TranscriptRecord& record) {
  if (record.schemaVersion != 1 || record.originalTranscript.empty() ||
      !isSafePathComponent(record.applicationKey) ||
      !TranscriptRecord::isValidLocalDateKey(record.localDateKey)) {
    return archiveFailure(TranscriptArchiveStoreError::invalidRecord);
  }
  if (!root_) {
    return archiveFailure(lumaro::FileError{"root", ENOENT, ""});
  }
  const fs::path location = *root_ / record.applicationKey / (record.localDateKey + ".json");
  TranscriptDayFile file;
  if (fileManager_->fileExists(location)) {
    auto existing = readDayFile(location);
    if (!existing) {
      return lumaro::Unexpected<Error>(existing.error());
    }
    if (existing->formatVersion != TranscriptDayFile::kFormatVersion ||
        existing->applicationKey != record.applicationKey ||
        existing->localDateKey != record.localDateKey) {
      return archiveFailure(TranscriptArchiveStoreError::unsupportedFormat);
    }
    file = std::move(*existing);
  } else {
    file.applicationKey = record.applicationKey;
    file.applicationName = record.applicationName;
    file.bundleIdentifier = record.bundleIdentifier;
    file.localDateKey = record.localDateKey;
  }
  const bool held = std::any_of(file.records.begin(), file.records.end(),
                                [&](const TranscriptRecord& kept) { return kept.id == record.id; });
  if (held) {
    return {};
  }
  file.records.push_back(record);
  std::stable_sort(
      file.records.begin(), file.records.end(),
      [](const TranscriptRecord& a, const TranscriptRecord& b) { return a.endedAt < b.endedAt; });
  return write(file, location);
}

TranscriptArchiveStore::Result<std::vector<TranscriptRecord>>
TranscriptArchiveStore::loadAllOnQueue() {
  std::vector<TranscriptRecord> records;
  if (!root_ || !fileManager_->fileExists(*root_)) {
    return records;
  }
  auto entries = fileManager_->contentsOfDirectory(*root_);
  if (!entries) {
    return archiveFailure(entries.error());
  }
  for (const LocalStoreEntry& entry : *entries) {
    if (isHiddenArchiveEntry(entry.name)) {
      continue;
    }
    const fs::path folder = *root_ / entry.name;
    // A link to a folder counts as the folder.
    if (!fileManager_->isDirectory(folder) || !isSafePathComponent(entry.name)) {
      continue;
    }
    auto files = fileManager_->contentsOfDirectory(folder);
    if (!files) {
      return archiveFailure(files.error());
    }
    for (const LocalStoreEntry& child : *files) {
      if (isHiddenArchiveEntry(child.name) || !isDayFileName(child.name)) {
        continue;
      }
      const std::string dateKey = fs::path(child.name).stem().string();
      const std::string fields = "application_key=" + entry.name + " date=" + dateKey;
      if (!TranscriptRecord::isValidLocalDateKey(dateKey)) {
        lumaro::writeLog(std::string(kArchiveLogPrefix) +
                         "read_skipped reason=invalid_date application_key=" + entry.name);
        continue;
      }
      auto file = readDayFile(folder / child.name);
      if (file && file->formatVersion != TranscriptDayFile::kFormatVersion) {
        file = archiveFailure(TranscriptArchiveStoreError::unsupportedFormat);
      }
      if (!file) {
        lumaro::writeLog(std::string(kArchiveLogPrefix) + "read_failed reason=decode " + fields +
                         " " + logtext::errorFields(logError(file.error())));
        continue;
      }
      if (file->applicationKey != entry.name) {
        lumaro::writeLog(std::string(kArchiveLogPrefix) +
                         "read_skipped reason=application_key_mismatch " + fields);
        continue;
      }
      if (file->localDateKey != dateKey) {
        lumaro::writeLog(std::string(kArchiveLogPrefix) + "read_skipped reason=date_mismatch " +
                         fields);
        continue;
      }
      std::size_t skipped = 0;
      for (TranscriptRecord& record : file->records) {
        if (record.schemaVersion == 1 && record.applicationKey == entry.name &&
            record.localDateKey == dateKey) {
          records.push_back(std::move(record));
        } else {
          ++skipped;
        }
      }
      if (skipped > 0) {
        lumaro::writeLog(std::string(kArchiveLogPrefix) + "records_skipped reason=invalid_record " +
                         fields + " count=" + std::to_string(skipped));
      }
    }
  }
  std::stable_sort(
      records.begin(), records.end(),
      [](const TranscriptRecord& a, const TranscriptRecord& b) { return a.endedAt > b.endedAt; });
  return records;
}

TranscriptArchiveStore::Result<void> TranscriptArchiveStore::deleteRecordOnQueue(
    const lumaro::Uuid& id) {
  auto locations = allDayFileURLs();
  if (!locations) {
    return lumaro::Unexpected<Error>(locations.error());
  }
  for (const fs::path& location : *locations) {
    auto file = readDayFile(location);
    if (!file || file->formatVersion != TranscriptDayFile::kFormatVersion) {
      continue;
    }
    const auto removed = std::erase_if(
        file->records, [&](const TranscriptRecord& record) { return record.id == id; });
    if (removed == 0) {
      continue;
    }
    // The old file goes first: when the rewrite fails it stays whole in the trash.
    if (auto moved = moveToTrash(location); !moved) {
      return moved;
    }
    if (file->records.empty()) {
      return {};
    }
    return write(*file, location);
  }
  return {};
}

TranscriptArchiveStore::Result<void> TranscriptArchiveStore::write(const TranscriptDayFile& file,
                                                                   const fs::path& location) {
  if (!root_) {
    return archiveFailure(lumaro::FileError{"root", ENOENT, ""});
  }
  for (const fs::path& folder : {*root_, location.parent_path()}) {
    if (auto made = fileManager_->createDirectory(folder, kArchiveFolderMode); !made) {
      return archiveFailure(made.error());
    }
    if (auto secured = fileManager_->setPermissions(folder, kArchiveFolderMode); !secured) {
      return archiveFailure(secured.error());
    }
  }
  auto encoded = lumaro::json::encodeText(file, TranscriptDayFile::kFormat);
  if (!encoded) {
    return archiveFailure(encoded.error());
  }
  const lumaro::Bytes bytes = lumaro::bytesOf(*encoded);
  if (auto written = fileManager_->writeFileAtomically(location, bytes, kArchiveFileMode);
      !written) {
    return archiveFailure(written.error());
  }
  if (auto secured = fileManager_->setPermissions(location, kArchiveFileMode); !secured) {
    return archiveFailure(secured.error());
  }
  return {};
}

TranscriptArchiveStore::Result<std::vector<fs::path>> TranscriptArchiveStore::allDayFileURLs() {
  std::vector<fs::path> locations;
  if (!root_ || !fileManager_->fileExists(*root_)) {
    return locations;
  }
  auto entries = fileManager_->contentsOfDirectory(*root_);
  if (!entries) {
    return archiveFailure(entries.error());
  }
  for (const LocalStoreEntry& entry : *entries) {
    if (isHiddenArchiveEntry(entry.name)) {
      continue;
    }
    // Any entry, whatever its name; one that cannot be listed contributes nothing.
    auto children = fileManager_->contentsOfDirectory(*root_ / entry.name);
    if (!children) {
      continue;
    }
    for (const LocalStoreEntry& child : *children) {
      if (!isHiddenArchiveEntry(child.name) && isDayFileName(child.name)) {
        locations.push_back(*root_ / entry.name / child.name);
      }
    }
  }
  return locations;
}

TranscriptArchiveStore::Result<TranscriptDayFile> TranscriptArchiveStore::readDayFile(
    const fs::path& location) {
  auto bytes = fileManager_->contentsOfFile(location);
  if (!bytes) {
    return archiveFailure(bytes.error());
  }
  auto file = lumaro::json::decodeText<TranscriptDayFile>(lumaro::stringOf(*bytes));
  if (!file) {
    return archiveFailure(file.error());
  }
  return std::move(*file);
}

TranscriptArchiveStore::Result<void> TranscriptArchiveStore::moveToTrash(const fs::path& path) {
  auto moved = trashItem_ ? trashItem_(path) : fileManager_->trashItem(path);
  if (!moved) {
    return archiveFailure(moved.error());
  }
  return {};
}

std::string TranscriptArchiveStore::applicationKey(std::string_view bundleIdentifier,
                                                   std::string_view applicationName) {
  const std::string_view source = bundleIdentifier.empty() ? applicationName : bundleIdentifier;
  std::u32string mapped = text::scalars(source);
  for (char32_t& scalar : mapped) {
    if (!isPathScalar(scalar)) {
      scalar = U'_';
    }
  }
  char hash[17];
  const int hashLength =
      std::snprintf(hash, sizeof hash, "%llX", static_cast<unsigned long long>(stableHash(source)));
  const auto first = mapped.find_first_not_of(U'_');
  std::string name;
  if (first != std::u32string::npos) {
    const auto last = mapped.find_last_not_of(U'_');
    name = text::utf8(std::u32string_view(mapped).substr(first, last - first + 1));
    // The key must stay a file name: a name of many-byte characters is cut shorter than 80.
    name.resize(wholeCharactersWithin(name, kApplicationKeyNameCharacters,
                                      kFileNameBytes - 1 - static_cast<std::size_t>(hashLength)));
  } else {
    name = "unknown";
  }
  return name + "-" + hash;
}

std::uint64_t TranscriptArchiveStore::stableHash(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (char byte : text) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

bool TranscriptArchiveStore::isSafePathComponent(std::string_view name) {
  if (name.empty() || name == "." || name == "..") {
    return false;
  }
  for (char32_t scalar : text::scalars(name)) {
    if (!isPathScalar(scalar)) {
      return false;
    }
  }
  return true;
}

}  // namespace kestrune
