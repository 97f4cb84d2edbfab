#pragma once

// Audio files written with FFmpeg: AAC from libavcodec's native "aac" encoder at its defaults,
// in libavformat's MPEG-4 muxer. Frames are gathered into the encoder's whole frames (1024
// samples) and the rest is encoded, flushed and given the container's index at close. Errors
// from a system call carry their POSIX number; FFmpeg's own carry kFfmpegErrorDomain and its
// error code. Any thread for the factory; one thread at a time for a file.

#include "Platform/audio_file/AudioFile.h"

namespace lumaro::platform {

inline constexpr const char* kFfmpegErrorDomain = "FFmpegErrorDomain";

class FfmpegAudioFileSystem final : public AudioFileSystem {
 public:
  // Quiets FFmpeg's informational messages (an encoder's statistics at every close) on the
  // process's standard error; warnings and errors still go there.
  FfmpegAudioFileSystem();

  Expected<std::unique_ptr<AudioFile>, SystemError> createForWriting(
      const std::filesystem::path& location, const AudioFileSettings& settings) override;
};

}  // namespace lumaro::platform
