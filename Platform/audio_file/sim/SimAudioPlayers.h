#pragma once

// Simulated players of the simulated audio files (SimAudioFileSystem's format: 16 kHz mono
// float frames after its header). A player plays nothing: tests end its play with
// finishPlaying(), from any thread, and refuse starts or preparations. Any thread: one lock.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/audio_file/AudioPlayer.h"

namespace lumaro::platform {

class SimAudioPlayers final : public AudioPlayers {
 public:
  SimAudioPlayers();
  ~SimAudioPlayers() override;

  Expected<std::unique_ptr<AudioPlayer>, AudioFileError> open(
      const std::filesystem::path& location) override;

  // The next play() (a start or a resume) of any player answers false.
  void refuseNextPlay();
  // The next prepareToPlay() answers false.
  void failNextPrepare();
  // The player that plays now reaches the end of its file: its handler runs on this thread.
  // False when no player plays.
  bool finishPlaying(bool successfully = true);

  // What players were asked, in order: "open <file name>", "prepare", "play", "pause", "stop".
  std::vector<std::string> calls() const;

 private:
  class Player;
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace lumaro::platform
