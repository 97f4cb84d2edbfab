// Fuzzes the Chromecast remote's voice session with a sequence of calls the input chooses:
// capability responses, control and audio notifications of any bytes, extends, host cancels,
// drains for the current or another stream and cleared connections, each after a step of time.
// Whatever the sequence, every stream that starts ends exactly once, generations only grow,
// no sample arrives outside the stream it is tagged with, and the session says it is active
// exactly while a stream is open.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "Foundation/Bytes.h"
#include "Foundation/Log.h"
#include "Foundation/Time.h"
#include "Kestrune/chromecast_driver/K4T4TVoiceSession.h"
#include "fuzz/FuzzBytes.h"
#include "fuzz/FuzzTarget.h"

namespace {

// What the session's callbacks have said so far.
struct VoiceFuzzStreams {
  bool open = false;
  std::int64_t generation = 0;
};

void voiceFuzzCheck(bool condition) {
  if (!condition)
    std::abort();
}

// Every line the session logs is one of its own.
class VoiceFuzzLogCheck final : public lumaro::LogSink {
 public:
  void write(std::string line) override { voiceFuzzCheck(line.starts_with("K4T4T ")); }
};

// Streams open and close in turn, and audio comes only inside one.
class VoiceFuzzListener final : public kestrune::K4T4TVoiceSession::Listener {
 public:
  explicit VoiceFuzzListener(VoiceFuzzStreams& streams) : streams_(streams) {}

  void writeVoiceMessage(const lumaro::Bytes& message) override {
    voiceFuzzCheck(message.size() == 2);
  }
  void voiceDidStart() override {
    voiceFuzzCheck(!streams_.open);
    voiceFuzzCheck(session->generation() > streams_.generation);
    streams_.open = true;
    streams_.generation = session->generation();
  }
  void voiceDidStop(const kestrune::ChromecastVoiceEndReason&) override {
    voiceFuzzCheck(streams_.open);
    streams_.open = false;
  }
  void voiceDidDecode(std::span<const std::int16_t> pcm, std::int64_t generation) override {
    voiceFuzzCheck(streams_.open && generation == streams_.generation && !pcm.empty());
  }

  const kestrune::K4T4TVoiceSession* session = nullptr;

 private:
  VoiceFuzzStreams& streams_;
};

}  // namespace

LUMARO_FUZZ_TARGET(k4t4t_voice_session)(const std::uint8_t* data, std::size_t size) {
  lumaro::fuzz::FuzzBytes bytes(data, size);
  VoiceFuzzStreams streams;
  VoiceFuzzLogCheck logCheck;
  const lumaro::ScopedLogSink logGuard(logCheck);
  VoiceFuzzListener listener(streams);
  kestrune::K4T4TVoiceSession session(listener);
  listener.session = &session;

  std::int64_t milliseconds = 0;
  while (!bytes.done()) {
    const std::uint8_t step = bytes.next();
    // The high bits move the clock, by up to 1.5 s in 0.1 s steps or by a few milliseconds.
    milliseconds += step & 0x80 ? (step >> 4 & 0x07) * 100 + 100 : step >> 4;
    const lumaro::MonotonicTime now = lumaro::uptimeAt(lumaro::fromMilliseconds(milliseconds));
    switch (step & 0x0F) {
      case 0: {
        // A version 1.0 response with the chosen codec mask and frame size, or raw bytes.
        const std::uint8_t codecs = bytes.next();
        const std::uint8_t frameHigh = bytes.next() & 0x1F;
        const std::uint8_t frameLow = bytes.next();
        const lumaro::Bytes response = {0x0B, 0x01, 0x00, codecs, 0x03, frameHigh, frameLow};
        session.acceptCapabilities(response);
        break;
      }
      case 1:
        session.acceptCapabilities(bytes.take(bytes.next() & 0x0F));
        break;
      case 2:
      case 3:
      case 4:
        session.control(bytes.take(bytes.next() & 0x0F), now);
        break;
      case 5:
        session.control({}, now);
        break;
      case 6:
      case 7:
      case 8: {
        // Audio of up to 4,600 bytes: the input's own bytes, then zeros.
        const std::size_t length = static_cast<std::size_t>(bytes.next()) * 18;
        lumaro::Bytes notification(length);
        const auto given = bytes.take(length);
        std::copy(given.begin(), given.end(), notification.begin());
        session.audio(notification, now);
        break;
      }
      case 9:
        session.extend();
        break;
      case 10:
        session.cancel("host_stop", now, static_cast<std::int8_t>(bytes.next()));
        break;
      case 11:
        session.drain(now, std::nullopt);
        break;
      case 12:
        session.drain(now, session.generation() - (bytes.next() & 0x01));
        break;
      case 13:
        // The owner clears a connection: the open stream is cancelled first.
        session.cancel("disconnect", now, 0);
        session.forgetConnection();
        voiceFuzzCheck(!session.capabilities() && !session.cancelledSessionID());
        break;
      default:
        // The messages of a stream the remote drives, complete.
        session.control(lumaro::Bytes{0x08}, now);
        session.control(lumaro::Bytes{0x04, 0x00, 0x02, bytes.next()}, now);
        session.control(lumaro::Bytes{0x00}, now);
        break;
    }
    voiceFuzzCheck(session.active() == streams.open);
    voiceFuzzCheck(session.generation() == streams.generation);
    voiceFuzzCheck(!session.stopDeadline() || session.active());
  }
  session.cancel("disconnect", lumaro::uptimeAt(lumaro::fromMilliseconds(milliseconds)), 0);
  voiceFuzzCheck(!streams.open && !session.active());
  return 0;
}
