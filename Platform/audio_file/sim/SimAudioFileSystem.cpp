#include "Platform/audio_file/sim/SimAudioFileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace lumaro::platform {

namespace {

constexpr std::string_view kSimAudioEndMark = "END\n";

SystemError simAudioPosixError(int code, const std::string& what) {
  return {std::string(kPosixErrorDomain), code, what + ": " + std::strerror(code)};
}

}  // namespace

struct SimAudioFileSystem::State {
  struct Record {
    std::vector<float> frames;
    bool completed = false;
  };

  mutable std::mutex mutex;
  std::optional<SystemError> refuseCreation;
  std::optional<SystemError> failClose;
  int failWriteAt = 0;  // counted down by each write; the write that reaches 0 fails
  std::optional<SystemError> failWriteError;
  int writes = 0;
  std::function<void(std::size_t)> writeHook;
  std::map<std::filesystem::path, Record> records;
};

class SimAudioFileSystem::File final : public AudioFile {
 public:
  File(std::shared_ptr<State> state, std::filesystem::path location, std::FILE* stream)
      : state_(std::move(state)), location_(std::move(location)), stream_(stream) {}
  ~File() override { (void)close(); }

  Expected<void, SystemError> write(std::span<const float> frames) override {
    std::function<void(std::size_t)> hook;
    std::optional<SystemError> failure;
    {
      std::lock_guard lock(state_->mutex);
      ++state_->writes;
      hook = state_->writeHook;
      if (state_->failWriteError && --state_->failWriteAt == 0) {
        failure = std::exchange(state_->failWriteError, std::nullopt);
      }
    }
    if (hook) {
      hook(frames.size());
    }
    if (failure) {
      return Unexpected<SystemError>(std::move(*failure));
    }
    if (!stream_) {
      return Unexpected<SystemError>(simAudioPosixError(EBADF, "write after close"));
    }
    if (!frames.empty() &&
        std::fwrite(frames.data(), sizeof(float), frames.size(), stream_) != frames.size()) {
      return Unexpected<SystemError>(simAudioPosixError(errno ? errno : EIO, "write"));
    }
    std::lock_guard lock(state_->mutex);
    auto& stored = state_->records[location_].frames;
    stored.insert(stored.end(), frames.begin(), frames.end());
    return {};
  }

  Expected<void, SystemError> close() override {
    if (!stream_) {
      return Unexpected<SystemError>(simAudioPosixError(EBADF, "close after close"));
    }
    std::optional<SystemError> failure;
    {
      std::lock_guard lock(state_->mutex);
      failure = std::exchange(state_->failClose, std::nullopt);
    }
    std::FILE* stream = std::exchange(stream_, nullptr);
    if (!failure && std::fwrite(kSimAudioEndMark.data(), 1, kSimAudioEndMark.size(), stream) !=
                        kSimAudioEndMark.size()) {
      failure = simAudioPosixError(errno ? errno : EIO, "close");
    }
    if (std::fclose(stream) != 0 && !failure) {
      failure = simAudioPosixError(errno ? errno : EIO, "close");
    }
    if (failure) {
      return Unexpected<SystemError>(std::move(*failure));
    }
    std::lock_guard lock(state_->mutex);
    state_->records[location_].completed = true;
    return {};
  }

 private:
  std::shared_ptr<State> state_;
  std::filesystem::path location_;
  std::FILE* stream_;
};

SimAudioFileSystem::SimAudioFileSystem() : state_(std::make_shared<State>()) {}

SimAudioFileSystem::~SimAudioFileSystem() = default;

Expected<std::unique_ptr<AudioFile>, SystemError> SimAudioFileSystem::createForWriting(
    const std::filesystem::path& location, const AudioFileSettings& settings) {
  {
    std::lock_guard lock(state_->mutex);
    if (auto refused = std::exchange(state_->refuseCreation, std::nullopt)) {
      return Unexpected<SystemError>(std::move(*refused));
    }
  }
  if (settings.channelCount != 1 || !(settings.sampleRate > 0)) {
    return Unexpected<SystemError>(simAudioPosixError(EINVAL, "settings"));
  }
  std::FILE* stream = std::fopen(location.c_str(), "wb");
  if (!stream) {
    return Unexpected<SystemError>(simAudioPosixError(errno, location.string()));
  }
  if (std::fwrite(kHeader.data(), 1, kHeader.size(), stream) != kHeader.size()) {
    const int code = errno ? errno : EIO;
    std::fclose(stream);
    return Unexpected<SystemError>(simAudioPosixError(code, location.string()));
  }
  {
    std::lock_guard lock(state_->mutex);
    state_->records[location] = {};
  }
  return std::unique_ptr<AudioFile>(std::make_unique<File>(state_, location, stream));
}

void SimAudioFileSystem::refuseNextCreation(SystemError error) {
  std::lock_guard lock(state_->mutex);
  state_->refuseCreation = std::move(error);
}

void SimAudioFileSystem::failWrite(int nth, SystemError error) {
  std::lock_guard lock(state_->mutex);
  state_->failWriteAt = nth;
  state_->failWriteError = std::move(error);
}

void SimAudioFileSystem::failNextClose(SystemError error) {
  std::lock_guard lock(state_->mutex);
  state_->failClose = std::move(error);
}

void SimAudioFileSystem::setWriteHook(std::function<void(std::size_t)> hook) {
  std::lock_guard lock(state_->mutex);
  state_->writeHook = std::move(hook);
}

std::vector<float> SimAudioFileSystem::framesWritten(const std::filesystem::path& location) const {
  std::lock_guard lock(state_->mutex);
  const auto found = state_->records.find(location);
  return found == state_->records.end() ? std::vector<float>{} : found->second.frames;
}

bool SimAudioFileSystem::isCompleted(const std::filesystem::path& location) const {
  std::lock_guard lock(state_->mutex);
  const auto found = state_->records.find(location);
  return found != state_->records.end() && found->second.completed;
}

int SimAudioFileSystem::writeCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->writes;
}

}  // namespace lumaro::platform
