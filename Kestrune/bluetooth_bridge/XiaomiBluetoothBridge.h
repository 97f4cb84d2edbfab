#pragma once

// The Bluetooth Low Energy central of one Xiaomi voice remote. A profile bridge has a target
// (the remembered remote's peripheral identifier): it keeps that remote connected inside the
// recovery windows of the remote's RemoteConnectionRecovery, makes its link ready (services,
// notifications, ATVV capabilities) and carries its voice. The discovery bridge has none: it
// runs 20 s discovery windows and hands every adopted candidate to its candidate handler (or,
// without one, connects it itself). Each connection cycle gets a new central and generation, so
// callbacks and timers of an earlier cycle do nothing. Owned by the coordinator; main queue
// only.
//
// The members are split by role: XiaomiBluetoothBridge.cpp (lifecycle and public operations),
// ...Discovery.cpp (search and candidates), ...Connection.cpp (connection cycle, reconnects,
// recovery windows), ...Power.cpp (central state, system suspension), ...Gatt.cpp (services,
// notifications, capabilities), ...Voice.cpp (the ATVV voice session) and ...Battery.cpp
// (battery and power telemetry).

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Foundation/Bytes.h"
#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/bluetooth/ATVVProtocol.h"
#include "Kestrune/bluetooth/FrameAccumulator.h"
#include "Kestrune/bluetooth/IMAADPCMDecoder.h"
#include "Kestrune/bluetooth_bridge/ATVVAudioDiagnostics.h"
#include "Kestrune/bluetooth_bridge/BluetoothBridgeState.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridgeDelegate.h"
#include "Kestrune/bluetooth_bridge/XiaomiRemoteCandidates.h"
#include "Platform/bluetooth/BluetoothLowEnergy.h"

namespace lumaro {
class MainQueue;
}
namespace lumaro::platform {
class RandomSource;
}

namespace kestrune {

class RemoteConnectionRecovery;
class XiaomiBluetoothBridge;

// The delegate of the peripheral of one connection attempt: it hands every peripheral event to
// its bridge with the generation of the cycle it was made for. Owned by its bridge, which
// detaches it when the attempt ends. Main queue only.
class XiaomiPeripheralDelegateProxy final : public lumaro::platform::BluetoothPeripheralDelegate {
 public:
  XiaomiPeripheralDelegateProxy(XiaomiBluetoothBridge& owner, std::uint64_t generation)
      : owner_(owner), generation_(generation) {}

  std::uint64_t generation() const { return generation_; }

  void peripheralDidUpdateName(lumaro::platform::BluetoothPeripheral& peripheral) override;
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

 private:
  XiaomiBluetoothBridge& owner_;
  std::uint64_t generation_;
};

class XiaomiBluetoothBridge final : public lumaro::platform::BluetoothCentralDelegate {
 public:
  using IdentifierSet = std::set<lumaro::Uuid>;
  // Asked again at every use.
  using Identifiers = std::function<IdentifierSet()>;

  // What every bridge runs on; all outlive the bridge. The queue's clock is the uptime clock
  // of every window and timer.
  struct Services {
    lumaro::platform::BluetoothLowEnergy& bluetooth;
    lumaro::MainQueue& queue;
    // Where operation identifiers come from.
    lumaro::platform::RandomSource& random;
    // Numbers the voice streams; one per owner, shared by its bridges.
    ATVVStreamCounter& streams;
  };

  struct Configuration {
    // The remembered remote; absent for the discovery bridge.
    std::optional<lumaro::Uuid> targetIdentifier;
    // Identifiers to leave alone.
    Identifiers excludedIdentifiers = [] { return IdentifierSet{}; };
    // Remembered remotes, adopted whatever their name.
    Identifiers knownIdentifiers = [] { return IdentifierSet{}; };
    // Adopted candidates are handed to the delegate instead of connected.
    bool handsOverCandidates = false;
  };

  // The GATT identifiers of the remote.
  static lumaro::Uuid serviceUUID();
  static lumaro::Uuid transmitUUID();
  static lumaro::Uuid audioUUID();
  static lumaro::Uuid controlUUID();
  static lumaro::Uuid batteryServiceUUID();
  static lumaro::Uuid batteryLevelUUID();
  static lumaro::Uuid batteryLevelStatusUUID();
  static lumaro::Uuid deviceInformationServiceUUID();
  static lumaro::Uuid modelNumberUUID();

  // Starts nothing; the state is stopped, unreported. The delegate, which hears every report,
  // and the recovery (the coordinator keeps one per remote across bridges) outlive the bridge.
  XiaomiBluetoothBridge(Services services, XiaomiBluetoothBridgeDelegate& delegate,
                        Configuration configuration, RemoteConnectionRecovery& recovery);
  XiaomiBluetoothBridge(const XiaomiBluetoothBridge&) = delete;
  XiaomiBluetoothBridge& operator=(const XiaomiBluetoothBridge&) = delete;
  // Ends every timer, the central and its links without reporting anything.
  ~XiaomiBluetoothBridge() override;

  // Public operations; none fails, and a call that does not apply now is ignored.
  // Runs the bridge: a discovery window, or a recovery window and a connection cycle.
  void start(bool manual);
  // Stops everything and reports stopped.
  void stop();
  // Tears the current attempt down and reconnects at once (the discovery bridge opens an
  // automatic discovery window); never while ready or while voice runs.
  void reconnectNow(bool manual);
  // Recovery asked for after audio or system events; a running voice session is never broken.
  void recoverVoiceLink(std::string_view reason);
  // Ends an open recovery window as cancelled.
  void cancelRecovery();
  // The name the system gives the ready remote now; absent unless ready.
  std::optional<std::string> currentSystemDeviceName();
  // Opens a discovery window (the discovery bridge only; 5 s after the last one at the soonest).
  void refreshDiscovery(bool manual);
  // Ends the open discovery window, as cancelled or as run out; nothing when none is open.
  void endDiscovery(bool cancelled);
  // The system sleeps (true) or woke (false): a ready link is kept, other work deferred.
  void setSystemSuspended(bool suspended, std::string_view reason);
  // After waking: redoes the work a suspension deferred.
  void resumeConnectionCycleIfNeeded(std::string_view reason);
  // Asks the ready remote of a bonded peripheral to open its microphone; true when written.
  bool requestMicrophoneOpen();
  // Asks the remote to close its microphone; true when written or when nothing was open.
  bool requestMicrophoneClose();
  // Reads the battery values now: all of them, or with `pollingOnly` those that do not notify;
  // nothing unless the bridge runs, awake, with its remote ready and connected. `reason` names
  // the caller in the log.
  void requestBatteryTelemetryRefresh(std::string_view reason, bool pollingOnly);

  // What the coordinator and the views read.
  const BluetoothBridgeState& state() const { return state_; }
  const std::optional<lumaro::Uuid>& targetIdentifier() const { return targetIdentifier_; }
  const BluetoothLifecyclePhase& lifecycle() const { return lifecycle_; }
  bool shouldRun() const { return shouldRun_; }
  const BluetoothSystemSuspensionState& systemSuspension() const { return suspension_; }
  RemoteConnectionRecovery& recovery() const { return recovery_; }
  const std::shared_ptr<lumaro::platform::BluetoothPeripheral>& peripheral() const {
    return peripheral_;
  }
  const ATVVCapabilities& capabilities() const { return link_.capabilities; }
  std::optional<BluetoothVoiceStopReason> lastVoiceStopReason() const {
    return voice_.lastVoiceStopReason;
  }
  // The diagnostics of the current or last stream; the coordinator fills its delivery fields.
  const std::shared_ptr<ATVVAudioDiagnostics>& audioDiagnostics() const {
    return audioDiagnostics_;
  }
  // Set while a discovery window is open.
  std::optional<lumaro::MonotonicTime> discoveryWindowStartedAt() const {
    return discovery_.windowStartedAt;
  }

  // The central's events (the bridge is the delegate of each central it makes).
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

 private:
  friend class XiaomiPeripheralDelegateProxy;
  using Kind = BluetoothLifecyclePhase::Kind;
  using Peripheral = lumaro::platform::BluetoothPeripheral;
  using Central = lumaro::platform::BluetoothCentral;
  using Error = std::optional<lumaro::SystemError>;
  using Characteristic = lumaro::platform::GattCharacteristic;

  // Discovery windows and the peripherals turned away.
  struct DiscoveryState {
    std::optional<lumaro::MonotonicTime> windowStartedAt;
    std::optional<lumaro::MonotonicTime> lastEndedAt;
    bool wasManual = false;
    // For the life of the bridge.
    IdentifierSet rejected;
  };
  // The GATT setup of the connected remote.
  struct LinkState {
    std::optional<Characteristic> transmit;
    std::optional<Characteristic> audio;
    std::optional<Characteristic> control;
    // Audio and control characteristics whose notifications are confirmed on.
    std::set<lumaro::Uuid> subscribed;
    bool capabilitiesRequested = false;
    bool capabilitiesConfirmed = false;
    ATVVCapabilities capabilities;
  };
  // Battery and power telemetry of the connected remote.
  struct BatteryState {
    std::optional<Characteristic> level;
    std::optional<Characteristic> status;
    bool levelNeedsPolling = false;
    bool statusNeedsPolling = false;
    bool pollingActive = false;
    bool hasObservedLevel = false;
    std::optional<int> lastObservedLevel;
    bool hasObservedPowerState = false;
    std::optional<RemotePowerState> lastObservedPowerState;
  };
  // The ATVV voice session of a ready link.
  struct SyncPoint {
    int predictor = 0;
    int stepIndex = 0;
  };
  struct VoiceState {
    IMAADPCMDecoder decoder;
    FrameAccumulator accumulator;
    std::optional<SyncPoint> pendingSync;
    bool streaming = false;
    bool microphoneOpened = false;
    std::optional<lumaro::Date> cancelledMicrophoneOpenAt;
    std::uint8_t sessionID = 0;
    std::optional<lumaro::Date> lastStopAt;
    std::optional<BluetoothVoiceStopReason> lastVoiceStopReason;
    // Voice was refused because the peripheral is not bonded; logged once per connection.
    bool peerRefused = false;
  };

  // XiaomiBluetoothBridge.cpp
  void setState(BluetoothBridgeState state);
  // Now on the queue's clock.
  lumaro::MonotonicTime uptime() const;
  std::string newOperationID();
  // The generation of the current phase, or the last cycle's while stopped.
  std::uint64_t currentGeneration() const;
  bool isSuspended() const { return suspension_.isSuspended; }
  // A peripheral is taken and not disconnected (connecting, connected or disconnecting).
  bool peripheralIsLinked() const;
  void handleNameUpdate(Peripheral& peripheral, std::uint64_t generation);

  // XiaomiBluetoothBridgeDiscovery.cpp
  void discoverOrScan(Central& central, std::uint64_t generation);
  // Judges the peripheral and adopts, ignores or rejects it; true when a connection started.
  bool considerCandidate(Central& central, const std::shared_ptr<Peripheral>& peripheral,
                         const Candidate& candidate, std::uint64_t generation);
  void reject(const Peripheral& peripheral, CandidateRejection reason, CandidateSource source);
  void startScanTimeout(std::uint64_t generation);

  // XiaomiBluetoothBridgeConnection.cpp
  void beginConnectionCycle();
  void startFreshConnectionCycle();
  bool connect(const std::shared_ptr<Peripheral>& peripheral, Central& central,
               std::uint64_t generation, CandidateSource source, bool usesCachedTarget);
  void startConnectionTimeout(std::uint64_t generation);
  void startInitializationTimeout(std::uint64_t generation);
  void failInitialization(LocalizedMessage message);
  void handleDisconnect(const Error& error);
  // Ends an attempt whose connection failed or dropped: running, it reconnects after the
  // requested delay or the recovery's next one (deferred while suspended); stopped, it
  // publishes stopped.
  void finishEndedLink(bool bypassCachedTarget);
  // A ready link is going: the recovery notes the loss (only once the system is awake).
  void noteReadyLinkLost();
  void finishAttempt(std::optional<lumaro::Duration> reconnectAfter);
  void scheduleReconnect(bool bypassCachedTarget);
  std::optional<lumaro::Duration> nextAutomaticReconnectDelay(bool bypassCachedTarget);
  void armRecoveryDeadline();
  void endRecovery();
  void resetPeripheral();
  void resetSession();
  // Detaches and drops the central; the phase becomes stopped.
  void releaseCentral();
  // Asks the central to end the link of the current peripheral.
  void cancelPeripheralConnection();

  // XiaomiBluetoothBridgePower.cpp
  void applyCentralRecovery(BluetoothCentralRecoveryEvent event, Central& central,
                            std::uint64_t generation);

  // XiaomiBluetoothBridgeGatt.cpp
  // The guard of the peripheral callbacks: running, the current peripheral, a phase of that
  // generation among the allowed ones, and while suspended only a ready link.
  bool acceptsLinkCallback(const Peripheral& peripheral, std::uint64_t generation,
                           std::initializer_list<Kind> phases) const;
  void handleDiscoveredServices(Peripheral& peripheral, std::uint64_t generation,
                                const Error& error);
  void handleDiscoveredCharacteristics(Peripheral& peripheral, std::uint64_t generation,
                                       const lumaro::platform::GattService& service,
                                       const Error& error);
  void handleNotificationState(Peripheral& peripheral, std::uint64_t generation,
                               const Characteristic& characteristic, const Error& error);
  void handleCharacteristicValue(Peripheral& peripheral, std::uint64_t generation,
                                 const Characteristic& characteristic, const Error& error);
  void requestCapabilitiesIfPossible();
  void handleControl(const lumaro::Bytes& message);
  void handleCapabilitiesAnswer(const ATVVCapabilitiesAnswer& answer);
  void rejectUnsupportedAudio(LocalizedMessage message);
  // Writes a host command when the peripheral and the command characteristic are there;
  // returns whether it was written.
  bool writeCommand(const lumaro::Bytes& command);
  // Empties the frame accumulator and clears the pending sync and the decoder's state.
  void resetDecoding();

  // XiaomiBluetoothBridgeVoice.cpp: the ATVV voice session.
  // Control messages other than the capabilities answer, on an awaiting or ready link; `at` is
  // the uptime of their arrival.
  void handleVoiceControl(const ATVVControlMessage& message, lumaro::MonotonicTime at);
  // Every audio notification, whatever the bridge's state.
  void handleAudioValue(Peripheral& peripheral, std::uint64_t generation,
                        const Characteristic& characteristic, const Error& error);
  // The Model Number String read.
  void handleModelNumber(const lumaro::Bytes& value);
  // An audio notification's bytes on a ready link of the current cycle; `received` counts it.
  void handleAudio(const lumaro::Bytes& value, ATVVAudioDiagnostics& received);
  void startStreaming(bool implicit);
  void stopStreaming(BluetoothVoiceStopReason reason);
  // Voice is taken only from a peripheral the system has bonded; otherwise the bridge logs the
  // refusal (for audio once per run of refusals), publishes it and returns false, without
  // reconnecting: a new link would be refused alike.
  bool acceptsVoiceFromPeer(bool audio);
  // Whether a cancelled microphone open is less than 2 s old.
  bool withinCancelledOpenWindow() const;
  bool voiceReady() const;
  // The diagnostics the current audio belongs to, made anew when the last stream's are over.
  std::shared_ptr<ATVVAudioDiagnostics> diagnosticForAudio();
  // New diagnostics following `previous` (may be null).
  std::shared_ptr<ATVVAudioDiagnostics> makeDiagnostics(const ATVVAudioDiagnostics* previous);
  // A stream start refused for `reason`, noted in the stream's diagnostics.
  void recordStartRejection(ATVVStartRejection reason);
  // The stream's diagnostics at a session reset.
  void endStreamDiagnostics();

  // XiaomiBluetoothBridgeBattery.cpp: battery and power telemetry.
  void handleBatteryCharacteristics(const lumaro::platform::GattService& service,
                                    const Error& error, std::uint64_t generation);
  void handleBatteryNotificationState(const Characteristic& characteristic, const Error& error,
                                      std::uint64_t generation);
  // A read or notification with a value, or a failed read.
  void handleBatteryValue(const Characteristic& characteristic, const Error& error);
  // Subscribes where it can; returns whether the characteristic must be polled.
  bool subscribeBattery(const Characteristic& characteristic);
  void reportBatteryLevel(std::optional<int> level);
  void reportPowerState(std::optional<RemotePowerState> state);
  void updateBatteryPollingSchedule(std::uint64_t generation);
  void stopBatteryPolling(std::string_view reason);

  Services services_;
  XiaomiBluetoothBridgeDelegate& delegate_;
  const std::optional<lumaro::Uuid> targetIdentifier_;
  const Identifiers excludedIdentifiers_;
  const Identifiers knownIdentifiers_;
  const bool handsOverCandidates_;
  RemoteConnectionRecovery& recovery_;

  std::string recoveryOperationID_ = "none";
  std::string discoveryOperationID_ = "none";
  DiscoveryState discovery_;
  std::unique_ptr<Central> central_;
  std::optional<std::uint64_t> centralGeneration_;
  std::shared_ptr<Peripheral> peripheral_;
  std::unique_ptr<XiaomiPeripheralDelegateProxy> peripheralDelegateProxy_;
  LinkState link_;
  BatteryState battery_;
  VoiceState voice_;
  std::shared_ptr<ATVVAudioDiagnostics> audioDiagnostics_;
  std::optional<lumaro::Duration> requestedReconnectDelay_;
  BluetoothReconnectPolicy reconnectPolicy_;
  bool currentAttemptUsesCachedTarget_ = false;
  std::uint64_t generationCounter_ = 0;
  BluetoothLifecyclePhase lifecycle_;
  bool shouldRun_ = false;
  BluetoothSystemSuspensionState suspension_;
  BluetoothBridgeState state_;

  // Timers; the destructor cancels them before anything else goes.
  lumaro::TimerSlot recoveryDeadline_;
  lumaro::TimerSlot discoveryWindow_;
  lumaro::TimerSlot batteryRefresh_;
  lumaro::TimerSlot reconnect_;
  lumaro::TimerSlot connectionTimeout_;
  lumaro::TimerSlot initializationTimeout_;
  lumaro::TimerSlot scanTimeout_;
};

}  // namespace kestrune
