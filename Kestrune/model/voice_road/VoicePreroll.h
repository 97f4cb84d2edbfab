#pragma once

// The audio the voice road holds back while a start waits, with the stop asked of that start
// meanwhile: one wait per road, so that a Bluetooth, a Chromecast and a companion start may wait
// for the output at once, and the Bluetooth stream's command audio that waits for the voice key
// to go down. A wait is armed when its start begins to wait, settled when the start goes on (its
// audio and its stop handed back) and cancelled when the start is abandoned, with what it held
// reported lost to the stream diagnostics it was armed with. Owned by the voice road; main queue
// only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "Foundation/Uuid.h"
#include "Kestrune/chromecast/ChromecastVoiceEndReason.h"
#include "Kestrune/model/CommandVoiceActivationAudioBuffer.h"

namespace kestrune {

class ATVVAudioDiagnostics;
enum class MobileVoiceSource;

class VoicePreroll {
 public:
  enum class Road : std::uint8_t {
    // A Xiaomi remote's stream waits for the output.
    bluetooth,
    chromecast,
    // The phone, the watch, the web remote or the Mac microphone waits for the output.
    companion,
    // The running Bluetooth stream waits for the voice key's delayed press.
    voiceKey,
  };

  // Whose start waits: the Bluetooth device, the companion source; nobody in particular on the
  // Chromecast and voice-key roads.
  using Waiter = std::variant<std::monostate, lumaro::Uuid, MobileVoiceSource>;

  // A stop asked of a waiting start; the Chromecast remote's stop gives its end reason.
  struct Stop {
    std::optional<ChromecastVoiceEndReason> chromecastReason;
  };

  // What a settled wait hands back: its audio, oldest first, and the stop asked meanwhile.
  struct Settled {
    std::vector<std::int16_t> samples;
    std::optional<Stop> stop;
  };

  // The output pre-roll holds two seconds of 16 kHz audio; the command pre-roll half a second.
  static constexpr std::size_t kOutputWaitSamples = 32000;
  static constexpr std::size_t kVoiceKeyWaitSamples = 8000;

  VoicePreroll();

  // Begins the road's wait, empty, replacing any earlier one of the road.
  void arm(Road road, Waiter waiter = {},
           std::shared_ptr<ATVVAudioDiagnostics> diagnostics = nullptr);
  bool waits(Road road) const;
  bool waitsFor(Road road, const Waiter& waiter) const;
  // Holds the batch while the road waits, dropping the oldest samples beyond its capacity; true
  // when held.
  bool hold(Road road, std::span<const std::int16_t> samples);
  const std::vector<std::int16_t>& heldSamples(Road road) const;
  std::size_t heldSampleCount(Road road) const;
  // Records a stop of the waiting start, replacing an earlier one; nothing when none waits.
  void requestStop(Road road, Stop stop = {});
  // Ends the road's wait and hands back what it held and the stop asked.
  Settled settle(Road road);
  // Ends the road's wait, dropping what it held, reported lost with `cause`.
  void cancel(Road road, std::string_view cause);

 private:
  struct Wait {
    explicit Wait(std::size_t capacity) : audio(capacity) {}

    std::optional<Waiter> waiter;
    CommandVoiceActivationAudioBuffer audio;
    // Shared with the stream that armed the wait.
    std::shared_ptr<ATVVAudioDiagnostics> diagnostics;
    std::optional<Stop> stop;
  };

  Wait& wait(Road road) { return waits_[static_cast<std::size_t>(road)]; }
  const Wait& wait(Road road) const { return waits_[static_cast<std::size_t>(road)]; }

  std::array<Wait, 4> waits_;
};

}  // namespace kestrune
