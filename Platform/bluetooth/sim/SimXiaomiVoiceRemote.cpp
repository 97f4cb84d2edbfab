#include "Platform/bluetooth/sim/SimXiaomiVoiceRemote.h"

#include <utility>

namespace lumaro::platform {

Uuid SimXiaomiVoiceRemote::batteryServiceUuid() {
  return bluetoothUuid(0x180F);
}
Uuid SimXiaomiVoiceRemote::batteryLevelUuid() {
  return bluetoothUuid(0x2A19);
}
Uuid SimXiaomiVoiceRemote::batteryLevelStatusUuid() {
  return bluetoothUuid(0x2BED);
}

SimXiaomiVoiceRemote::SimXiaomiVoiceRemote(SimBluetoothLowEnergy& host, Setup setup)
    : SimATVVRemote(host,
                    Presence{setup.identifier, setup.name, setup.advertisedName,
                             setup.advertisesVoiceService, setup.bonded, setup.linkedToSystem},
                    setup.commandTakesWriteWithoutResponse
                        ? GattProperty::write | GattProperty::writeWithoutResponse
                        : GattProperties(GattProperty::write),
                    setup.capabilities) {
  handles_.command = voiceHandles().command;
  handles_.audio = voiceHandles().audio;
  handles_.control = voiceHandles().control;

  if (setup.hasBatteryService) {
    const auto battery = peripheral().addService(batteryServiceUuid());
    handles_.batteryLevel = peripheral().addCharacteristic(
        battery, batteryLevelUuid(), setup.batteryLevelProperties, setup.batteryLevel);
    if (setup.batteryLevelStatus) {
      handles_.batteryLevelStatus = peripheral().addCharacteristic(
          battery, batteryLevelStatusUuid(), setup.batteryLevelStatusProperties,
          std::move(setup.batteryLevelStatus));
    }
  }

  const auto information = peripheral().addService(deviceInformationServiceUuid());
  handles_.modelNumber = peripheral().addCharacteristic(
      information, modelNumberUuid(), GattProperty::read, bytesOf(setup.modelNumber));
  handles_.manufacturerName = peripheral().addCharacteristic(
      information, manufacturerNameUuid(), GattProperty::read, bytesOf(setup.manufacturerName));
  appear();
}

void SimXiaomiVoiceRemote::setBatteryLevel(const Bytes& value) {
  if (handles_.batteryLevel) {
    peripheral().notify(*handles_.batteryLevel, value);
  }
}

void SimXiaomiVoiceRemote::setBatteryLevelStatus(const Bytes& value) {
  if (handles_.batteryLevelStatus) {
    peripheral().notify(*handles_.batteryLevelStatus, value);
  }
}

}  // namespace lumaro::platform
