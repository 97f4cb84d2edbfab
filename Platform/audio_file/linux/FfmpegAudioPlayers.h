#pragma once

// Players of MPEG-4 audio files (the ".m4a" files FfmpegAudioFileSystem writes) over FFmpeg and
// PulseAudio: libavformat's MPEG-4 demuxer and libavcodec's decoder read the file, the sample
// converter turns the decoded frames into interleaved 32-bit float at the file's own rate and
// channels, and a playback stream on the server's default sink plays them. Opening reads the
// container's header only; the first prepareToPlay() or play() connects to the server, opens the
// stream (corked) and starts a decoding thread, which keeps the stream filled as the server asks
// and, at the end of the file, waits until the stream has played out. A file that is not MPEG-4
// audio is refused at open (a WAV file with an ".m4a" name too); a decoding error on the way, or
// a stream the server ends, finishes the play with false. The finished handler runs on the
// decoding thread, with nothing of the player locked, so it may release the player. A stopped
// player, and one that has finished, plays no more. Any thread for the factory; one thread at a
// time for a player.

#include "Platform/audio/linux/PulseServerOptions.h"
#include "Platform/audio_file/AudioPlayer.h"

namespace lumaro::platform {

class FfmpegAudioPlayers final : public AudioPlayers {
 public:
  struct Options {
    // The server the players play to: by default the user's session server.
    PulseServerOptions server;
  };

  explicit FfmpegAudioPlayers(Options options);

  // Fails with `missing` (POSIX ENOENT) when no file is there, otherwise with `unreadable`:
  // a POSIX error when the file could not be read, FFmpeg's (kFfmpegErrorDomain) when it is not
  // MPEG-4 audio FFmpeg can decode into 16-bit or 32-bit float samples.
  Expected<std::unique_ptr<AudioPlayer>, AudioFileError> open(
      const std::filesystem::path& location) override;

 private:
  Options options_;
};

}  // namespace lumaro::platform
