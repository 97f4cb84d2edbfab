#include "Platform/bluetooth/sim/SimXiaomiVoiceRemote.h"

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

Uuid SimXiaomiVoiceRemote::voiceServiceUuid() {
  return voiceUuid(0x01);
}
Uuid SimXiaomiVoiceRemote::commandUuid() {
  return voiceUuid(0x02);
}
Uuid SimXiaomiVoiceRemote::audioUuid() {
  return voiceUuid(0x03);
}
Uuid SimXiaomiVoiceRemote::controlUuid() {
  return voiceUuid(0x04);
}
Uuid SimXiaomiVoiceRemote::batteryServiceUuid() {
  return bluetoothUuid(0x180F);
}
Uuid SimXiaomiVoiceRemote::batteryLevelUuid() {
  return bluetoothUuid(0x2A19);
}
Uuid SimXiaomiVoiceRemote::batteryLevelStatusUuid() {
  return bluetoothUuid(0x2BED);
}
Uuid SimXiaomiVoiceRemote::deviceInformationServiceUuid() {
  return bluetoothUuid(0x180A);
}
Uuid SimXiaomiVoiceRemote::modelNumberUuid() {
  return bluetoothUuid(0x2A24);
}

Bytes SimXiaomiVoiceRemote::capabilitiesAnswer(const Capabilities& capabilities) {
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

SimXiaomiVoiceRemote::SimXiaomiVoiceRemote(SimBluetoothLowEnergy& host, Setup setup)
    : queue_(host.queue()), setup_(std::move(setup)), peripheral_(host, setup_.identifier) {
  build();
  peripheral_.onWrite(
      [this](std::uint16_t handle, const Bytes& value, GattWriteType) { received(handle, value); });
  peripheral_.onLinkChange([this](bool linked) { linkChanged(linked); });
  if (setup_.linkedToSystem) {
    peripheral_.linkToSystem();
  }
  refreshAdvertising();
}

SimXiaomiVoiceRemote::~SimXiaomiVoiceRemote() {
  pump_.cancel();
  peripheral_.onWrite(nullptr);
  peripheral_.onLinkChange(nullptr);
}

void SimXiaomiVoiceRemote::build() {
  peripheral_.setName(setup_.name);
  peripheral_.setBonded(setup_.bonded);

  const auto voice = peripheral_.addService(voiceServiceUuid());
  GattProperties command = GattProperty::write;
  if (setup_.commandTakesWriteWithoutResponse) {
    command = command | GattProperty::writeWithoutResponse;
  }
  handles_.command = peripheral_.addCharacteristic(voice, commandUuid(), command);
  handles_.audio = peripheral_.addCharacteristic(voice, audioUuid(), GattProperty::notify);
  handles_.control = peripheral_.addCharacteristic(voice, controlUuid(), GattProperty::notify);

  if (setup_.hasBatteryService) {
    const auto battery = peripheral_.addService(batteryServiceUuid());
    handles_.batteryLevel = peripheral_.addCharacteristic(
        battery, batteryLevelUuid(), setup_.batteryLevelProperties, setup_.batteryLevel);
    if (setup_.batteryLevelStatus) {
      handles_.batteryLevelStatus = peripheral_.addCharacteristic(
          battery, batteryLevelStatusUuid(), setup_.batteryLevelStatusProperties,
          setup_.batteryLevelStatus);
    }
  }

  const auto information = peripheral_.addService(deviceInformationServiceUuid());
  handles_.modelNumber = peripheral_.addCharacteristic(
      information, modelNumberUuid(), GattProperty::read, bytesOf(setup_.modelNumber));
}

void SimXiaomiVoiceRemote::received(std::uint16_t handle, const Bytes& value) {
  if (handle != handles_.command) {
    return;
  }
  commands_.push_back(value);
  if (value.empty()) {
    return;
  }
  switch (value[0]) {
    case capabilitiesRequest:
      if (!ignoresCapabilities_) {
        peripheral_.notify(handles_.control, answerOverride_
                                                 ? *answerOverride_
                                                 : capabilitiesAnswer(setup_.capabilities));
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

void SimXiaomiVoiceRemote::linkChanged(bool linked) {
  if (!linked) {
    endStream();
  }
  refreshAdvertising();
}

void SimXiaomiVoiceRemote::askToOpenMicrophone() {
  peripheral_.notify(handles_.control, {openMicrophoneRequest});
}

void SimXiaomiVoiceRemote::startStream() {
  ++session_;
  streaming_ = true;
  peripheral_.notify(handles_.control,
                     {streamStart, setup_.capabilities.interaction, codec_, session_});
}

void SimXiaomiVoiceRemote::streamAudio(const Bytes& adpcm, Pacing pacing) {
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

void SimXiaomiVoiceRemote::sendNextAudio() {
  if (audio_.empty()) {
    if (finishReason_) {
      sendStop(*std::exchange(finishReason_, std::nullopt));
    }
    return;
  }
  Chunk chunk = std::move(audio_.front());
  audio_.pop_front();
  peripheral_.notify(handles_.audio, chunk.bytes);
  pump_.replace(queue_.postAfter(chunk.interval, [this] { sendNextAudio(); }));
}

void SimXiaomiVoiceRemote::finishStream(StopReason reason) {
  if (pump_.isPending()) {
    finishReason_ = reason;
  } else {
    sendStop(reason);
  }
}

void SimXiaomiVoiceRemote::stopStream(StopReason reason) {
  pump_.cancel();
  audio_.clear();
  finishReason_.reset();
  if (streaming_) {
    sendStop(reason);
  }
}

void SimXiaomiVoiceRemote::sendStop(StopReason reason) {
  streaming_ = false;
  microphoneOpen_ = false;
  peripheral_.notify(handles_.control, {streamStop, static_cast<std::uint8_t>(reason)});
}

void SimXiaomiVoiceRemote::sendSync(std::int16_t predictor, std::uint8_t stepIndex) {
  const auto raw = static_cast<std::uint16_t>(predictor);
  peripheral_.notify(handles_.control,
                     {audioSync, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(raw >> 8),
                      static_cast<std::uint8_t>(raw & 0xFF), stepIndex});
}

void SimXiaomiVoiceRemote::sendControl(const Bytes& message) {
  peripheral_.notify(handles_.control, message);
}

void SimXiaomiVoiceRemote::sendAudio(const Bytes& notification) {
  peripheral_.notify(handles_.audio, notification);
}

void SimXiaomiVoiceRemote::setBatteryLevel(const Bytes& value) {
  if (handles_.batteryLevel) {
    peripheral_.notify(*handles_.batteryLevel, value);
  }
}

void SimXiaomiVoiceRemote::setBatteryLevelStatus(const Bytes& value) {
  if (handles_.batteryLevelStatus) {
    peripheral_.notify(*handles_.batteryLevelStatus, value);
  }
}

void SimXiaomiVoiceRemote::rename(std::optional<std::string> name) {
  peripheral_.setName(std::move(name));
}

void SimXiaomiVoiceRemote::ignoreCapabilitiesRequests(bool ignore) {
  ignoresCapabilities_ = ignore;
}

void SimXiaomiVoiceRemote::answerCapabilitiesWith(Bytes answer) {
  answerOverride_ = std::move(answer);
}

void SimXiaomiVoiceRemote::announceCodec(std::uint8_t codec) {
  codec_ = codec;
}

void SimXiaomiVoiceRemote::ignoreMicrophoneOpen(bool ignore) {
  ignoresMicrophoneOpen_ = ignore;
}

void SimXiaomiVoiceRemote::dropConnection() {
  endStream();
  peripheral_.disconnect(bluetoothHostError(BluetoothHostError::peripheralDisconnected));
}

void SimXiaomiVoiceRemote::powerOff() {
  if (!poweredOn_) {
    return;
  }
  poweredOn_ = false;
  goQuiet(bluetoothHostError(BluetoothHostError::connectionTimeout));
}

void SimXiaomiVoiceRemote::powerOn() {
  if (poweredOn_) {
    return;
  }
  poweredOn_ = true;
  comeBack();
}

void SimXiaomiVoiceRemote::sleep() {
  if (asleep_ || !poweredOn_) {
    return;
  }
  asleep_ = true;
  goQuiet(bluetoothHostError(BluetoothHostError::peripheralDisconnected));
}

void SimXiaomiVoiceRemote::wake() {
  if (!asleep_) {
    return;
  }
  asleep_ = false;
  comeBack();
}

std::size_t SimXiaomiVoiceRemote::queuedAudioBytes() const {
  std::size_t total = 0;
  for (const Chunk& chunk : audio_) {
    total += chunk.bytes.size();
  }
  return total;
}

void SimXiaomiVoiceRemote::endStream() {
  pump_.cancel();
  audio_.clear();
  finishReason_.reset();
  streaming_ = false;
  microphoneOpen_ = false;
}

void SimXiaomiVoiceRemote::goQuiet(const SystemError& reason) {
  endStream();
  peripheral_.stopAdvertising();
  peripheral_.disconnect(reason);
}

void SimXiaomiVoiceRemote::comeBack() {
  if (!poweredOn_ || asleep_) {
    return;
  }
  if (setup_.linkedToSystem) {
    peripheral_.linkToSystem();
  }
  refreshAdvertising();
}

void SimXiaomiVoiceRemote::refreshAdvertising() {
  if (!poweredOn_ || asleep_ || peripheral_.isLinked()) {
    peripheral_.stopAdvertising();
    return;
  }
  if (peripheral_.isAdvertising()) {
    return;
  }
  AdvertisementData advertisement;
  advertisement.localName = setup_.advertisedName;
  if (setup_.advertisesVoiceService) {
    advertisement.serviceUuids.push_back(voiceServiceUuid());
  }
  peripheral_.startAdvertising(std::move(advertisement));
}

}  // namespace lumaro::platform
