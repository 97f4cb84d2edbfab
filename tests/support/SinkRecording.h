#pragma once

// What the Dunsalo null sink of the run's private PulseAudio server played, recorded back from
// its monitor with parecord, and the figures sox gives of a recording once its leading and
// trailing silence are trimmed: how the voice played through the PulseAudio engine is compared
// with what was meant to be played.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace lumaro::test {

// parecord from the Dunsalo sink's monitor into a 16 kHz mono WAV file until stopped.
class MonitorRecording {
 public:
  MonitorRecording(const std::string& server, const std::filesystem::path& file);
  MonitorRecording(const MonitorRecording&) = delete;
  MonitorRecording& operator=(const MonitorRecording&) = delete;
  ~MonitorRecording();

  bool started() const { return pid_ != 0; }
  // Waits (at most `bound`) until parecord has written the monitor's first audio to its file:
  // the voice is played only then, however long parecord takes to start on a loaded machine.
  // False when it had not within the bound.
  [[nodiscard]] bool waitUntilRecording(std::chrono::milliseconds bound) const;
  // Waits (at most `bound`) until parecord has written `audio` more of the monitor's audio to
  // its file than it held when called: what the sink still held then has reached the recording,
  // however slowly parecord runs. False when it had not within the bound.
  [[nodiscard]] bool waitForMoreAudio(std::chrono::milliseconds audio,
                                      std::chrono::milliseconds bound) const;
  // Ends the recording; parecord finishes the file on SIGINT.
  void stop();

 private:
  std::string server_;
  std::filesystem::path file_;
  pid_t pid_ = 0;
};

// sox's figures of a recording without its leading and trailing silence (below 1 % for 10 ms),
// and the length of what is left once every quiet stretch of 50 ms or more inside it is cut out
// too. The voiced length is what a comparison of heard with meant audio checks for loss: a stall
// of a real-time stream on a loaded machine adds silence inside the phrase, which lengthens the
// trimmed recording but not its voiced part, while lost or repeated audio changes both.
struct TrimmedAudioFigures {
  double lengthSeconds = -1;
  double voicedSeconds = -1;
  double rmsAmplitude = -1;
  double voicedRmsAmplitude = -1;
  double maximumAmplitude = -1;
};

// Trims the file into "<name>.trimmed.wav" and "<name>.voiced.wav" beside it and measures them
// with `sox -n stat`; adds a test failure with sox's report for any step or figure that fails.
TrimmedAudioFigures trimmedAudioFigures(const std::filesystem::path& file);

// Expects the heard recording to hold the meant audio: the same voiced length within
// `toleranceSeconds`, at most `gapSeconds` of silence added inside it, and the same loudness
// within 1 dB.
void expectSameVoice(const TrimmedAudioFigures& heard, const TrimmedAudioFigures& meant,
                     double toleranceSeconds, double gapSeconds);

}  // namespace lumaro::test
