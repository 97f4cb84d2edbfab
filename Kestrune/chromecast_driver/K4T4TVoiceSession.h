#pragma once

// The ATVV 1.0 voice state machine of the Chromecast voice remote: it decides when a voice stream
// starts and ends, opens, extends and closes the remote's microphone, and turns the remote's
// audio into 16 kHz mono signed 16-bit samples. It owns no timer and reads no clock: every call
// that depends on time takes the uptime, and its owner (the remote's Bluetooth bridge) runs the
// idle and tail timers that call back into it. Main queue only; its listener is
// called synchronously from the call that causes each report.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Time.h"
#include "Kestrune/bluetooth/ATVVProtocol.h"
#include "Kestrune/bluetooth/FrameAccumulator.h"
#include "Kestrune/bluetooth/IMAADPCMDecoder.h"
#include "Kestrune/chromecast/ChromecastVoiceEndReason.h"

namespace kestrune {

class K4T4TVoiceSession final {
 public:
  // What the session tells its owner, the remote's Bluetooth bridge; every call is made
  // synchronously from the session's own work.
  class Listener {
   public:
    // A message for the remote's transmit characteristic.
    virtual void writeVoiceMessage(const lumaro::Bytes& message) = 0;
    // A stream began.
    virtual void voiceDidStart() = 0;
    // The stream ended.
    virtual void voiceDidStop(const ChromecastVoiceEndReason& reason) = 0;
    // Decoded audio of the stream with the given generation.
    virtual void voiceDidDecode(std::span<const std::int16_t> samples, std::int64_t generation) = 0;

   protected:
    ~Listener() = default;
  };

  // The longest audio notification decoded; a longer one is dropped whole.
  static constexpr std::size_t kMaximumNotificationBytes = 4096;
  // After the remote's AUDIO_STOP the stream ends this long after the last audio ...
  static constexpr lumaro::Duration kTailQuiet = std::chrono::milliseconds(120);
  // ... and is cut off when audio still arrives this long after the stop.
  static constexpr lumaro::Duration kTailLimit = std::chrono::seconds(1);

  // The listener outlives the session.
  explicit K4T4TVoiceSession(Listener& listener);
  K4T4TVoiceSession(const K4T4TVoiceSession&) = delete;
  K4T4TVoiceSession& operator=(const K4T4TVoiceSession&) = delete;

  // Checks a capability response and keeps it for this connection: version 1.0, the 16 kHz
  // ADPCM codec, a frame of 1 to 4096 bytes at 16000 Hz. False refuses it.
  bool acceptCapabilities(std::span<const std::uint8_t> message);
  // One control notification of the remote.
  void control(std::span<const std::uint8_t> message, lumaro::MonotonicTime now);
  // One audio notification of the remote.
  void audio(std::span<const std::uint8_t> notification, lumaro::MonotonicTime now);
  // Keeps the remote's microphone open while a stream is open and not stopping.
  void extend();
  // Ends the open stream from the host side with MIC_CLOSE; the remote's next start of the same
  // stream is refused. A negative count of interrupted samples counts as none.
  void cancel(std::string_view reason, lumaro::MonotonicTime now,
              std::int64_t interruptedSamples = 0);
  // Ends a stopping stream once its tail is over; nothing when a generation is given and the
  // open stream is another.
  void drain(lumaro::MonotonicTime now, std::optional<std::int64_t> expectedGeneration);
  // The owner clears a connection: the capabilities and stream identifiers are forgotten, so the
  // next connection negotiates afresh. Cancel an open stream first.
  void forgetConnection();

  // The remote's identity from its Device Information model number and manufacturer name.
  static bool matches(std::optional<std::string_view> model,
                      std::optional<std::string_view> manufacturer);
  // The remote's identity from its Device Information PnP ID value.
  static bool matchesPnP(std::span<const std::uint8_t> pnpID);

  const std::optional<ATVVCapabilities>& capabilities() const { return capabilities_; }
  bool active() const { return active_; }
  // Counts every stream begun; never reset.
  std::int64_t generation() const { return generation_; }
  // When the stopping stream may be drained; present only after the remote's AUDIO_STOP.
  std::optional<lumaro::MonotonicTime> stopDeadline() const { return stopDeadline_; }
  std::uint8_t sessionID() const { return sessionID_; }
  std::optional<std::uint8_t> cancelledSessionID() const { return cancelledSessionID_; }

 private:
  void streamStart(std::span<const std::uint8_t> message, lumaro::MonotonicTime now);
  void startSearch(lumaro::MonotonicTime now);
  void audioSync(std::span<const std::uint8_t> message, lumaro::MonotonicTime now);
  void stopRequested(lumaro::MonotonicTime now);
  void begin(lumaro::MonotonicTime now);
  void finish(const ChromecastVoiceEndReason& reason, lumaro::MonotonicTime now,
              std::int64_t interruptedSamples);
  void decodeFrame(std::span<const std::uint8_t> frame, lumaro::MonotonicTime now);
  void decodePending(lumaro::MonotonicTime now);
  void clearDeadlines();

  struct Sync {
    int predictor = 0;
    int stepIndex = 0;
  };

  Listener& listener_;
  std::optional<ATVVCapabilities> capabilities_;
  bool active_ = false;
  std::int64_t generation_ = 0;
  std::optional<lumaro::MonotonicTime> stopDeadline_;
  std::uint8_t sessionID_ = 0;
  std::optional<std::uint8_t> cancelledSessionID_;
  std::optional<lumaro::MonotonicTime> tailQuietDeadline_;
  std::optional<lumaro::MonotonicTime> tailLimitDeadline_;
  FrameAccumulator accumulator_;
  IMAADPCMDecoder decoder_;
  std::optional<Sync> pendingSync_;
  std::int64_t frames_ = 0;
  std::int64_t samples_ = 0;
  lumaro::MonotonicTime startedAt_{};
  bool firstPCM_ = false;
};

}  // namespace kestrune
