#pragma once

// What the connection page's remote cards, remote selector and devices panel read and call of
// the coordinator, with the page's discovery refresh and voice-key warning. The application
// hands it an adapter over the coordinator
// (coordinator/BridgeAppModelSettingsConnectionCoordinator); tests a recording fake. Main queue
// only, like the coordinator itself.

#include <map>
#include <optional>
#include <set>
#include <string>

#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/settings_window/ports/ConnectionPageRecords.h"

namespace kestrune {

class LocalizationStore;
enum class OnboardingControlSource;
enum class RemoteDeviceCardStatus;
enum class RemotePowerState;
struct RemoteDeviceCardStatusDisplay;
struct RemoteDeviceProfile;

class SettingsConnectionCoordinator {
 public:
  virtual ~SettingsConnectionCoordinator() = default;

  // The remembered remotes connected now, with their battery levels (percent) and power states.
  virtual std::set<lumaro::Uuid> connectedRemoteProfileIDs() const = 0;
  virtual std::map<lumaro::Uuid, int> remoteBatteryLevels() const = 0;
  virtual std::map<lumaro::Uuid, RemotePowerState> remotePowerStates() const = 0;
  // A remote link is up; whether voice streams now; the physical remote whose voice is in use.
  virtual bool isConnected() const = 0;
  virtual const lumaro::Published<bool>& isStreaming() const = 0;
  virtual std::optional<OnboardingControlSource> activePhysicalVoiceControlSource() const = 0;
  virtual LocalizedMessage voiceShortcutStatus() const = 0;
  // A Siri Remote card offers activation instead of connection.
  virtual bool siriRemoteActivationNeeded() const = 0;
  // Why Bluetooth connections cannot be made now; none when they can.
  virtual std::optional<LocalizedMessage> bluetoothConnectionBlock() const = 0;
  // The discovery bridge has a discovery window open.
  virtual bool isBluetoothDiscoveryActive() const = 0;
  // The connection status as the settings window shows it.
  virtual std::string connectionStatusText(const LocalizationStore& localization) const = 0;
  // The name the system knows the remote by, as far as the coordinator learnt it.
  virtual std::optional<std::string> systemDeviceName(const RemoteDeviceProfile& profile) const = 0;
  // A card's status (`history`: a card of the remembered remotes) and the screenshot mode's
  // forced display; queries without side effects.
  virtual RemoteDeviceCardStatus remoteCardStatus(const RemoteDeviceProfile& profile,
                                                  bool history) const = 0;
  virtual std::optional<RemoteDeviceCardStatusDisplay> remoteCardStatusDisplayOverride(
      const lumaro::Uuid& profileID) const = 0;
  virtual bool canConnectRemoteProfile(const lumaro::Uuid& profileID) const = 0;
  // The cards' actions: a pick by hand is noted before the remote is selected.
  virtual void noteManualRemoteProfileSelection() = 0;
  virtual void selectRemoteProfile(const lumaro::Uuid& profileID) = 0;
  virtual void activateSiriRemoteFromCard() = 0;
  virtual void connectRemoteProfile(const lumaro::Uuid& profileID) = 0;
  virtual void cancelRemoteConnection(const lumaro::Uuid& profileID) = 0;
  // Opens the Bluetooth page that fits the current Bluetooth block.
  virtual void openBluetoothPrivacySettings() = 0;
  // The discovery button: opens a manual discovery window, or ends an open one.
  virtual void toggleBluetoothDiscovery() = 0;
  // The general reconnect request.
  virtual void reconnect() = 0;

  // ---- The connection page ----

  // The coordinator has been started and not stopped since.
  virtual bool isStarted() const = 0;
  // Refreshes the discovery bridge's search, or starts the bridge; nothing while stopped.
  virtual void refreshBluetoothDiscovery(bool manual) = 0;
  // The published voice-key warning, and its recomputation.
  virtual std::optional<ConnectionVoiceKeyWarning> voiceKeyCompatibilityWarning() const = 0;
  virtual void refreshVoiceKeyCompatibilityWarning() = 0;
};

}  // namespace kestrune
