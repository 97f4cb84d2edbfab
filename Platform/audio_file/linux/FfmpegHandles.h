#pragma once

// What the FFmpeg backends share: owners of FFmpeg's contexts, frames and packets (move-only,
// freed with FFmpeg's own functions), and FFmpeg's error codes as SystemErrors. Private to the
// Linux backends' sources (it includes libavformat and libavcodec).

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <memory>
#include <mutex>
#include <string>

#include "Foundation/SystemError.h"
#include "Platform/audio_file/linux/FfmpegAudioFileSystem.h"

namespace lumaro::platform {

// A negated errno stays a POSIX error; FFmpeg's own codes (four-character tags) carry
// kFfmpegErrorDomain. The text says what failed, then FFmpeg's description.
inline SystemError ffmpegFailure(int code, const std::string& what) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  if (code < 0 && -code < 4096) {
    return {std::string(kPosixErrorDomain), -code, what + ": " + text};
  }
  return {kFfmpegErrorDomain, code, what + ": " + text};
}

// Quiets FFmpeg's informational messages (an encoder's statistics at every close) on the
// process's standard error; warnings and errors still go there. Once per process.
inline void quietFfmpegInformation() {
  static std::once_flag quieted;
  std::call_once(quieted, [] {
    if (av_log_get_level() > AV_LOG_WARNING) {
      av_log_set_level(AV_LOG_WARNING);
    }
  });
}

struct FfmpegCodecContextDeleter {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FfmpegFrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct FfmpegPacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

using FfmpegCodecContext = std::unique_ptr<AVCodecContext, FfmpegCodecContextDeleter>;
using FfmpegFrame = std::unique_ptr<AVFrame, FfmpegFrameDeleter>;
using FfmpegPacket = std::unique_ptr<AVPacket, FfmpegPacketDeleter>;

}  // namespace lumaro::platform
