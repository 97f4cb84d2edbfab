#pragma once

// The records of a kept voice recording: the manifest stored beside its audio file, the draft
// of a recording being made, a measure of a recording against its manifest, and the failures
// of the recording store and of playback. Plain values; any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Foundation/json/JsonText.h"
#include "Foundation/json/RecordFields.h"
#include "Kestrune/voice_session/UsageEventSource.h"

namespace kestrune {

// "manifest.json" of a committed recording. Every key is required when read except the three
// application fields, which are left out when absent; no value is checked by decoding.
struct RecordingAssetManifest {
  static constexpr std::int64_t kSchemaVersion = 1;
  static constexpr std::string_view kFormatName = "m4a-aac";
  // How a manifest is written: indented, keys sorted, "/" unescaped.
  static constexpr lumaro::json::Format kFormat{.pretty = true, .sortedKeys = true};

  std::int64_t schemaVersion = kSchemaVersion;
  lumaro::Uuid id;
  lumaro::Uuid sessionID;
  lumaro::Date startedAt;
  lumaro::Date endedAt;
  // The day of startedAt, "yyyy-MM-dd"; the name of the recording's day folder.
  std::string localDateKey;
  std::string timeZoneIdentifier;
  UsageEventSource source = UsageEventSource::unknown;
  std::optional<std::string> applicationKey;
  std::optional<std::string> applicationName;
  std::optional<std::string> bundleIdentifier;
  // The audio below the root: "<day>/<session>/original.m4a".
  std::string relativeMediaPath;
  std::int64_t durationMilliseconds = 0;
  std::int64_t byteCount = 0;
  // SHA-256 of the audio, 64 lower-case hexadecimal digits.
  std::string sha256;
  std::string format = std::string(kFormatName);

  friend bool operator==(const RecordingAssetManifest&, const RecordingAssetManifest&) = default;
};

// A recording being made; never written to disk.
struct RecordingAssetDraft {
  lumaro::Uuid id;  // becomes the manifest's id
  lumaro::Uuid sessionID;
  lumaro::Date startedAt;
  std::string localDateKey;
  std::string timeZoneIdentifier;
  UsageEventSource source = UsageEventSource::unknown;
  std::filesystem::path directoryURL;       // the session folder
  std::filesystem::path temporaryMediaURL;  // "recording.partial.m4a" in it

  friend bool operator==(const RecordingAssetDraft&, const RecordingAssetDraft&) = default;
};

// A recording's audio file measured against its manifest.
struct RecordingAssetIntegrityDiagnostics {
  std::int64_t actualByteCount = 0;
  bool byteCountMatches = false;
  bool sha256Matches = false;

  friend bool operator==(const RecordingAssetIntegrityDiagnostics&,
                         const RecordingAssetIntegrityDiagnostics&) = default;
};

// The recording store's own failures. Logged through the error fields with this domain and the
// case's position as its code.
enum class RecordingAssetStoreError {
  invalidAsset,       // a media file, file size or application key that fails a check
  unsupportedFormat,  // the audio format or an audio buffer cannot be made
  missingAsset,       // the audio file of a manifest is not where it should be
  unsafePath,         // a manifest's relativeMediaPath fails the path rule
};
inline constexpr std::string_view kRecordingAssetStoreErrorDomain =
    "Kestrune.RecordingAssetStoreError";

// Why a recording could not be played.
enum class RecordingPlaybackFailure { missingAsset, invalidAsset, playerUnavailable };

// JSON text, coded in RecordingAssetManifest.cpp.
lumaro::json::EncodeResult encodeJson(const RecordingAssetManifest& manifest,
                                      lumaro::json::Format format);
lumaro::json::DecodeResult<RecordingAssetManifest> decodeJson(
    std::string_view text, lumaro::json::As<RecordingAssetManifest>);

}  // namespace kestrune

template <>
struct lumaro::json::RecordFields<kestrune::RecordingAssetManifest> {
  using M = kestrune::RecordingAssetManifest;
  static constexpr auto fields = std::make_tuple(
      field("schemaVersion", &M::schemaVersion), field("id", &M::id),
      field("sessionID", &M::sessionID), field("startedAt", &M::startedAt),
      field("endedAt", &M::endedAt), field("localDateKey", &M::localDateKey),
      field("timeZoneIdentifier", &M::timeZoneIdentifier), field("source", &M::source),
      field("applicationKey", &M::applicationKey), field("applicationName", &M::applicationName),
      field("bundleIdentifier", &M::bundleIdentifier),
      field("relativeMediaPath", &M::relativeMediaPath),
      field("durationMilliseconds", &M::durationMilliseconds), field("byteCount", &M::byteCount),
      field("sha256", &M::sha256), field("format", &M::format));
};
