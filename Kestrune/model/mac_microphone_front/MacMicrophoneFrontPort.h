#pragma once

// What the Mac-microphone front needs of the rest of the coordinator: whether the system's audio
// is suspended and whether another voice source holds the voice road; the voice road, which the
// microphone's voice starts, stops and feeds like a companion remote's; and the audio path's
// output, which the microphone plays into. The coordinator hands the role an adapter over its
// other roles; tests a recording fake. Main queue only.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrune {

class MacMicrophoneFrontPort {
 public:
  virtual ~MacMicrophoneFrontPort() = default;

  // ---- What the other roles know ----

  virtual bool systemSuspended() const = 0;
  // Another voice source starts, stops or holds the voice key, a long recording was asked for,
  // or the voice key's tap session is busy.
  virtual bool otherVoiceBusy() const = 0;
  // The microphone's own voice runs on the voice road.
  virtual bool voiceActive() const = 0;

  // ---- The voice road ----

  // Starts the microphone's voice; true when it started.
  virtual bool startVoice() = 0;
  virtual void stopVoice() = 0;
  virtual void deliverAudio(std::span<const std::int16_t> samples) = 0;
  // The voice operation the microphone's voice runs under; none before it started.
  virtual std::optional<std::string> voiceOperationID() const = 0;

  // ---- The audio path ----

  // One found ready since is taken up (true when so); its state as a log line shows it; its
  // configuration answers once whether it ended ready; an output no voice uses is let go.
  virtual bool adoptReadyOutput() = 0;
  virtual std::string outputDiagnosticState() const = 0;
  virtual void configureOutput(std::string reason, std::function<void(bool ready)> completion) = 0;
  virtual void releaseOutputIfUnused(std::string_view reason) = 0;
};

}  // namespace kestrune
