#pragma once

// Playing one audio file: the stand-in for the platform's file player. A factory opens a file
// (or says why it cannot); the player prepares, reports the file's duration, channels and sample
// rate, plays, pauses and stops, and reports once that the file has played to its end. Main
// queue only, except that the finished handler may be called on any thread.

#include <filesystem>
#include <functional>
#include <memory>

#include "Foundation/Expected.h"
#include "Foundation/SystemError.h"
#include "Foundation/Time.h"

namespace lumaro::platform {

// Why a file could not be opened for playing, with the underlying error (its domain and code are
// what logs print).
struct AudioFileError {
  enum class Reason {
    // No file at the location.
    missing,
    // The file is there but could not be read or decoded.
    unreadable,
  };
  Reason reason = Reason::unreadable;
  SystemError detail;
};

class AudioPlayer {
 public:
  // Called at most once per play to the end: true when the file played to its end, false when
  // decoding failed on the way. Any thread.
  using FinishedHandler = std::function<void(bool successfully)>;

  virtual ~AudioPlayer() = default;

  // Reads ahead so that play() starts at once; whether that succeeded.
  virtual bool prepareToPlay() = 0;
  // The file's length.
  virtual Duration duration() const = 0;
  virtual int channelCount() const = 0;
  virtual double sampleRate() const = 0;
  // Starts or resumes; false when the player refused.
  virtual bool play() = 0;
  // Keeps the position for a later play().
  virtual void pause() = 0;
  // Ends playback; no finished handler runs for it.
  virtual void stop() = 0;
  // Replaces the handler; set it before play().
  virtual void setFinishedHandler(FinishedHandler handler) = 0;
};

class AudioPlayers {
 public:
  virtual ~AudioPlayers() = default;
  // A player of the file at the location. Any thread.
  virtual Expected<std::unique_ptr<AudioPlayer>, AudioFileError> open(
      const std::filesystem::path& location) = 0;
};

}  // namespace lumaro::platform
