#pragma once

// The remote's side of ATVV (Android TV voice over Bluetooth Low Energy) on a simulated device of
// a SimBluetoothLowEnergy host, shared by the simulated voice remotes built on it. It offers the
// voice service (command, audio and control characteristics), answers the capabilities request,
// opens its microphone when the host asks, starts, feeds and stops streams, asks the host for
// the microphone and sends audio syncs. Audio is the IMA ADPCM bytes a test hands it, sent as
// notifications at a steady pace on the main queue's clock. Faults on demand: no answer, a
// chosen or unasked answer, a wrong codec, a dropped link, power off, sleep. It advertises only
// while awake, powered and unlinked, as a remote does. Main queue only; a remote type derives
// from it, adds its other services and then calls appear().

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Signal.h"
#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Platform/bluetooth/Gatt.h"
#include "Platform/bluetooth/sim/SimPeripheral.h"

namespace lumaro {
class MainQueue;
}

namespace lumaro::platform {

class SimBluetoothLowEnergy;

class SimATVVRemote {
 public:
  // What the remote announces in its capabilities answer.
  struct Capabilities {
    std::uint16_t version = 0x0100;  // major in the high byte
    std::uint8_t codecs = 0x03;      // bit 0x02: 16 kHz ADPCM, bit 0x01: 8 kHz ADPCM
    std::uint8_t interaction = 0x01;
    std::uint16_t frameSize = 120;  // bytes per ADPCM frame
  };

  // The reason byte of a stream stop.
  enum class StopReason : std::uint8_t { release = 0x00, timeout = 0x08 };

  // How audio is cut into notifications and how far apart they go out.
  struct Pacing {
    std::size_t notificationBytes = 120;
    Duration interval = fromMilliseconds(15);
  };

  // The attribute handles of the voice service's characteristics.
  struct VoiceHandles {
    std::uint16_t command = 0;
    std::uint16_t audio = 0;
    std::uint16_t control = 0;
  };

  // The GATT identifiers of the voice service and of the Device Information service.
  static Uuid voiceServiceUuid();
  static Uuid commandUuid();
  static Uuid audioUuid();
  static Uuid controlUuid();
  static Uuid deviceInformationServiceUuid();
  static Uuid modelNumberUuid();
  static Uuid manufacturerNameUuid();

  // The capabilities answer for those capabilities: the seven-byte layout from version 1.0 on,
  // the nine-byte layout before.
  static Bytes capabilitiesAnswer(const Capabilities& capabilities);

  SimATVVRemote(const SimATVVRemote&) = delete;
  SimATVVRemote& operator=(const SimATVVRemote&) = delete;
  virtual ~SimATVVRemote();

  // The device underneath, for its generic faults and observations.
  SimPeripheral& peripheral() { return peripheral_; }
  const VoiceHandles& voiceHandles() const { return voice_; }

  // Voice. A microphone-open command from the host starts a stream; a microphone-close command
  // ends a running one with a stop (release), dropping the audio still queued.
  // Sends the request that the host open the microphone (as when the voice key is pressed).
  void askToOpenMicrophone();
  // Sends a stream start (the interaction value, the codec byte and the next session byte), also
  // while a stream runs.
  void startStream();
  // Queues the ADPCM bytes after any audio still queued and sends them as audio notifications,
  // the first on the next turn and each further one an interval after the one before. Sends no
  // stream start of its own.
  void streamAudio(const Bytes& adpcm, Pacing pacing);
  void streamAudio(const Bytes& adpcm) { streamAudio(adpcm, Pacing{}); }
  // Sends the stream stop once the queued audio has gone out (as when the key is released after
  // speaking).
  void finishStream(StopReason reason = StopReason::release);
  // Sends the stream stop now and drops the queued audio; nothing without a running stream.
  void stopStream(StopReason reason = StopReason::release);
  // Sends an audio sync that re-seeds the host's decoder.
  void sendSync(std::int16_t predictor, std::uint8_t stepIndex);
  // Sends bytes as they are, on the control or the audio characteristic.
  void sendControl(const Bytes& message);
  void sendAudio(const Bytes& notification);
  void rename(std::optional<std::string> name);

  // Faults.
  // Leaves capabilities requests unanswered while set.
  void ignoreCapabilitiesRequests(bool ignore = true);
  // Answers every later capabilities request with these bytes instead.
  void answerCapabilitiesWith(Bytes answer);
  // While set, the remote sends its capabilities answer as soon as a central switches the
  // control notifications on, before any request.
  void answerCapabilitiesUnasked(bool unasked = true);
  // Later stream starts carry this codec byte (2: 16 kHz ADPCM; 1: 8 kHz, which hosts refuse).
  void announceCodec(std::uint8_t codec);
  // Leaves microphone-open commands without a stream start while set.
  void ignoreMicrophoneOpen(bool ignore = true);
  // Ends every link now, as a remote that drops out mid-stream; it advertises again.
  void dropConnection();
  // Power removed: every link ends with a connection time-out, nothing is advertised, and
  // connection requests wait; power back: it advertises (and is relinked to the host when it
  // was set up so).
  void powerOff();
  void powerOn();
  // Asleep: the remote ends its links itself and stops advertising; awake (a key press): as
  // after power back.
  void sleep();
  void wake();

  // What the remote has seen and done.
  // Commands the host wrote to the command characteristic that reached the remote, in order.
  const std::vector<Bytes>& commandsReceived() const { return commands_; }
  bool isStreaming() const { return streaming_; }
  bool isMicrophoneOpen() const { return microphoneOpen_; }
  // The session byte of the latest stream start; 0 before the first.
  std::uint8_t session() const { return session_; }
  std::size_t queuedAudioBytes() const;
  // Every byte sent as an audio notification, in order, whether or not a central listened.
  const Bytes& audioSent() const { return audioSent_; }
  bool isPoweredOn() const { return poweredOn_; }
  bool isAsleep() const { return asleep_; }

 protected:
  // Who the remote is and how it shows itself.
  struct Presence {
    Uuid identifier{};
    // The device name a central reads once connected, and the local name it advertises.
    std::optional<std::string> name;
    std::optional<std::string> advertisedName;
    bool advertisesVoiceService = true;
    bool bonded = true;
    // Linked to the host from the start (as a paired remote is for its buttons), so it does
    // not advertise and is found among the host's connected peripherals.
    bool linkedToSystem = false;
  };

  // Builds the voice service first, with the command characteristic's properties.
  SimATVVRemote(SimBluetoothLowEnergy& host, Presence presence, GattProperties commandProperties,
                Capabilities capabilities);
  // Goes on the air (or onto the host's links) once the remote's services are complete.
  void appear();
  const Capabilities& capabilities() const { return capabilities_; }

 private:
  struct Chunk {
    Bytes bytes;
    Duration interval;
  };

  void received(std::uint16_t handle, const Bytes& value);
  void linkChanged(bool linked);
  void subscriptionChanged(std::uint16_t handle, bool subscribed);
  Bytes answer() const;
  void sendNextAudio();
  void sendStop(StopReason reason);
  void endStream();
  void goQuiet(const SystemError& reason);
  void comeBack();
  void refreshAdvertising();

  MainQueue& queue_;
  Presence presence_;
  Capabilities capabilities_;
  SimPeripheral peripheral_;
  VoiceHandles voice_;
  std::vector<Bytes> commands_;
  std::optional<Bytes> answerOverride_;
  bool ignoresCapabilities_ = false;
  bool answersUnasked_ = false;
  bool ignoresMicrophoneOpen_ = false;
  std::uint8_t codec_ = 2;
  bool streaming_ = false;
  bool microphoneOpen_ = false;
  std::uint8_t session_ = 0;
  std::deque<Chunk> audio_;
  Bytes audioSent_;
  std::optional<StopReason> finishReason_;
  bool poweredOn_ = true;
  bool asleep_ = false;
  TimerSlot pump_;
  // What the device hears reaches the remote while it lives. Declared last: they end first.
  Subscription writes_;
  Subscription links_;
  Subscription subscriptions_;
};

}  // namespace lumaro::platform
