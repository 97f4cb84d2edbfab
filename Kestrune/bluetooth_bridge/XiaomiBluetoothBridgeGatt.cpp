#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"

// From a connected remote to a ready link: the ATVV, Battery and Device Information services,
// the ATVV characteristics, both voice notifications, then the capabilities request and the
// remote's answer. Peripheral events arrive through the proxy with the generation of their
// cycle; values are dispatched to the voice session and the battery telemetry.

#include <algorithm>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/bluetooth_bridge/BluetoothBridgeLogFields.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"

namespace kestrune {

using lumaro::Uuid;
using lumaro::writeLog;
using lumaro::platform::GattProperty;
using lumaro::platform::GattService;
using lumaro::platform::GattWriteType;

namespace {

const GattService* findService(const std::optional<std::vector<GattService>>& services,
                               const Uuid& uuid) {
  if (!services) {
    return nullptr;
  }
  const auto found = std::find_if(services->begin(), services->end(),
                                  [&](const GattService& service) { return service.uuid == uuid; });
  return found == services->end() ? nullptr : &*found;
}

// The message with the error's description as its one argument.
LocalizedMessage describing(std::string key, const lumaro::SystemError& error) {
  return {std::move(key), {error.text}};
}

}  // namespace

bool XiaomiBluetoothBridge::acceptsLinkCallback(const Peripheral& peripheral,
                                                std::uint64_t generation,
                                                std::initializer_list<Kind> phases) const {
  if (!shouldRun_ || &peripheral != peripheral_.get() || !lifecycle_.belongsTo(generation)) {
    return false;
  }
  if (isSuspended() && lifecycle_.kind != Kind::ready) {
    return false;
  }
  return std::find(phases.begin(), phases.end(), lifecycle_.kind) != phases.end();
}

void XiaomiBluetoothBridge::handleDiscoveredServices(Peripheral& peripheral,
                                                     std::uint64_t generation, const Error& error) {
  if (!acceptsLinkCallback(peripheral, generation, {Kind::discovering})) {
    return;
  }
  if (error) {
    setState(BluetoothBridgeState::Failed{
        describing("connection.error.voice_service_discovery_failed", *error)});
    scheduleReconnect(true);
    return;
  }
  const auto services = peripheral.services();
  const GattService* voice = findService(services, serviceUUID());
  if (!voice) {
    setState(BluetoothBridgeState::Failed{
        LocalizedMessage{"connection.error.voice_service_missing", {}}});
    scheduleReconnect(true);
    return;
  }
  peripheral.discoverCharacteristics(std::vector{transmitUUID(), audioUUID(), controlUUID()},
                                     *voice);
  if (const GattService* battery = findService(services, batteryServiceUUID())) {
    peripheral.discoverCharacteristics(std::vector{batteryLevelUUID(), batteryLevelStatusUUID()},
                                       *battery);
  }
  if (const GattService* information = findService(services, deviceInformationServiceUUID())) {
    peripheral.discoverCharacteristics(std::vector{modelNumberUUID()}, *information);
  }
}

void XiaomiBluetoothBridge::handleDiscoveredCharacteristics(Peripheral& peripheral,
                                                            std::uint64_t generation,
                                                            const GattService& service,
                                                            const Error& error) {
  const std::initializer_list<Kind> linkPhases = {Kind::discovering, Kind::awaitingCapabilities,
                                                  Kind::ready};
  if (service.uuid == batteryServiceUUID()) {
    if (acceptsLinkCallback(peripheral, generation, linkPhases)) {
      handleBatteryCharacteristics(service, error, generation);
    }
    return;
  }
  if (service.uuid == deviceInformationServiceUUID()) {
    if (!acceptsLinkCallback(peripheral, generation, linkPhases)) {
      return;
    }
    if (error) {
      writeLog("BLE MODEL characteristic_discovery_failed " + bridge_log::errorFields(error));
    } else if (const Characteristic* model = service.characteristic(modelNumberUUID())) {
      peripheral.readValue(*model);
    }
    return;
  }
  if (service.uuid != serviceUUID() ||
      !acceptsLinkCallback(peripheral, generation, {Kind::discovering})) {
    return;
  }
  if (error) {
    setState(BluetoothBridgeState::Failed{
        describing("connection.error.voice_channel_discovery_failed", *error)});
    scheduleReconnect(true);
    return;
  }
  for (const Characteristic& characteristic :
       service.characteristics.value_or(std::vector<Characteristic>{})) {
    if (characteristic.uuid == transmitUUID()) {
      link_.transmit = characteristic;
    } else if (characteristic.uuid == audioUUID()) {
      link_.audio = characteristic;
      peripheral.setNotifyValue(true, characteristic);
    } else if (characteristic.uuid == controlUUID()) {
      link_.control = characteristic;
      peripheral.setNotifyValue(true, characteristic);
    }
  }
  if (link_.transmit && link_.audio && link_.control) {
    requestCapabilitiesIfPossible();
  } else {
    setState(BluetoothBridgeState::Failed{
        LocalizedMessage{"connection.error.voice_channel_incomplete", {}}});
    scheduleReconnect(true);
  }
}

void XiaomiBluetoothBridge::handleNotificationState(Peripheral& peripheral,
                                                    std::uint64_t generation,
                                                    const Characteristic& characteristic,
                                                    const Error& error) {
  if (!acceptsLinkCallback(peripheral, generation,
                           {Kind::discovering, Kind::awaitingCapabilities, Kind::ready})) {
    return;
  }
  if (characteristic.uuid == batteryLevelUUID() ||
      characteristic.uuid == batteryLevelStatusUUID()) {
    handleBatteryNotificationState(characteristic, error, generation);
    return;
  }
  if (error) {
    setState(BluetoothBridgeState::Failed{
        describing("connection.error.voice_channel_subscription_failed", *error)});
    scheduleReconnect(true);
    return;
  }
  if (characteristic.uuid != audioUUID() && characteristic.uuid != controlUUID()) {
    return;
  }
  if (characteristic.isNotifying) {
    link_.subscribed.insert(characteristic.uuid);
    requestCapabilitiesIfPossible();
  } else {
    link_.subscribed.erase(characteristic.uuid);
    failInitialization(
        LocalizedMessage{"connection.error.voice_channel_subscription_inactive", {}});
  }
}

void XiaomiBluetoothBridge::handleCharacteristicValue(Peripheral& peripheral,
                                                      std::uint64_t generation,
                                                      const Characteristic& characteristic,
                                                      const Error& error) {
  if (characteristic.uuid == audioUUID()) {
    handleAudioValue(peripheral, generation, characteristic, error);
    return;
  }
  if (!shouldRun_ || &peripheral != peripheral_.get() || !lifecycle_.belongsTo(generation)) {
    return;
  }
  const bool battery =
      characteristic.uuid == batteryLevelUUID() || characteristic.uuid == batteryLevelStatusUUID();
  if (error) {
    if (battery) {
      handleBatteryValue(characteristic, error);
    } else if (characteristic.uuid == modelNumberUUID()) {
      writeLog("BLE MODEL read_failed " + bridge_log::errorFields(error));
    }
    return;
  }
  if (!characteristic.value) {
    return;
  }
  if (battery) {
    handleBatteryValue(characteristic, error);
  } else if (characteristic.uuid == modelNumberUUID()) {
    handleModelNumber(*characteristic.value);
  } else if (characteristic.uuid == controlUUID() &&
             (lifecycle_.is(Kind::awaitingCapabilities, generation) ||
              lifecycle_.is(Kind::ready, generation))) {
    handleControl(*characteristic.value);
  }
}

void XiaomiBluetoothBridge::requestCapabilitiesIfPossible() {
  if (lifecycle_.kind != Kind::discovering || !link_.transmit || !link_.audio || !link_.control ||
      !link_.subscribed.contains(audioUUID()) || !link_.subscribed.contains(controlUUID()) ||
      !peripheral_ || link_.capabilitiesRequested) {
    return;
  }
  link_.capabilitiesRequested = true;
  writeCommand(lumaro::Bytes(ATVVProtocol::getCapabilitiesV10.begin(),
                             ATVVProtocol::getCapabilitiesV10.end()));
  lifecycle_ = BluetoothLifecyclePhase::of(Kind::awaitingCapabilities, lifecycle_.generation);
  setState(BluetoothBridgeState::Discovering{});
  writeLog("ATVV CAPABILITIES requested");
}

bool XiaomiBluetoothBridge::writeCommand(const lumaro::Bytes& command) {
  if (!peripheral_ || !link_.transmit) {
    return false;
  }
  const GattWriteType type = link_.transmit->properties.contains(GattProperty::writeWithoutResponse)
                                 ? GattWriteType::withoutResponse
                                 : GattWriteType::withResponse;
  peripheral_->writeValue(command, *link_.transmit, type);
  return true;
}

void XiaomiBluetoothBridge::handleControl(const lumaro::Bytes& message) {
  if (message.empty() || lifecycle_.kind == Kind::stopped) {
    return;
  }
  const lumaro::MonotonicTime at = uptime();
  const auto parsed = ATVVProtocol::parseControl(message);
  if (!parsed) {
    return;
  }
  if (const auto* answer = std::get_if<ATVVCapabilitiesAnswer>(&*parsed)) {
    handleCapabilitiesAnswer(*answer);
  } else {
    handleVoiceControl(*parsed, at);
  }
}

void XiaomiBluetoothBridge::handleCapabilitiesAnswer(const ATVVCapabilitiesAnswer& answer) {
  if (lifecycle_.kind != Kind::awaitingCapabilities) {
    writeLog("ATVV CAPS ignored_stale_phase");
    return;
  }
  if (!answer.capabilities) {
    failInitialization(LocalizedMessage{"connection.error.invalid_voice_response", {}});
    return;
  }
  link_.capabilities = *answer.capabilities;
  writeLog("ATVV CAPS version=" + std::to_string(link_.capabilities.version) +
           " codec=" + std::to_string(link_.capabilities.selectedCodec) +
           " frame=" + std::to_string(link_.capabilities.frameSize));
  if (link_.capabilities.sampleRate != 16000) {
    rejectUnsupportedAudio(LocalizedMessage{"connection.error.unsupported_16khz_codec", {}});
    return;
  }
  link_.capabilitiesConfirmed = true;
  initializationTimeout_.cancel();
  reconnectPolicy_ = {};
  currentAttemptUsesCachedTarget_ = false;
  if (targetIdentifier_ && !recovery_.connected(uptime())) {
    endRecovery();  // the window ended before the link was ready
    return;
  }
  recoveryDeadline_.cancel();
  lifecycle_ = BluetoothLifecyclePhase::of(Kind::ready, lifecycle_.generation);
  if (peripheral_) {
    setState(BluetoothBridgeState::Ready{peripheral_->name().value_or("MI RC")});
    writeLog("BLE READY operation_id=" + discoveryOperationID_);
    writeLog("BLE RECOVERY_WINDOW operation_id=" + recoveryOperationID_ +
             " phase=completed result=ready attempts=" + std::to_string(recovery_.attemptCount()));
  }
}

void XiaomiBluetoothBridge::rejectUnsupportedAudio(LocalizedMessage message) {
  recordStartRejection(ATVVStartRejection::unsupportedAudio);
  setState(BluetoothBridgeState::Failed{std::move(message)});
  requestMicrophoneClose();
  if (voice_.streaming) {
    stopStreaming(BluetoothVoiceStopReason::remoteRelease);
  } else {
    resetDecoding();
  }
  scheduleReconnect(true);
}

void XiaomiBluetoothBridge::resetDecoding() {
  voice_.accumulator.pending.clear();
  voice_.pendingSync.reset();
  voice_.decoder.reset();
}

}  // namespace kestrune
