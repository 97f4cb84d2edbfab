#pragma once

// Compressed audio files written from float samples: the stand-in for the platform's audio
// file writer. A factory creates a file for writing with its settings; the file takes frames
// in the processing format (32-bit float, one buffer per channel) and is completed by close().
// Failures are SystemErrors: those that carry a POSIX error number in the POSIX domain, others in
// the backend's, with what failed in their text. One file is used by one thread at a time; the
// factory may be called from any thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "Foundation/Expected.h"
#include "Foundation/SystemError.h"

namespace lumaro::platform {

enum class AudioFileFormat {
  aacInMpeg4,  // MPEG-4 AAC in an MPEG-4 container (".m4a")
};

// The file's format; the encoder's other settings (bit rate, quality) are its defaults.
struct AudioFileSettings {
  AudioFileFormat format = AudioFileFormat::aacInMpeg4;
  double sampleRate = 16000.0;
  int channelCount = 1;

  friend bool operator==(const AudioFileSettings&, const AudioFileSettings&) = default;
};

// One file open for writing. Destroying an open file closes it as close() does, ignoring a
// failure.
class AudioFile {
 public:
  virtual ~AudioFile() = default;
  // Appends frames of a one-channel file: one float per frame, nominally in [-1, 1].
  virtual Expected<void, SystemError> write(std::span<const float> frames) = 0;
  // Encodes what is buffered and completes the file; a failure leaves it incomplete. Later
  // writes and closes fail.
  virtual Expected<void, SystemError> close() = 0;
};

class AudioFileSystem {
 public:
  virtual ~AudioFileSystem() = default;
  // Creates (or replaces) the file at the location for writing.
  virtual Expected<std::unique_ptr<AudioFile>, SystemError> createForWriting(
      const std::filesystem::path& location, const AudioFileSettings& settings) = 0;
};

}  // namespace lumaro::platform
