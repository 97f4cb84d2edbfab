#include "Platform/audio_file/sim/SimAudioPlayers.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <mutex>
#include <utility>

#include "Platform/audio_file/sim/SimAudioFileSystem.h"

namespace lumaro::platform {

namespace {

constexpr double kSimPlayerSampleRate = 16000.0;

}  // namespace

struct SimAudioPlayers::State {
  mutable std::mutex mutex;
  std::vector<std::string> calls;
  bool refuseNextPlay = false;
  bool failNextPrepare = false;
  // The player that plays now; cleared by a pause, a stop or its end.
  Player* playing = nullptr;
};

class SimAudioPlayers::Player final : public AudioPlayer {
 public:
  Player(std::shared_ptr<State> state, std::size_t frameCount)
      : state_(std::move(state)), frameCount_(frameCount) {}
  ~Player() override {
    const std::lock_guard lock(state_->mutex);
    if (state_->playing == this) {
      state_->playing = nullptr;
    }
  }

  bool prepareToPlay() override {
    const std::lock_guard lock(state_->mutex);
    state_->calls.emplace_back("prepare");
    return !std::exchange(state_->failNextPrepare, false);
  }
  Duration duration() const override {
    return fromSeconds(static_cast<double>(frameCount_) / kSimPlayerSampleRate);
  }
  int channelCount() const override { return 1; }
  double sampleRate() const override { return kSimPlayerSampleRate; }
  bool play() override {
    const std::lock_guard lock(state_->mutex);
    state_->calls.emplace_back("play");
    if (std::exchange(state_->refuseNextPlay, false)) {
      return false;
    }
    state_->playing = this;
    return true;
  }
  void pause() override { halt("pause"); }
  void stop() override { halt("stop"); }
  void setFinishedHandler(FinishedHandler handler) override {
    const std::lock_guard lock(state_->mutex);
    finished_ = std::move(handler);
  }
  FinishedHandler finishedHandler() const { return finished_; }

 private:
  void halt(const char* call) {
    const std::lock_guard lock(state_->mutex);
    state_->calls.emplace_back(call);
    if (state_->playing == this) {
      state_->playing = nullptr;
    }
  }

  std::shared_ptr<State> state_;
  std::size_t frameCount_;
  FinishedHandler finished_;
};

SimAudioPlayers::SimAudioPlayers() : state_(std::make_shared<State>()) {}
SimAudioPlayers::~SimAudioPlayers() = default;

Expected<std::unique_ptr<AudioPlayer>, AudioFileError> SimAudioPlayers::open(
    const std::filesystem::path& location) {
  {
    const std::lock_guard lock(state_->mutex);
    state_->calls.push_back("open " + location.filename().string());
  }
  std::ifstream stream(location, std::ios::binary);
  if (!stream) {
    return unexpected(
        AudioFileError{.reason = AudioFileError::Reason::missing, .detail = posixError(ENOENT)});
  }
  const std::string bytes((std::istreambuf_iterator<char>(stream)),
                          std::istreambuf_iterator<char>());
  const std::string_view header = SimAudioFileSystem::kHeader;
  if (!bytes.starts_with(header)) {
    return unexpected(
        AudioFileError{.reason = AudioFileError::Reason::unreadable, .detail = posixError(EINVAL)});
  }
  const std::size_t frames = (bytes.size() - header.size()) / sizeof(float);
  return std::make_unique<Player>(state_, frames);
}

void SimAudioPlayers::refuseNextPlay() {
  const std::lock_guard lock(state_->mutex);
  state_->refuseNextPlay = true;
}

void SimAudioPlayers::failNextPrepare() {
  const std::lock_guard lock(state_->mutex);
  state_->failNextPrepare = true;
}

bool SimAudioPlayers::finishPlaying(bool successfully) {
  AudioPlayer::FinishedHandler handler;
  {
    const std::lock_guard lock(state_->mutex);
    if (state_->playing == nullptr) {
      return false;
    }
    handler = state_->playing->finishedHandler();
    state_->playing = nullptr;
  }
  if (handler) {
    handler(successfully);
  }
  return true;
}

std::vector<std::string> SimAudioPlayers::calls() const {
  const std::lock_guard lock(state_->mutex);
  return state_->calls;
}

}  // namespace lumaro::platform
