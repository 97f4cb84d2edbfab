#pragma once

// The Bluetooth Low Energy side of the Chromecast voice remote. One central finds the remote
// (already linked to the host, or advertising the ATVV voice service), connects it, reads its
// Device Information to make sure it is a supported remote, subscribes to the ATVV
// characteristics, negotiates the voice capabilities once per connection and then routes the
// remote's control and audio notifications into its voice session, writing the session's
// messages back. It publishes the link status, reconnects after a loss, re-checks the Bluetooth
// and input-monitoring access every 15 s, keeps an open microphone open every 50 s and reads the
// remote's serial number for the HCI button channel on request. Only remotes the host holds a
// bond with are connected: the identity texts are claims any device can make. Owns its HID
// monitor and voice session; owned by the Chromecast feature facade. Main queue only: every
// signal is raised synchronously from the call that causes it, and none while the bridge goes.
//
// The members are split by role: K4T4TBluetoothBridge.cpp (lifecycle, discovery, connection,
// timers) and K4T4TBluetoothBridgeGatt.cpp (services, identity, negotiation, values, writes).

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/chromecast/ChromecastDeclaredCapabilities.h"
#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/chromecast/ChromecastVoiceEndReason.h"
#include "Kestrune/chromecast_driver/K4T4THIDMonitor.h"
#include "Kestrune/chromecast_driver/K4T4TVoiceSession.h"
#include "Platform/bluetooth/BluetoothLowEnergy.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro

namespace lumaro::platform {
class HidManagerSystem;
class UserDefaults;
}  // namespace lumaro::platform

namespace kestrune {

class K4T4TBluetoothBridge final : public ChromecastBluetoothBridge,
                                   public lumaro::platform::BluetoothCentralDelegate,
                                   public lumaro::platform::BluetoothPeripheralDelegate,
                                   private K4T4TVoiceSession::Listener {
 public:
  // At most this many refused remotes are remembered.
  static constexpr std::size_t kRejectedLimit = 64;
  static constexpr lumaro::Duration kHousekeepingInterval = std::chrono::seconds(15);
  static constexpr lumaro::Duration kExtendInterval = std::chrono::seconds(50);
  static constexpr lumaro::Duration kInitializationTimeout = std::chrono::seconds(12);
  static constexpr lumaro::Duration kReconnectDelay = std::chrono::milliseconds(1500);
  static constexpr lumaro::Duration kIdleTimeout = std::chrono::seconds(5);
  // Serial numbers outside these lengths are dropped.
  static constexpr std::size_t kMinimumSerialBytes = 8;
  static constexpr std::size_t kMaximumSerialBytes = 64;

  // The GATT identifiers of the remote.
  static lumaro::Uuid serviceUUID();
  static lumaro::Uuid transmitUUID();
  static lumaro::Uuid audioUUID();
  static lumaro::Uuid controlUUID();
  static lumaro::Uuid disUUID();
  static lumaro::Uuid modelNumberUUID();
  static lumaro::Uuid manufacturerNameUUID();
  static lumaro::Uuid pnpIDUUID();
  static lumaro::Uuid serialUUID();

  // Stopped, status disabled (unreported). All five outlive the bridge; centrals come from
  // `bluetooth`, the HID monitor runs over `defaults` and `hid` and asks `nativeInput` to
  // silence the remote's keys, and every timer and uptime comes from `queue` and its clock.
  K4T4TBluetoothBridge(lumaro::platform::BluetoothLowEnergy& bluetooth, lumaro::MainQueue& queue,
                       lumaro::platform::UserDefaults& defaults,
                       lumaro::platform::HidManagerSystem& hid, ChromecastNativeInput& nativeInput);
  K4T4TBluetoothBridge(const K4T4TBluetoothBridge&) = delete;
  K4T4TBluetoothBridge& operator=(const K4T4TBluetoothBridge&) = delete;
  // Ends the timers and work items and lets go of the central and the peripheral without
  // raising anything.
  ~K4T4TBluetoothBridge() override;

  // Enables the bridge: starts the HID monitor, makes the central and arms the two repeating
  // timers. Nothing while enabled or stopping.
  void start() override;
  // Disables it: timers, connection, HID monitor and central go; the status becomes disabled.
  // Nothing while stopping.
  void stop() override;
  // One discovery pass: connects the first bonded, unrefused remote the host has linked that
  // offers the voice service, else scans for that service.
  void discover() override;
  // Re-arm the voice session's idle (5 s without notifications) and tail timers.
  void armIdleTimeout();
  void armTailDrain();
  // Reads the serial number when the HCI channel wants it and the remote supports the channel.
  void requestHCIIdentityRead();

  ChromecastHIDMonitor& hid() override { return *hid_; }
  K4T4THIDMonitor& hidMonitor() { return *hid_; }
  K4T4TVoiceSession& voice() { return *voice_; }
  ChromecastLinkStatus status() const override { return status_; }
  bool supportsHCIButtonChannel() const override;
  bool hciIdentityReadEnabled() const override { return hciIdentityReadEnabled_; }
  void setHciIdentityReadEnabled(bool enabled) override { hciIdentityReadEnabled_ = enabled; }
  bool enabled() const override { return enabled_; }
  bool stopping() const override { return stopping_; }
  // Identifiers of remotes the identity check refused; skipped until the owner empties it.
  std::set<lumaro::Uuid>& rejected() override { return rejected_; }

  // The published link status changed.
  lumaro::Signal<ChromecastLinkStatus>& statusChanged() { return statusChanged_; }
  // A requested serial number read returned a usable value.
  lumaro::Signal<lumaro::Bytes>& hciIdentityRead() { return hciIdentityRead_; }
  lumaro::Signal<ChromecastDeclaredCapabilities>& capabilitiesChanged() {
    return capabilitiesChanged_;
  }
  lumaro::Signal<>& voiceStarted() { return voiceStarted_; }
  lumaro::Signal<ChromecastVoiceEndReason>& voiceStopped() { return voiceStopped_; }
  // Decoded samples and the generation of their stream.
  lumaro::Signal<std::span<const std::int16_t>, std::int64_t>& samplesDecoded() {
    return samplesDecoded_;
  }

  // Central events.
  void centralDidUpdateState(lumaro::platform::BluetoothCentral& central) override;
  void centralDidDiscover(lumaro::platform::BluetoothCentral& central,
                          const std::shared_ptr<lumaro::platform::BluetoothPeripheral>& peripheral,
                          const lumaro::platform::AdvertisementData& advertisement,
                          int rssi) override;
  void centralDidConnect(
      lumaro::platform::BluetoothCentral& central,
      const std::shared_ptr<lumaro::platform::BluetoothPeripheral>& peripheral) override;
  void centralDidFailToConnect(
      lumaro::platform::BluetoothCentral& central,
      const std::shared_ptr<lumaro::platform::BluetoothPeripheral>& peripheral,
      const std::optional<lumaro::SystemError>& error) override;
  void centralDidDisconnect(
      lumaro::platform::BluetoothCentral& central,
      const std::shared_ptr<lumaro::platform::BluetoothPeripheral>& peripheral,
      const std::optional<lumaro::SystemError>& error) override;

  // Peripheral events.
  void peripheralDidDiscoverServices(lumaro::platform::BluetoothPeripheral& peripheral,
                                     const std::optional<lumaro::SystemError>& error) override;
  void peripheralDidDiscoverCharacteristics(
      lumaro::platform::BluetoothPeripheral& peripheral,
      const lumaro::platform::GattService& service,
      const std::optional<lumaro::SystemError>& error) override;
  void peripheralDidUpdateNotificationState(
      lumaro::platform::BluetoothPeripheral& peripheral,
      const lumaro::platform::GattCharacteristic& characteristic,
      const std::optional<lumaro::SystemError>& error) override;
  void peripheralDidUpdateValue(lumaro::platform::BluetoothPeripheral& peripheral,
                                const lumaro::platform::GattCharacteristic& characteristic,
                                const std::optional<lumaro::SystemError>& error) override;
  void peripheralDidWriteValue(lumaro::platform::BluetoothPeripheral& peripheral,
                               const lumaro::platform::GattCharacteristic& characteristic,
                               const std::optional<lumaro::SystemError>& error) override;

 private:
  using Peripheral = lumaro::platform::BluetoothPeripheral;
  using Characteristic = lumaro::platform::GattCharacteristic;

  // What is known of the current peripheral; forgotten by every clear.
  struct LinkState {
    std::optional<Characteristic> transmit;
    std::optional<Characteristic> audio;
    std::optional<Characteristic> control;
    bool audioNotifying = false;
    bool controlNotifying = false;
    std::optional<std::string> model;
    std::optional<std::string> manufacturer;
    std::optional<lumaro::Bytes> pnpID;
    bool hasPnPCharacteristic = false;
    std::optional<Characteristic> serialCharacteristic;
    bool admitted = false;
    bool requestedCapabilities = false;
  };

  // K4T4TBluetoothBridge.cpp
  // The voice session's reports.
  void writeVoiceMessage(const lumaro::Bytes& message) override;
  void voiceDidStart() override;
  void voiceDidStop(const ChromecastVoiceEndReason& reason) override;
  void voiceDidDecode(std::span<const std::int16_t> samples, std::int64_t generation) override;
  void setStatus(ChromecastLinkStatus status);
  void log(std::string line) const;
  lumaro::MonotonicTime uptime() const;
  void housekeeping();
  // Connects the peripheral unless the bridge is busy or the peripheral is refused or unbonded.
  void connect(const std::shared_ptr<Peripheral>& peripheral);
  // Whether a discovery pass may connect the peripheral; an unbonded one is logged once.
  bool connectable(const Peripheral& peripheral);
  void clearConnection();
  // The current link failed: clear it and publish disconnected.
  void fail(std::string line);
  void disconnected(lumaro::platform::BluetoothCentral& central, const Peripheral& peripheral);
  bool isCurrent(const lumaro::platform::BluetoothCentral& central) const;
  bool isCurrent(const Peripheral& peripheral) const;

  // K4T4TBluetoothBridgeGatt.cpp
  void verifyIdentity();
  void negotiate();
  void write(const lumaro::Bytes& bytes);
  void controlValue(const lumaro::Bytes& value);
  void capabilityResponse(const lumaro::Bytes& value);
  void serialValue(const Characteristic& characteristic, const lumaro::Bytes& value);

  lumaro::platform::BluetoothLowEnergy& bluetooth_;
  lumaro::MainQueue& queue_;
  lumaro::Signal<ChromecastLinkStatus> statusChanged_;
  lumaro::Signal<lumaro::Bytes> hciIdentityRead_;
  lumaro::Signal<ChromecastDeclaredCapabilities> capabilitiesChanged_;
  lumaro::Signal<> voiceStarted_;
  lumaro::Signal<ChromecastVoiceEndReason> voiceStopped_;
  lumaro::Signal<std::span<const std::int16_t>, std::int64_t> samplesDecoded_;
  std::unique_ptr<K4T4THIDMonitor> hid_;
  std::unique_ptr<K4T4TVoiceSession> voice_;

  std::unique_ptr<lumaro::platform::BluetoothCentral> central_;
  // Counts the centrals made, so late work of an earlier central does nothing.
  std::uint64_t centralSerial_ = 0;
  std::shared_ptr<Peripheral> peripheral_;
  LinkState link_;
  bool hciIdentityReadEnabled_ = false;
  bool enabled_ = false;
  bool stopping_ = false;
  std::set<lumaro::Uuid> rejected_;
  // Unbonded peripherals already logged, so each is logged once.
  std::set<lumaro::Uuid> unbondedLogged_;
  ChromecastLinkStatus status_ = ChromecastLinkStatus::Disabled{};

  // Timers, whose bodies reach the bridge; the destructor cancels them before anything else goes.
  lumaro::TimerSlot retry_;
  lumaro::TimerSlot extend_;
  lumaro::TimerSlot initializationTimeout_;
  lumaro::TimerSlot reconnectWork_;
  lumaro::TimerSlot idle_;
  lumaro::TimerSlot tail_;
};

}  // namespace kestrune
