#include "Kestrune/chromecast_driver/K4T4TVoiceSession.h"

#include <algorithm>
#include <string>
#include <utility>

#include "Foundation/Log.h"
#include "Kestrune/bluetooth/PCMPostprocessor.h"
#include "Kestrune/chromecast_driver/K4T4TIdentityText.h"

namespace kestrune {

namespace {

constexpr std::size_t audioStartLength = 4;
constexpr std::size_t audioSyncLength = 7;

// The host's commands go out in their version 1.0 forms only: only 1.0 capabilities are ever
// accepted.
constexpr std::uint16_t acceptedVersion = 0x0100;
constexpr std::uint8_t adpcm16kHzCodecBit = 0x02;
constexpr double acceptedSampleRate = 16000.0;
constexpr int acceptedStepIndexLimit = IMAADPCMDecoder::maximumStepIndex + 1;

constexpr std::uint16_t googleVendorID = 0x18D1;
constexpr std::uint16_t chromecastRemoteProductID = 0x9450;
constexpr std::size_t pnpIDLength = 7;

// Whole milliseconds from `from` to `to`, truncated; 0 when `to` is earlier.
std::int64_t elapsedMilliseconds(lumaro::MonotonicTime from, lumaro::MonotonicTime to) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
  return std::max<std::int64_t>(elapsed, 0);
}

}  // namespace

K4T4TVoiceSession::K4T4TVoiceSession(Listener& listener) : listener_(listener) {}

bool K4T4TVoiceSession::acceptCapabilities(std::span<const std::uint8_t> message) {
  std::optional<ATVVCapabilities> parsed = ATVVCapabilities::parse(message);
  if (!parsed)
    return false;
  // The shared reader takes a frame size of 0 as the default one; this remote must name its own.
  const int frameSize = message[5] << 8 | message[6];
  const bool supported = parsed->version == acceptedVersion &&
                         (parsed->codecs & adpcm16kHzCodecBit) != 0 && frameSize >= 1 &&
                         frameSize <= static_cast<int>(kMaximumNotificationBytes) &&
                         parsed->sampleRate == acceptedSampleRate;
  if (!supported)
    return false;
  parsed->frameSize = frameSize;
  capabilities_ = parsed;
  lumaro::writeLog("K4T4T CAPS phase=ready codec=2 frame_bytes=" + std::to_string(frameSize));
  return true;
}

void K4T4TVoiceSession::control(std::span<const std::uint8_t> message, lumaro::MonotonicTime now) {
  if (!capabilities_ || message.empty())
    return;
  switch (message[0]) {
    case ATVVProtocol::streamStopType:
      stopRequested(now);
      break;
    case ATVVProtocol::streamStartType:
      streamStart(message, now);
      break;
    case ATVVProtocol::microphoneOpenRequestType:
      startSearch(now);
      break;
    case ATVVProtocol::audioSyncType:
      if (active_)
        audioSync(message, now);
      break;
    default:
      break;
  }
}

void K4T4TVoiceSession::stopRequested(lumaro::MonotonicTime now) {
  if (!active_ || stopDeadline_)
    return;
  tailQuietDeadline_ = now + kTailQuiet;
  tailLimitDeadline_ = now + kTailLimit;
  stopDeadline_ = tailQuietDeadline_;
}

void K4T4TVoiceSession::streamStart(std::span<const std::uint8_t> message,
                                    lumaro::MonotonicTime now) {
  if (message.size() < audioStartLength || message[2] != capabilities_->selectedCodec) {
    cancel("invalid_stream_start", now, 0);
    return;
  }
  const std::uint8_t stream = message[3];
  if (cancelledSessionID_ == stream) {
    lumaro::writeLog("K4T4T VOICE phase=ignored reason=cancelled_stream_start generation=" +
                     std::to_string(generation_));
    listener_.writeVoiceMessage({ATVVProtocol::microphoneCloseType, stream});
    return;
  }
  if (stopDeadline_)
    finish(ChromecastVoiceEndReason::HoldRelease{}, now, 0);
  sessionID_ = stream;
  if (!active_)
    begin(now);
}

void K4T4TVoiceSession::startSearch(lumaro::MonotonicTime now) {
  if (stopDeadline_)
    finish(ChromecastVoiceEndReason::HoldRelease{}, now, 0);
  if (active_)
    return;
  cancelledSessionID_.reset();
  begin(now);
  listener_.writeVoiceMessage({ATVVProtocol::microphoneOpenType, 0x00});
}

void K4T4TVoiceSession::audioSync(std::span<const std::uint8_t> message,
                                  lumaro::MonotonicTime now) {
  if (message.size() < audioSyncLength || message[6] >= acceptedStepIndexLimit)
    return;
  decodePending(now);
  const auto predictor = static_cast<std::int16_t>(message[4] << 8 | message[5]);
  pendingSync_ = Sync{predictor, message[6]};
}

void K4T4TVoiceSession::audio(std::span<const std::uint8_t> notification,
                              lumaro::MonotonicTime now) {
  if (!capabilities_ || !active_ || notification.empty() ||
      notification.size() > kMaximumNotificationBytes)
    return;
  if (tailLimitDeadline_) {
    if (now >= *tailLimitDeadline_) {
      // Each ADPCM byte holds two samples.
      cancel("tail_timeout", now, 2 * static_cast<std::int64_t>(notification.size()));
      return;
    }
    tailQuietDeadline_ = std::max(now + kTailQuiet, *tailQuietDeadline_);
    stopDeadline_ = std::min(*tailLimitDeadline_, *tailQuietDeadline_);
  }
  const std::int64_t stream = generation_;
  for (const lumaro::Bytes& frame : accumulator_.append(notification, capabilities_->frameSize)) {
    // A stream the owner ended from a sample callback gets none of the remaining frames.
    if (!active_ || generation_ != stream)
      return;
    decodeFrame(frame, now);
  }
}

void K4T4TVoiceSession::extend() {
  if (!active_ || stopDeadline_ || !capabilities_)
    return;
  listener_.writeVoiceMessage({ATVVProtocol::microphoneExtendType, sessionID_});
  lumaro::writeLog("K4T4T VOICE phase=sustained generation=" + std::to_string(generation_));
}

void K4T4TVoiceSession::cancel(std::string_view reason, lumaro::MonotonicTime now,
                               std::int64_t interruptedSamples) {
  if (!active_)
    return;
  cancelledSessionID_ = sessionID_;
  if (capabilities_)
    listener_.writeVoiceMessage({ATVVProtocol::microphoneCloseType, sessionID_});
  finish(ChromecastVoiceEndReason::Cancelled{std::string(reason)}, now, interruptedSamples);
}

void K4T4TVoiceSession::drain(lumaro::MonotonicTime now,
                              std::optional<std::int64_t> expectedGeneration) {
  if (expectedGeneration && *expectedGeneration != generation_)
    return;
  if (!active_ || !stopDeadline_ || now < *stopDeadline_)
    return;
  // Audio still arriving at the limit cuts the stream off.
  if (tailQuietDeadline_ && tailLimitDeadline_ && *tailLimitDeadline_ < *tailQuietDeadline_ &&
      now >= *tailLimitDeadline_) {
    cancel("tail_timeout", now, 0);
    return;
  }
  finish(ChromecastVoiceEndReason::HoldRelease{}, now, 0);
}

void K4T4TVoiceSession::forgetConnection() {
  capabilities_.reset();
  sessionID_ = 0;
  cancelledSessionID_.reset();
}

void K4T4TVoiceSession::finish(const ChromecastVoiceEndReason& reason, lumaro::MonotonicTime now,
                               std::int64_t interruptedSamples) {
  if (!active_)
    return;
  const bool normal = reason.completion() == "normal";
  std::int64_t interrupted = 0;
  if (normal) {
    decodePending(now);
    // The owner may have ended the stream from the sample callback.
    if (!active_)
      return;
  } else {
    interrupted = std::max<std::int64_t>(interruptedSamples, 0) +
                  2 * static_cast<std::int64_t>(accumulator_.takePending().size());
  }
  active_ = false;
  pendingSync_.reset();
  clearDeadlines();
  std::string line = "K4T4T VOICE phase=completed generation=" + std::to_string(generation_);
  line += " completion=";
  line += reason.completion();
  line += " reason=" + reason.logText();
  line += " frames=" + std::to_string(frames_);
  line += " samples=" + std::to_string(samples_);
  line += " audio_interrupted_samples=" + std::to_string(interrupted);
  line += " elapsed_ms=" + std::to_string(elapsedMilliseconds(startedAt_, now));
  lumaro::writeLog(std::move(line));
  listener_.voiceDidStop(reason);
}

void K4T4TVoiceSession::begin(lumaro::MonotonicTime now) {
  active_ = true;
  ++generation_;
  firstPCM_ = false;
  frames_ = 0;
  samples_ = 0;
  startedAt_ = now;
  clearDeadlines();
  accumulator_.takePending();
  pendingSync_.reset();
  decoder_.reset();
  lumaro::writeLog("K4T4T VOICE phase=started generation=" + std::to_string(generation_));
  listener_.voiceDidStart();
}

void K4T4TVoiceSession::decodeFrame(std::span<const std::uint8_t> frame,
                                    lumaro::MonotonicTime now) {
  if (pendingSync_) {
    decoder_.applySync(pendingSync_->predictor, pendingSync_->stepIndex);
    pendingSync_.reset();
  }
  const std::vector<std::int16_t> decoded = decoder_.decode(frame);
  const std::vector<std::int16_t> pcm = PCMPostprocessor::process(decoded, 0.0);
  ++frames_;
  samples_ += static_cast<std::int64_t>(pcm.size());
  if (!firstPCM_) {
    firstPCM_ = true;
    lumaro::writeLog(
        "K4T4T AUDIO phase=first_pcm generation=" + std::to_string(generation_) +
        " trigger_down_to_first_pcm_ms=" + std::to_string(elapsedMilliseconds(startedAt_, now)));
  }
  listener_.voiceDidDecode(pcm, generation_);
}

void K4T4TVoiceSession::decodePending(lumaro::MonotonicTime now) {
  const lumaro::Bytes pending = accumulator_.takePending();
  if (!pending.empty())
    decodeFrame(pending, now);
}

void K4T4TVoiceSession::clearDeadlines() {
  stopDeadline_.reset();
  tailQuietDeadline_.reset();
  tailLimitDeadline_.reset();
}

bool K4T4TVoiceSession::matches(std::optional<std::string_view> model,
                                std::optional<std::string_view> manufacturer) {
  const std::optional<std::string> normalizedModel = normalizedIdentityText(model);
  const std::optional<std::string> normalizedManufacturer = normalizedIdentityText(manufacturer);
  if (!normalizedModel || !normalizedManufacturer)
    return false;
  return (*normalizedModel == "hid_mouse" && *normalizedManufacturer == "zhuhai_jieli") ||
         (*normalizedModel == "a0" && *normalizedManufacturer == "google inc.");
}

bool K4T4TVoiceSession::matchesPnP(std::span<const std::uint8_t> pnpID) {
  if (pnpID.size() != pnpIDLength || (pnpID[0] != 1 && pnpID[0] != 2))
    return false;
  const int vendor = pnpID[1] | pnpID[2] << 8;
  const int product = pnpID[3] | pnpID[4] << 8;
  return vendor == googleVendorID && product == chromecastRemoteProductID;
}

}  // namespace kestrune
