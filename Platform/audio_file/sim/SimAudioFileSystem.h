#pragma once

// A simulated audio file system: files are real files on disk (so they can be renamed, sized
// and hashed) holding a short header and the raw float frames, and every frame written is also
// kept for tests to read back. Tests refuse a creation, fail the n-th write or a close, and
// run a hook inside each write (to let a virtual clock move while a write takes time).
// Any thread.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/audio_file/AudioFile.h"

namespace lumaro::platform {

class SimAudioFileSystem final : public AudioFileSystem {
 public:
  // The first bytes of every simulated file.
  static constexpr std::string_view kHeader = "LUMARO SIM AUDIO\n";

  SimAudioFileSystem();
  ~SimAudioFileSystem() override;

  Expected<std::unique_ptr<AudioFile>, SystemError> createForWriting(
      const std::filesystem::path& location, const AudioFileSettings& settings) override;

  // The next creation fails with the error and makes no file.
  void refuseNextCreation(SystemError error);
  // The n-th write from now on (1 is the next), whichever file it goes to, fails with the error
  // and writes nothing.
  void failWrite(int nth, SystemError error);
  // The next close fails with the error and leaves the file without its end mark.
  void failNextClose(SystemError error);
  // Runs inside every write, on the writer's thread, before the frames are stored.
  void setWriteHook(std::function<void(std::size_t frameCount)> hook);

  // Every frame written to the file at the location, in order; empty for an unknown one.
  std::vector<float> framesWritten(const std::filesystem::path& location) const;
  // Whether the file at the location was closed successfully.
  bool isCompleted(const std::filesystem::path& location) const;
  // Writes that reached the file system, failed ones included.
  int writeCount() const;

 private:
  class File;
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace lumaro::platform
