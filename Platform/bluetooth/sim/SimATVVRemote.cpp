#include "Platform/bluetooth/sim/SimATVVRemote.h"

#include <algorithm>
#include <utility>

#include "Foundation/dispatch/MainQueue.h"
#include "Platform/bluetooth/sim/SimBluetoothLowEnergy.h"

namespace lumaro::platform {

namespace {

// The ATVV messages, by their first byte. Host to remote:
constexpr std::uint8_t capabilitiesRequest = 0x0A;
constexpr std::uint8_t microphoneOpen = 0x0C;
constexpr std::uint8_t microphoneClose = 0x0D;
// Remote to host:
constexpr std::uint8_t capabilitiesAnswerByte = 0x0B;
constexpr std::uint8_t streamStart = 0x04;
constexpr std::uint8_t streamStop = 0x00;
constexpr std::uint8_t openMicrophoneRequest = 0x08;
constexpr std::uint8_t audioSync = 0x0A;

Uuid voiceUuid(std::uint8_t characteristic) {
  // AB5E000x-5A21-4F05-BC7D-AF01F617B664
  return Uuid(Uuid::Bytes{0xAB, 0x5E, 0x00, characteristic, 0x5A, 0x21, 0x4F, 0x05, 0xBC, 0x7D,
                          0xAF, 0x01, 0xF6, 0x17, 0xB6, 0x64});
}

}  // namespace

Uuid SimATVVRemote::voiceServiceUuid() {
  return voiceUuid(0x01);
}
Uuid SimATVVRemote::commandUuid() {
  return voiceUuid(0x02);
}
Uuid SimATVVRemote::audioUuid() {
  return voiceUuid(0x03);
}
Uuid SimATVVRemote::controlUuid() {
  return voiceUuid(0x04);
}
Uuid SimATVVRemote::deviceInformationServiceUuid() {
  return bluetoothUuid(0x180A);
}
Uuid SimATVVRemote::modelNumberUuid() {
  return bluetoothUuid(0x2A24);
}
Uuid SimATVVRemote::manufacturerNameUuid() {
  return bluetoothUuid(0x2A29);
}

Bytes SimATVVRemote::capabilitiesAnswer(const Capabilities& capabilities) {
  const auto major = static_cast<std::uint8_t>(capabilities.version >> 8);
  const auto minor = static_cast<std::uint8_t>(capabilities.version & 0xFF);
  const auto frameHigh = static_cast<std::uint8_t>(capabilities.frameSize >> 8);
  const auto frameLow = static_cast<std::uint8_t>(capabilities.frameSize & 0xFF);
  if (major != 0) {
    return {capabilitiesAnswerByte,   major,     minor,   capabilities.codecs,
            capabilities.interaction, frameHigh, frameLow};
  }
  return {capabilitiesAnswerByte,
          major,
          minor,
          0x00,
          capabilities.codecs,
          frameHigh,
          frameLow,
          0x00,
          0x00};
}

SimATVVRemote::SimATVVRemote(SimBluetoothLowEnergy& host, Presence presence,
                             GattProperties commandProperties, Capabilities capabilities)
    : queue_(host.queue()),
      presence_(std::move(presence)),
      capabilities_(capabilities),
      peripheral_(host, presence_.identifier) {
  peripheral_.setName(presence_.name);
  peripheral_.setBonded(presence_.bonded);
  const auto voice = peripheral_.addService(voiceServiceUuid());
  voice_.command = peripheral_.addCharacteristic(voice, commandUuid(), commandProperties);
  voice_.audio = peripheral_.addCharacteristic(voice, audioUuid(), GattProperty::notify);
  voice_.control = peripheral_.addCharacteristic(voice, controlUuid(), GattProperty::notify);
  writes_ = peripheral_.writeReceived().connect(
      [this](std::uint16_t handle, const Bytes& value, GattWriteType) { received(handle, value); });
  links_ = peripheral_.linkChanged().connect([this](bool linked) { linkChanged(linked); });
  subscriptions_ = peripheral_.subscriptionChanged().connect(
      [this](std::uint16_t handle, bool subscribed) { subscriptionChanged(handle, subscribed); });
}

SimATVVRemote::~SimATVVRemote() {
  pump_.cancel();
}

void SimATVVRemote::appear() {
  if (presence_.linkedToSystem) {
    peripheral_.linkToSystem();
  }
  refreshAdvertising();
}

Bytes SimATVVRemote::answer() const {
  return answerOverride_ ? *answerOverride_ : capabilitiesAnswer(capabilities_);
}

void SimATVVRemote::subscriptionChanged(std::uint16_t handle, bool subscribed) {
  if (subscribed && answersUnasked_ && handle == voice_.control) {
    peripheral_.notify(voice_.control, answer());
  }
}

void SimATVVRemote::received(std::uint16_t handle, const Bytes& value) {
  if (handle != voice_.command) {
    return;
  }
  commands_.push_back(value);
  if (value.empty()) {
    return;
  }
  switch (value[0]) {
    case capabilitiesRequest:
      if (!ignoresCapabilities_) {
        peripheral_.notify(voice_.control, answer());
      }
      break;
    case microphoneOpen:
      microphoneOpen_ = true;
      if (!ignoresMicrophoneOpen_ && !streaming_) {
        startStream();
      }
      break;
    case microphoneClose:
      microphoneOpen_ = false;
      stopStream(StopReason::release);
      break;
    default:
      break;
  }
}

void SimATVVRemote::linkChanged(bool linked) {
  if (!linked) {
    endStream();
  }
  refreshAdvertising();
}

void SimATVVRemote::askToOpenMicrophone() {
  peripheral_.notify(voice_.control, {openMicrophoneRequest});
}

void SimATVVRemote::startStream() {
  ++session_;
  streaming_ = true;
  peripheral_.notify(voice_.control, {streamStart, capabilities_.interaction, codec_, session_});
}

void SimATVVRemote::streamAudio(const Bytes& adpcm, Pacing pacing) {
  const std::size_t size = std::max<std::size_t>(pacing.notificationBytes, 1);
  for (std::size_t offset = 0; offset < adpcm.size(); offset += size) {
    const std::size_t end = std::min(adpcm.size(), offset + size);
    audio_.push_back(Chunk{Bytes(adpcm.begin() + static_cast<std::ptrdiff_t>(offset),
                                 adpcm.begin() + static_cast<std::ptrdiff_t>(end)),
                           pacing.interval});
  }
  if (!pump_.isPending()) {
    pump_.replace(queue_.postAfter(Duration::zero(), [this] { sendNextAudio(); }));
  }
}

void SimATVVRemote::sendNextAudio() {
  if (audio_.empty()) {
    if (finishReason_) {
      sendStop(*std::exchange(finishReason_, std::nullopt));
    }
    return;
  }
  Chunk chunk = std::move(audio_.front());
  audio_.pop_front();
  sendAudio(chunk.bytes);
  pump_.replace(queue_.postAfter(chunk.interval, [this] { sendNextAudio(); }));
}

void SimATVVRemote::finishStream(StopReason reason) {
  if (pump_.isPending()) {
    finishReason_ = reason;
  } else {
    sendStop(reason);
  }
}

void SimATVVRemote::stopStream(StopReason reason) {
  pump_.cancel();
  audio_.clear();
  finishReason_.reset();
  if (streaming_) {
    sendStop(reason);
  }
}

void SimATVVRemote::sendStop(StopReason reason) {
  streaming_ = false;
  microphoneOpen_ = false;
  peripheral_.notify(voice_.control, {streamStop, static_cast<std::uint8_t>(reason)});
}

void SimATVVRemote::sendSync(std::int16_t predictor, std::uint8_t stepIndex) {
  const auto raw = static_cast<std::uint16_t>(predictor);
  peripheral_.notify(voice_.control,
                     {audioSync, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(raw >> 8),
                      static_cast<std::uint8_t>(raw & 0xFF), stepIndex});
}

void SimATVVRemote::sendControl(const Bytes& message) {
  peripheral_.notify(voice_.control, message);
}

void SimATVVRemote::sendAudio(const Bytes& notification) {
  audioSent_.insert(audioSent_.end(), notification.begin(), notification.end());
  peripheral_.notify(voice_.audio, notification);
}

void SimATVVRemote::rename(std::optional<std::string> name) {
  peripheral_.setName(std::move(name));
}

void SimATVVRemote::ignoreCapabilitiesRequests(bool ignore) {
  ignoresCapabilities_ = ignore;
}

void SimATVVRemote::answerCapabilitiesWith(Bytes answer) {
  answerOverride_ = std::move(answer);
}

void SimATVVRemote::answerCapabilitiesUnasked(bool unasked) {
  answersUnasked_ = unasked;
}

void SimATVVRemote::announceCodec(std::uint8_t codec) {
  codec_ = codec;
}

void SimATVVRemote::ignoreMicrophoneOpen(bool ignore) {
  ignoresMicrophoneOpen_ = ignore;
}

void SimATVVRemote::dropConnection() {
  endStream();
  peripheral_.disconnect(bluetoothHostError(BluetoothHostError::peripheralDisconnected));
}

void SimATVVRemote::powerOff() {
  if (!poweredOn_) {
    return;
  }
  poweredOn_ = false;
  goQuiet(bluetoothHostError(BluetoothHostError::connectionTimeout));
}

void SimATVVRemote::powerOn() {
  if (poweredOn_) {
    return;
  }
  poweredOn_ = true;
  comeBack();
}

void SimATVVRemote::sleep() {
  if (asleep_ || !poweredOn_) {
    return;
  }
  asleep_ = true;
  goQuiet(bluetoothHostError(BluetoothHostError::peripheralDisconnected));
}

void SimATVVRemote::wake() {
  if (!asleep_) {
    return;
  }
  asleep_ = false;
  comeBack();
}

std::size_t SimATVVRemote::queuedAudioBytes() const {
  std::size_t total = 0;
  for (const Chunk& chunk : audio_) {
    total += chunk.bytes.size();
  }
  return total;
}

void SimATVVRemote::endStream() {
  pump_.cancel();
  audio_.clear();
  finishReason_.reset();
  streaming_ = false;
  microphoneOpen_ = false;
}

void SimATVVRemote::goQuiet(const SystemError& reason) {
  endStream();
  peripheral_.stopAdvertising();
  peripheral_.disconnect(reason);
}

void SimATVVRemote::comeBack() {
  if (!poweredOn_ || asleep_) {
    return;
  }
  if (presence_.linkedToSystem) {
    peripheral_.linkToSystem();
  }
  refreshAdvertising();
}

void SimATVVRemote::refreshAdvertising() {
  if (!poweredOn_ || asleep_ || peripheral_.isLinked()) {
    peripheral_.stopAdvertising();
    return;
  }
  if (peripheral_.isAdvertising()) {
    return;
  }
  AdvertisementData advertisement;
  advertisement.localName = presence_.advertisedName;
  if (presence_.advertisesVoiceService) {
    advertisement.serviceUuids.push_back(voiceServiceUuid());
  }
  peripheral_.startAdvertising(std::move(advertisement));
}

}  // namespace lumaro::platform
