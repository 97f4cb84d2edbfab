#pragma once

// The coordinator's Bluetooth remotes: the Xiaomi bridges, one per remote keyed by peripheral
// identifier and one that looks for new remotes, with their reported states and reconnection
// budgets; the discovery and connection commands of the views; what the bridges report (states,
// names, battery, power and model telemetry, held until a remote has a profile); the remote the
// mapping page works with, the wait for the previous one and the merge of profiles that describe
// one remote; the names the system knows the remotes by; the connection status and each card's
// status; and the separately installed Siri Remote component. It is the delegate of every bridge
// it makes and hands their voice streams on through its port. Owned by the coordinator; main
// queue only.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/LifetimeToken.h"
#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/bluetooth_bridge/ATVVAudioDiagnostics.h"
#include "Kestrune/bluetooth_bridge/BluetoothBridgeState.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridgeDelegate.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"
#include "Kestrune/remote_profiles/VoiceRemoteCatalog.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/siri_remote/SiriRemoteDeviceIdentity.h"

namespace lumaro {
class Clock;
class MainQueue;
}  // namespace lumaro
namespace lumaro::platform {
class Alerts;
class BluetoothLowEnergy;
class HidDeviceLister;
class PairedBluetoothDevices;
class RandomSource;
class Workspace;
struct ProcessEnvironment;
}  // namespace lumaro::platform

namespace kestrune {

class ProfileBindingStore;
class BluetoothRemotesPort;
class CoordinatorDiagnosticRecorder;
class GeneralPreferencesStore;
class LocalizationStore;
class OnboardingSettingsStore;
class TextLookup;
class VoiceAudioSettingsStore;
class XiaomiBluetoothBridge;
enum class RemoteDeviceNameRefreshReason;
struct BridgeAppModelPublished;
struct RemoteDeviceProfile;
struct SiriRemoteComponentDiagnosticState;

// The public diagnostic tokens of a Bluetooth bridge state.
struct BluetoothConnectionDiagnostic {
  std::string_view phase;
  std::string_view result;
  std::string_view reason;
  friend bool operator==(const BluetoothConnectionDiagnostic&,
                         const BluetoothConnectionDiagnostic&) = default;
};

class BluetoothRemotes final : public XiaomiBluetoothBridgeDelegate {
 public:
  // Each outlives the role.
  struct Services {
    // The registry of remotes, which the role keeps up to date.
    ProfileBindingStore& profiles;
    // The Siri Remote's switches, which an activation turns on, and the custom mapping switch.
    GeneralPreferencesStore& preferences;
    // The control source the onboarding chose.
    const OnboardingSettingsStore& onboarding;
    // The output device and the voice key, which decide whether a remote's voice is ready.
    const VoiceAudioSettingsStore& voiceAudio;
    lumaro::MainQueue& mainQueue;
    // The central role through which the bridges reach their remotes.
    lumaro::platform::BluetoothLowEnergy& bluetooth;
    lumaro::platform::RandomSource& random;
    lumaro::platform::Workspace& workspace;
    lumaro::platform::Alerts& alerts;
    // The attached HID devices and the paired Bluetooth devices, joined to name Siri Remotes.
    const lumaro::platform::HidDeviceLister& hidDevices;
    const lumaro::platform::PairedBluetoothDevices& pairedBluetoothDevices;
    const lumaro::platform::ProcessEnvironment& process;
    const TextLookup& texts;
    // Where the platform's fixed paths are looked up; none on a host without them.
    std::optional<std::filesystem::path> systemRoot;
    const CoordinatorDiagnosticRecorder& diagnostics;
    // The coordinator's change signal, raised when the cards must be drawn again although no
    // published value changed.
    lumaro::Signal<>& objectWillChange;
  };

  // The published properties the role alone writes.
  struct Writes {
    lumaro::Published<LocalizedMessage>& connectionStatus;
    lumaro::Published<bool>& isConnected;
    lumaro::Published<std::set<lumaro::Uuid>>& connectedRemoteProfileIDs;
    lumaro::Published<std::map<lumaro::Uuid, int>>& remoteBatteryLevels;
    lumaro::Published<std::map<lumaro::Uuid, RemotePowerState>>& remotePowerStates;
    lumaro::Published<std::map<lumaro::Uuid, std::string>>& remoteSystemDeviceNames;
    lumaro::Published<std::map<lumaro::Uuid, RemoteConnectionRecoveryStatus>>& remoteRecoveryStates;
  };

  BluetoothRemotes(Services services, const BridgeAppModelPublished& published, Writes writes,
                   BluetoothRemotesPort& port);
  // The lifetime token ends first, then the bridges, before the budgets and the stream counter
  // they refer to.
  ~BluetoothRemotes() override;
  BluetoothRemotes(const BluetoothRemotes&) = delete;
  BluetoothRemotes& operator=(const BluetoothRemotes&) = delete;

  // The phase, result and reason a bridge state is reported under in public events.
  static BluetoothConnectionDiagnostic publicBluetoothConnectionState(
      const BluetoothBridgeState& state);

  // ---- What each bridge reports: the role is the delegate of every bridge it makes ----

  void bluetoothBridgeDidChangeState(XiaomiBluetoothBridge& bridge,
                                     const BluetoothBridgeState& state) override;
  void bluetoothBridgeDeviceNameDidChange(XiaomiBluetoothBridge& bridge) override;
  void bluetoothBridgeDidStartVoice(XiaomiBluetoothBridge& bridge) override;
  void bluetoothBridgeDidStopVoice(XiaomiBluetoothBridge& bridge) override;
  void bluetoothBridgeDidDecode(XiaomiBluetoothBridge& bridge,
                                std::span<const std::int16_t> samples) override;
  void bluetoothBridgeDidUpdateBatteryLevel(XiaomiBluetoothBridge& bridge,
                                            std::optional<int> level) override;
  void bluetoothBridgeDidIdentifyRemoteModel(XiaomiBluetoothBridge& bridge,
                                             XiaomiRemoteModel model) override;
  void bluetoothBridgeDidUpdatePowerState(XiaomiBluetoothBridge& bridge,
                                          std::optional<RemotePowerState> powerState) override;
  // The discovery bridge's adopted remote is connected by a bridge of its own.
  void bluetoothBridgeDidAdoptCandidate(XiaomiBluetoothBridge& bridge,
                                        const lumaro::Uuid& identifier) override;

  // ---- The bridges ----

  // Starts the discovery bridge unless one runs; nothing while the coordinator is stopped.
  void startBluetoothDiscoveryIfNeeded(bool manual);
  // Opens a discovery window, or starts the discovery bridge.
  void refreshBluetoothDiscovery(bool manual);
  // The connection page's discovery button: opens a manual window, or ends an open one.
  void toggleBluetoothDiscovery();
  bool isBluetoothDiscoveryActive() const;
  // Why Bluetooth connections cannot be made now; none when they can.
  std::optional<LocalizedMessage> bluetoothConnectionBlock() const;
  // Starts (or, asked by hand, reconnects) the bridge of one peripheral, made on first use.
  void connectBluetoothIdentifier(const lumaro::Uuid& identifier, bool manual);
  // The bridge that scans for new remotes; null while there is none.
  XiaomiBluetoothBridge* discoveryBluetoothBridge() const {
    return discoveryBluetoothBridge_.get();
  }
  // The bridge of a peripheral, of the selected remote, and of a serial; null when none is kept.
  XiaomiBluetoothBridge* bluetoothBridge(const lumaro::Uuid& identifier) const;
  XiaomiBluetoothBridge* selectedBluetoothBridge() const;
  // The live bridge with the serial it got when it was made; null once it is gone.
  XiaomiBluetoothBridge* liveBluetoothBridge(std::uint64_t serial) const;
  // The serial a bridge got when it was made; none for a bridge no longer kept.
  std::optional<std::uint64_t> bluetoothBridgeSerial(const XiaomiBluetoothBridge& bridge) const;
  // The peripheral a bridge serves, as far as it is known.
  std::optional<lumaro::Uuid> bluetoothIdentifier(const XiaomiBluetoothBridge& bridge) const;
  // The state the bridge last reported, if any.
  const BluetoothBridgeState* reportedBluetoothBridgeState(
      const XiaomiBluetoothBridge& bridge) const;
  int readyBluetoothBridgeCount() const;
  // The bridges of remotes, the discovery bridge apart.
  std::size_t bluetoothBridgeCount() const { return bluetoothBridges_.size(); }
  // Records the profile of the remote a bridge verified, registering it when new, and promotes
  // the discovery bridge that verified it to the remote's own; the profile, none without a
  // peripheral.
  std::optional<lumaro::Uuid> registerBluetoothBridgeIfNeeded(XiaomiBluetoothBridge& bridge);
  // Shows the telemetry a peripheral reported before it had a profile.
  void applyPendingRemoteTelemetry(const lumaro::Uuid& identifier, const lumaro::Uuid& profileID);
  void setBluetoothSystemSuspended(bool suspended, std::string_view reason);
  void resumeBluetoothConnectionCyclesIfNeeded(std::string_view reason);
  // The coordinator's stop: every bridge stopped, then let go of with what they reported (and
  // whether a remote has been connected since the start).
  void stopBluetoothBridges();
  void dropBluetoothBridges();

  // ---- Connection commands ----

  // The user's general reconnect request (status menu, onboarding).
  void reconnect();
  // The connect, cancel and activation actions of a remote card, and whether connect is
  // offered now.
  void connectRemoteProfile(const lumaro::Uuid& profileID);
  bool canConnectRemoteProfile(const lumaro::Uuid& profileID) const;
  void cancelRemoteConnection(const lumaro::Uuid& profileID);
  // Reconnects the voice links after an audio interruption; starts the discovery bridge when
  // there is no bridge at all.
  void recoverBluetoothVoiceLink(std::string_view reason);
  // A Siri Remote card offers activation instead of connection.
  bool siriRemoteActivationNeeded() const;
  void activateSiriRemoteFromCard();
  // Opens the Bluetooth page that fits the current Bluetooth block, the system's Bluetooth
  // settings, one privacy pane, or the Doubao driver's help.
  void openBluetoothPrivacySettings();
  void openRemoteBluetoothSettings();
  void openPrivacyPane(std::string_view anchor);
  void openDoubaoDriverInstructions(const LocalizationStore& texts);

  // ---- The Siri Remote component ----

  SiriRemoteComponentDiagnosticState siriRemoteComponentDiagnosticState() const;
  void logSiriRemoteComponentState(std::string_view trigger, bool force);
  void installSiriRemoteComponent(std::string_view source);
  std::optional<bool> screenshotSiriComponentInstalled() const {
    return screenshotSiriComponentInstalled_;
  }

  // ---- Presentation ----

  // Publishes the connected profiles, whether any remote is connected and the status line.
  void refreshBluetoothPresentation();
  // Logs each remote card whose status changed since it was last logged.
  void logRemoteCardStatusChanges();
  std::string connectionStatusText(const LocalizationStore& localization) const;
  // The card status of one remote; a query without side effects.
  RemoteDeviceCardStatus remoteCardStatus(const RemoteDeviceProfile& profile, bool history);
  std::optional<RemoteDeviceCardStatusDisplay> remoteCardStatusDisplayOverride(
      const lumaro::Uuid& profileID) const;

  // ---- Names ----

  // Reads the connected remotes' names again and publishes them; nothing before start or
  // without Bluetooth authorization.
  void refreshRemoteDeviceNames(RemoteDeviceNameRefreshReason reason);
  // The name the system knows the remote by, as far as the role learnt it.
  std::optional<std::string> systemDeviceName(const RemoteDeviceProfile& profile) const;
  // A name another road learnt (the Chromecast link's), published under the profile.
  void publishSystemDeviceName(const lumaro::Uuid& profileID, std::string name);

  // ---- Selection ----

  // Makes the profile the current one; a learning run of another profile is cancelled.
  void selectRemoteProfile(const lumaro::Uuid& profileID);
  // Registers the remote a bridge verified and selects it when no remote is selected.
  std::optional<lumaro::Uuid> activateRemoteProfile(XiaomiBluetoothBridge& bridge);
  // The settings window reports a remote picked by hand, whether its mapping page is shown, and
  // each time that page is entered.
  void noteManualRemoteProfileSelection();
  void noteMappingPageVisibility(bool visible);
  void noteMappingPageEntered();
  bool isWaitingForPreviousRemote() const { return isWaitingForPreviousRemote_; }
  void applyDefaultMappingRemoteAfterConnectionChange();
  // Merges the stored profiles of one remote and moves what is kept of each dropped profile to
  // the one that absorbed it.
  void collapseDuplicateRemoteProfiles();
  // The Siri Remotes connected now; none in this build, which has no adapter to report one.
  const std::set<lumaro::Uuid>& connectedSiriRemoteProfileIDs() const {
    return connectedAppleRemoteProfileIDs_;
  }

  // ---- Settings screenshots ----

  // Canned state for the settings screenshots; each writes only what it is given.
  void showScreenshotTelemetry(std::map<lumaro::Uuid, std::string> names,
                               std::map<lumaro::Uuid, int> batteryLevels,
                               std::optional<std::map<lumaro::Uuid, RemotePowerState>> powerStates);
  void showScreenshotRecoveryStates(
      std::map<lumaro::Uuid, RemoteConnectionRecoveryStatus> recoveryStates);
  void showScreenshotConnection(std::set<lumaro::Uuid> connected, LocalizedMessage status);
  void showScreenshotConnectedProfiles(std::set<lumaro::Uuid> connected);
  void showScreenshotBluetoothConnectionBlock(std::optional<LocalizedMessage> block);
  void showScreenshotCardStatuses(
      std::map<lumaro::Uuid, RemoteDeviceCardStatus> statuses,
      std::map<lumaro::Uuid, RemoteDeviceCardStatusDisplay> displayOverrides);
  void showScreenshotSiriActivationNeeded(bool needed);
  void showScreenshotSiriComponentInstalled(bool installed);

 private:
  // The profile a telemetry report of the bridge belongs to; none for a bridge no longer kept.
  struct TelemetryTarget {
    lumaro::Uuid identifier;
    std::optional<lumaro::Uuid> profileID;
  };

  // Makes a bridge with the role as its delegate and a serial number of its own.
  std::unique_ptr<XiaomiBluetoothBridge> makeBluetoothBridge(
      const std::optional<lumaro::Uuid>& targetIdentifier, RemoteConnectionRecovery& recovery,
      bool discovery);
  // Stops a bridge taken out of the registry, forgets its reports and releases it on a later
  // turn: it may be inside one of its own calls now.
  void retireBluetoothBridge(std::unique_ptr<XiaomiBluetoothBridge> bridge);
  std::optional<TelemetryTarget> telemetryTarget(const XiaomiBluetoothBridge& bridge) const;
  // What a bridge that stopped being ready leaves behind: its buffered and shown telemetry, and
  // the voice of its remote.
  void forgetRemoteAfterBridgeNotReady(const lumaro::Uuid& identifier);
  // Publishes the bridge's recovery status on its profile's card, and draws the cards again
  // once the pause after a manual retry is over.
  void publishRemoteRecoveryStatus(const XiaomiBluetoothBridge& bridge);
  bool fixedSystemPathExists(std::string_view path) const;
  RemoteFunctionReadiness remoteButtonsReadiness(const RemoteDeviceProfile& profile) const;
  RemoteFunctionReadiness remoteVoiceReadiness(const RemoteDeviceProfile& profile) const;
  void finishWaitingForPreviousRemote();
  void beginWaitingForPreviousRemote(std::string_view trigger);
  void previousRemoteGraceDidExpire();
  void applyConnectedRemoteFallback(std::string_view trigger);

  ProfileBindingStore& profiles_;
  GeneralPreferencesStore& preferences_;
  const OnboardingSettingsStore& onboarding_;
  const VoiceAudioSettingsStore& voiceAudio_;
  lumaro::MainQueue& mainQueue_;
  const lumaro::Clock& clock_;
  lumaro::platform::BluetoothLowEnergy& bluetooth_;
  lumaro::platform::RandomSource& random_;
  lumaro::platform::Workspace& workspace_;
  lumaro::platform::Alerts& alerts_;
  const lumaro::platform::HidDeviceLister& hidDevices_;
  const lumaro::platform::PairedBluetoothDevices& pairedBluetoothDevices_;
  const lumaro::platform::ProcessEnvironment& process_;
  const TextLookup& texts_;
  std::optional<std::filesystem::path> systemRoot_;
  const CoordinatorDiagnosticRecorder& diagnostics_;
  lumaro::Signal<>& objectWillChange_;
  const BridgeAppModelPublished& published_;
  Writes writes_;
  BluetoothRemotesPort& port_;

  // What the bridges refer to comes first, so that it goes after them.
  // Numbers the voice streams of every bridge.
  ATVVStreamCounter bluetoothVoiceStreams_;
  // Outlives the bridges of its peripheral, which may be made again.
  std::map<lumaro::Uuid, std::unique_ptr<RemoteConnectionRecovery>> remoteRecoveryBudgets_;
  // The budget of each discovery bridge made, which keeps it when it is promoted.
  std::vector<std::unique_ptr<RemoteConnectionRecovery>> discoveryRecoveryBudgets_;

  std::map<lumaro::Uuid, std::unique_ptr<XiaomiBluetoothBridge>> bluetoothBridges_;
  std::unique_ptr<XiaomiBluetoothBridge> discoveryBluetoothBridge_;
  // Bridges taken out of the registry, stopped, waiting to be released on a later turn.
  std::vector<std::unique_ptr<XiaomiBluetoothBridge>> retiredBluetoothBridges_;
  // The serial number each live bridge got when it was made. Reported states are kept by it,
  // never by the bridge's address, which a later bridge may be given.
  std::map<const XiaomiBluetoothBridge*, std::uint64_t> bluetoothBridgeSerials_;
  std::uint64_t lastBluetoothBridgeSerial_ = 0;
  std::map<std::uint64_t, BluetoothBridgeState> bluetoothBridgeStates_;
  // A remote has been connected since the start: from then on, no remote connected lets the
  // output go; before, Bluetooth is still coming up.
  bool remoteConnectedSinceStart_ = false;

  // Reported by a peripheral that has no remote profile yet, keyed by peripheral identifier.
  std::map<lumaro::Uuid, int> pendingRemoteBatteryLevels_;
  std::map<lumaro::Uuid, RemotePowerState> pendingRemotePowerStates_;
  std::map<lumaro::Uuid, XiaomiRemoteModel> pendingRemoteModels_;
  std::map<lumaro::Uuid, RemoteDeviceCardStatus> lastLoggedCardStatuses_;
  std::uint64_t cardStatusOperation_ = 0;
  std::optional<std::string> lastLoggedSiriRemoteComponentState_;
  std::uint64_t remoteDeviceNameRefreshOperation_ = 0;

  // The Siri Remotes' profiles by device, and those connected now.
  std::map<SiriRemoteDeviceIdentity, lumaro::Uuid> appleRemoteProfileIDs_;
  std::set<lumaro::Uuid> connectedAppleRemoteProfileIDs_;

  // The settings window sets both.
  bool remoteSelectionWasManual_ = false;
  bool isMappingPageVisible_ = false;
  bool isWaitingForPreviousRemote_ = false;

  // Screenshot fixtures.
  std::optional<LocalizedMessage> screenshotBluetoothConnectionBlock_;
  std::map<lumaro::Uuid, RemoteDeviceCardStatus> screenshotCardStatuses_;
  std::map<lumaro::Uuid, RemoteDeviceCardStatusDisplay> screenshotCardStatusDisplayOverrides_;
  std::optional<bool> screenshotSiriActivationNeeded_;
  std::optional<bool> screenshotSiriComponentInstalled_;

  // Cancelled when the role goes: what it runs needs no lifetime check.
  lumaro::TimerSlot previousRemoteGraceWorkItem_;

  // For the modal alert, whose nested run may end the coordinator while the alert's frame is
  // still on the stack.
  lumaro::LifetimeToken lifetime_;
  // The role's own work on the main queue: released bridges, the card's retry pause. Declared
  // last: ends first, and what it still holds never runs.
  lumaro::MainQueueScope mainQueueScope_{mainQueue_};
};

}  // namespace kestrune
