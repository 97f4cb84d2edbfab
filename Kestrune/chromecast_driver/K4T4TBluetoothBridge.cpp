#include "Kestrune/chromecast_driver/K4T4TBluetoothBridge.h"

#include <algorithm>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/bluetooth/ATVVProtocol.h"
#include "Platform/bluetooth/Gatt.h"

namespace kestrune {

using lumaro::platform::BluetoothAuthorization;
using lumaro::platform::BluetoothCentral;
using lumaro::platform::BluetoothCentralState;

lumaro::Uuid K4T4TBluetoothBridge::serviceUUID() {
  return ATVVProtocol::serviceUUID();
}
lumaro::Uuid K4T4TBluetoothBridge::transmitUUID() {
  return ATVVProtocol::transmitUUID();
}
lumaro::Uuid K4T4TBluetoothBridge::audioUUID() {
  return ATVVProtocol::audioUUID();
}
lumaro::Uuid K4T4TBluetoothBridge::controlUUID() {
  return ATVVProtocol::controlUUID();
}
lumaro::Uuid K4T4TBluetoothBridge::disUUID() {
  static const lumaro::Uuid uuid = lumaro::platform::bluetoothUuid(0x180A);
  return uuid;
}
lumaro::Uuid K4T4TBluetoothBridge::modelNumberUUID() {
  static const lumaro::Uuid uuid = lumaro::platform::bluetoothUuid(0x2A24);
  return uuid;
}
lumaro::Uuid K4T4TBluetoothBridge::manufacturerNameUUID() {
  static const lumaro::Uuid uuid = lumaro::platform::bluetoothUuid(0x2A29);
  return uuid;
}
lumaro::Uuid K4T4TBluetoothBridge::pnpIDUUID() {
  static const lumaro::Uuid uuid = lumaro::platform::bluetoothUuid(0x2A50);
  return uuid;
}
lumaro::Uuid K4T4TBluetoothBridge::serialUUID() {
  static const lumaro::Uuid uuid = lumaro::platform::bluetoothUuid(0x2A25);
  return uuid;
}

K4T4TBluetoothBridge::K4T4TBluetoothBridge(lumaro::platform::BluetoothLowEnergy& bluetooth,
                                           lumaro::MainQueue& queue,
                                           lumaro::platform::UserDefaults& defaults,
                                           lumaro::platform::HidManagerSystem& hid,
                                           ChromecastNativeInput& nativeInput)
    : bluetooth_(bluetooth),
      queue_(queue),
      hid_(std::make_unique<K4T4THIDMonitor>(defaults, hid, queue, nativeInput)),
      voice_(
          std::make_unique<K4T4TVoiceSession>(static_cast<K4T4TVoiceSession::Listener&>(*this))) {}

K4T4TBluetoothBridge::~K4T4TBluetoothBridge() {
  retry_.cancel();
  extend_.cancel();
  initializationTimeout_.cancel();
  reconnectWork_.cancel();
  idle_.cancel();
  tail_.cancel();
  if (peripheral_)
    peripheral_->setDelegate(nullptr);
  if (central_) {
    central_->setDelegate(nullptr);
    central_->stopScan();
  }
}

void K4T4TBluetoothBridge::setStatus(ChromecastLinkStatus status) {
  if (status == status_)
    return;
  status_ = std::move(status);
  statusChanged_.emit(ChromecastLinkStatus(status_));
}

void K4T4TBluetoothBridge::log(std::string line) const {
  lumaro::writeLog(std::move(line));
}

lumaro::MonotonicTime K4T4TBluetoothBridge::uptime() const {
  return queue_.clock().uptime();
}

bool K4T4TBluetoothBridge::isCurrent(const BluetoothCentral& central) const {
  return central_ && &central == central_.get();
}

bool K4T4TBluetoothBridge::isCurrent(const Peripheral& peripheral) const {
  return peripheral_ && &peripheral == peripheral_.get();
}

void K4T4TBluetoothBridge::start() {
  if (enabled_ || stopping_)
    return;
  enabled_ = true;
  if (!hid_->running())
    hid_->start();
  central_ = bluetooth_.makeCentral(this, {});
  ++centralSerial_;
  // The timers are the bridge's own slots and end with it.
  retry_.replace(queue_.scheduleRepeating(kHousekeepingInterval, kHousekeepingInterval,
                                          [this] { housekeeping(); }));
  extend_.replace(
      queue_.scheduleRepeating(kExtendInterval, kExtendInterval, [this] { voice_->extend(); }));
}

void K4T4TBluetoothBridge::stop() {
  if (stopping_)
    return;
  stopping_ = true;
  enabled_ = false;
  reconnectWork_.cancel();
  retry_.cancel();
  extend_.cancel();
  if (central_)
    central_->stopScan();
  clearConnection();
  hid_->stop();
  if (central_) {
    central_->setDelegate(nullptr);
    central_.reset();
  }
  setStatus(ChromecastLinkStatus::Disabled{});
  stopping_ = false;
}

void K4T4TBluetoothBridge::housekeeping() {
  hid_->refreshAccess();
  // A central that reported unauthorised stays so; once access is granted only a new one works.
  if (central_ && central_->state() == BluetoothCentralState::unauthorized &&
      bluetooth_.authorization() == BluetoothAuthorization::allowedAlways) {
    central_->setDelegate(nullptr);
    central_ = bluetooth_.makeCentral(this, {});
    ++centralSerial_;
    return;
  }
  discover();
}

void K4T4TBluetoothBridge::discover() {
  if (!enabled_ || !central_ || central_->state() != BluetoothCentralState::poweredOn ||
      peripheral_)
    return;
  setStatus(ChromecastLinkStatus::Searching{});
  for (const auto& candidate : central_->retrieveConnectedPeripherals({serviceUUID()})) {
    if (connectable(*candidate)) {
      connect(candidate);
      return;
    }
  }
  if (!central_->isScanning())
    central_->scanForPeripherals(std::vector<lumaro::Uuid>{serviceUUID()});
}

bool K4T4TBluetoothBridge::connectable(const Peripheral& peripheral) {
  const lumaro::Uuid identifier = peripheral.identifier();
  if (rejected_.contains(identifier))
    return false;
  if (peripheral.isBonded())
    return true;
  // Its identity texts would be mere claims: only a remote the user paired is taken.
  if (!unbondedLogged_.contains(identifier)) {
    if (unbondedLogged_.size() < kRejectedLimit)
      unbondedLogged_.insert(identifier);
    log("K4T4T IDENTITY phase=skipped reason=peer_not_bonded");
  }
  return false;
}

void K4T4TBluetoothBridge::connect(const std::shared_ptr<Peripheral>& peripheral) {
  if (!enabled_ || peripheral_ || !central_ || rejected_.contains(peripheral->identifier()) ||
      !peripheral->isBonded())
    return;
  central_->stopScan();
  peripheral_ = peripheral;
  peripheral_->setDelegate(this);
  setStatus(ChromecastLinkStatus::Connecting{});
  central_->connect(*peripheral_);
  initializationTimeout_.replace(queue_.postAfter(
      kInitializationTimeout, [this, attempt = std::weak_ptr<Peripheral>(peripheral)] {
        if (peripheral_ != attempt.lock())
          return;
        fail("K4T4T LINK phase=failed reason=initialization_timeout");
      }));
}

void K4T4TBluetoothBridge::clearConnection() {
  initializationTimeout_.cancel();
  tail_.cancel();
  idle_.cancel();
  // The MIC_CLOSE of an open stream still goes out on the old connection.
  voice_->cancel("disconnect", uptime(), 0);
  voice_->forgetConnection();
  capabilitiesChanged_.emit(ChromecastDeclaredCapabilities{});
  if (peripheral_) {
    peripheral_->setDelegate(nullptr);
    if (central_)
      central_->cancelPeripheralConnection(*peripheral_);
  }
  peripheral_.reset();
  link_ = LinkState{};
}

void K4T4TBluetoothBridge::fail(std::string line) {
  log(std::move(line));
  clearConnection();
  setStatus(ChromecastLinkStatus::Disconnected{});
}

void K4T4TBluetoothBridge::centralDidUpdateState(BluetoothCentral& central) {
  if (!isCurrent(central) || !enabled_)
    return;
  const BluetoothCentralState state = central.state();
  if (state == BluetoothCentralState::poweredOn) {
    discover();
    return;
  }
  clearConnection();
  if (state == BluetoothCentralState::unauthorized)
    setStatus(ChromecastLinkStatus::Unauthorized{});
  else
    setStatus(ChromecastLinkStatus::Disconnected{});
}

void K4T4TBluetoothBridge::centralDidDiscover(BluetoothCentral& central,
                                              const std::shared_ptr<Peripheral>& peripheral,
                                              const lumaro::platform::AdvertisementData&, int) {
  if (!isCurrent(central) || !enabled_ || peripheral_)
    return;
  if (connectable(*peripheral))
    connect(peripheral);
}

void K4T4TBluetoothBridge::centralDidConnect(BluetoothCentral& central,
                                             const std::shared_ptr<Peripheral>& peripheral) {
  if (!isCurrent(central) || !isCurrent(*peripheral))
    return;
  peripheral->discoverServices(std::vector<lumaro::Uuid>{disUUID(), serviceUUID()});
}

void K4T4TBluetoothBridge::centralDidFailToConnect(BluetoothCentral& central,
                                                   const std::shared_ptr<Peripheral>& peripheral,
                                                   const std::optional<lumaro::SystemError>&) {
  disconnected(central, *peripheral);
}

void K4T4TBluetoothBridge::centralDidDisconnect(BluetoothCentral& central,
                                                const std::shared_ptr<Peripheral>& peripheral,
                                                const std::optional<lumaro::SystemError>&) {
  disconnected(central, *peripheral);
}

void K4T4TBluetoothBridge::disconnected(BluetoothCentral& central, const Peripheral& peripheral) {
  if (!isCurrent(central) || !isCurrent(peripheral))
    return;
  clearConnection();
  setStatus(ChromecastLinkStatus::Disconnected{});
  reconnectWork_.replace(queue_.postAfter(kReconnectDelay, [this, serial = centralSerial_] {
    if (enabled_ && central_ && centralSerial_ == serial)
      discover();
  }));
}

void K4T4TBluetoothBridge::writeVoiceMessage(const lumaro::Bytes& message) {
  write(message);
}

void K4T4TBluetoothBridge::voiceDidStart() {
  voiceStarted_.emit();
}

void K4T4TBluetoothBridge::voiceDidStop(const ChromecastVoiceEndReason& reason) {
  voiceStopped_.emit(reason);
}

void K4T4TBluetoothBridge::voiceDidDecode(std::span<const std::int16_t> samples,
                                          std::int64_t generation) {
  samplesDecoded_.emit(samples, generation);
}

void K4T4TBluetoothBridge::armIdleTimeout() {
  idle_.cancel();
  if (!voice_->active() || voice_->stopDeadline())
    return;
  idle_.replace(queue_.postAfter(kIdleTimeout, [this, generation = voice_->generation()] {
    if (voice_->active() && voice_->generation() == generation)
      voice_->cancel("audio_timeout", uptime(), 0);
  }));
}

void K4T4TBluetoothBridge::armTailDrain() {
  tail_.cancel();
  const std::optional<lumaro::MonotonicTime> deadline = voice_->stopDeadline();
  if (!voice_->active() || !deadline)
    return;
  const lumaro::Duration left = std::max(*deadline - uptime(), lumaro::Duration::zero());
  tail_.replace(queue_.postAfter(left, [this, generation = voice_->generation()] {
    if (!voice_->active() || voice_->generation() != generation)
      return;
    tail_.cancel();
    voice_->drain(uptime(), generation);
    armTailDrain();
  }));
}

}  // namespace kestrune
