// How the user, the onboarding flow and the audio lifecycle make remotes connect: the general
// reconnect, a remote card's connect, cancel and Siri Remote activation, the bridge of one
// peripheral, the recovery of the voice links after an audio interruption, and the settings
// panes and download page these open.

#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/state/BluetoothRegistryState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/LifecycleState.h"
#include "Kestrune/model/state/RemoteTelemetryState.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/onboarding/SiriRemoteComponentDiagnosticState.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/alerts/Alerts.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

namespace {

// "file://" and the absolute path, every byte outside the unreserved set and "/" written as
// "%XX", so that no character of a folder name changes what the address names.
std::string fileAddress(const std::filesystem::path& path) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string address = "file://";
  for (const char c : std::filesystem::absolute(path).string()) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      address += c;
    } else {
      address += '%';
      address += kHex[byte >> 4];
      address += kHex[byte & 0x0F];
    }
  }
  return address;
}

constexpr std::string_view kBluetoothSettingsAddress =
    "x-apple.systempreferences:com.apple.BluetoothSettings";
constexpr std::string_view kPrivacyPaneAddressPrefix =
    "x-apple.systempreferences:com.apple.preference.security?";
constexpr std::string_view kBluetoothPrivacyAnchor = "Privacy_Bluetooth";
constexpr std::string_view kSiriRemoteComponentDownloadAddress =
    "https://lumaro.app/download/siri-remote";
// A card cannot start a manual connection this soon after the last manual attempt ended.
constexpr lumaro::Duration kManualConnectionPause = std::chrono::seconds(5);

// Letters, digits and "-._~": what an address's query may hold unescaped.
bool isUnreservedAnchor(std::string_view anchor) {
  for (const char c : anchor) {
    const bool alphanumeric =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alphanumeric && c != '-' && c != '.' && c != '_' && c != '~') {
      return false;
    }
  }
  return true;
}

std::optional<RemoteDeviceProfile> storedProfile(const AppSettings& settings,
                                                 const lumaro::Uuid& profileID) {
  for (const RemoteDeviceProfile& profile : settings.remoteDeviceProfiles.get()) {
    if (profile.id == profileID) {
      return profile;
    }
  }
  return std::nullopt;
}

}  // namespace

void BridgeAppModel::reconnect() {
  if (!lifecycle_->started) {
    return;
  }
  const auto selected = settings().selectedRemoteProfile();
  if ((selected && selected->model == XiaomiRemoteModel::chromecastVoiceRemote) ||
      settings().onboardingControlSource.get() == OnboardingControlSource::chromecastRemote) {
    chromecastFeature().reconnect();
    return;
  }
  auto& registry = *bluetooth_;
  if (registry.bluetoothBridges.empty() && !registry.discoveryBluetoothBridge) {
    lumaro::writeLog("BLE RECONNECT starting_missing_bridges");
    startBluetoothDiscoveryIfNeeded(false);
    return;
  }
  if (selected && !published_->connectedRemoteProfileIDs->contains(selected->id) &&
      selected->bluetoothIdentifier) {
    connectRemoteProfile(selected->id);
    return;
  }
  if (registry.discoveryBluetoothBridge) {
    registry.discoveryBluetoothBridge->refreshDiscovery(false);
    return;
  }
  startBluetoothDiscoveryIfNeeded(false);
}

void BridgeAppModel::connectRemoteProfile(const lumaro::Uuid& profileID) {
  if (!lifecycle_->started || published_->connectedRemoteProfileIDs->contains(profileID)) {
    return;
  }
  const auto profile = storedProfile(settings(), profileID);
  if (!profile) {
    return;
  }
  if (isAppleSiriRemote(profile->model)) {
    if (siriRemoteActivationNeeded()) {
      activateSiriRemoteFromCard();
    } else {
      openRemoteBluetoothSettings();
    }
    return;
  }
  if (profile->model == XiaomiRemoteModel::chromecastVoiceRemote) {
    openRemoteBluetoothSettings();
    return;
  }
  if (bluetoothConnectionBlock() || !profile->bluetoothIdentifier) {
    return;
  }
  connectBluetoothIdentifier(*profile->bluetoothIdentifier, true);
}

void BridgeAppModel::cancelRemoteConnection(const lumaro::Uuid& profileID) {
  const auto profile = storedProfile(settings(), profileID);
  if (!profile || !profile->bluetoothIdentifier) {
    return;
  }
  const auto found = bluetooth_->bluetoothBridges.find(*profile->bluetoothIdentifier);
  if (found != bluetooth_->bluetoothBridges.end()) {
    found->second->cancelRecovery();
  }
}

bool BridgeAppModel::canConnectRemoteProfile(const lumaro::Uuid& profileID) const {
  const auto profile = storedProfile(settings(), profileID);
  if (profile && usesPrivateAdapter(profile->model)) {
    return true;
  }
  if (bluetoothConnectionBlock()) {
    return false;
  }
  if (!profile || !profile->bluetoothIdentifier) {
    return true;
  }
  const auto found = bluetooth_->bluetoothBridges.find(*profile->bluetoothIdentifier);
  if (found == bluetooth_->bluetoothBridges.end()) {
    return true;
  }
  const auto lastManualCompletion = found->second->recovery().lastManualCompletion();
  return !lastManualCompletion || *lastManualCompletion + kManualConnectionPause <= clock_.uptime();
}

bool BridgeAppModel::siriRemoteActivationNeeded() const {
  const RemoteTelemetryState& fixtures = *telemetry_;
  if (fixtures.screenshotSiriActivationNeeded) {
    return *fixtures.screenshotSiriActivationNeeded;
  }
  if (!settings().siriRemoteEnabled.get() || settings().siriRemoteNeedsUserAction.get()) {
    return true;
  }
  if (published_->siriRemoteAudioStatus->starts_with("unavailable:")) {
    return true;
  }
  const bool installed = !fixtures.screenshotSiriComponentInstalled ||
                         *fixtures.screenshotSiriComponentInstalled ||
                         siriRemoteComponentDiagnosticState().installerReceiptPresent;
  return !installed;
}

void BridgeAppModel::activateSiriRemoteFromCard() {
  if (published_->isStreaming.get() ||
      activePhysicalVoiceControlSource() == OnboardingControlSource::siriRemote) {
    return;
  }
  lumaro::writeLog("REMOTE CARD_ACTION phase=requested action=enable source=user");
  if (siriRemoteComponentDiagnosticState().installerReceiptPresent) {
    settings().siriRemoteEnabled = true;
    lumaro::writeLog("SIRI REMOTE ACTIVATION phase=changed enabled=true");
    return;
  }
  const TextLookup& texts = dependencies_.texts;
  const auto alive = lifetime_.watch();
  const auto answer = dependencies_.platform.alerts.runModal(lumaro::platform::AlertContent{
      .messageText = texts.text("remote.card.install.title"),
      .informativeText = texts.text("remote.card.install.detail"),
      .buttons = {texts.text("about.hardware.download"), texts.text("common.action.cancel")},
      .accessory = std::nullopt,
  });
  // The modal run serves events: the coordinator may have gone meanwhile.
  if (!alive) {
    return;
  }
  if (answer != 0) {
    lumaro::writeLog("REMOTE CARD_ACTION phase=cancelled action=enable result=cancelled");
  } else if (dependencies_.platform.workspace.openURL(kSiriRemoteComponentDownloadAddress)) {
    lumaro::writeLog(
        "REMOTE CARD_ACTION phase=completed action=enable result=installer_page_opened");
  } else {
    // A page that did not open is not reported as opened.
    lumaro::writeLog("REMOTE CARD_ACTION phase=failed action=enable result=installer_page_failed");
  }
}

void BridgeAppModel::openBluetoothPrivacySettings() {
  const auto block = bluetoothConnectionBlock();
  if (block && block->key == "bluetooth.status.off") {
    dependencies_.platform.workspace.openURL(kBluetoothSettingsAddress);
    return;
  }
  openPrivacyPane(kBluetoothPrivacyAnchor);
}

void BridgeAppModel::openRemoteBluetoothSettings() {
  lumaro::writeLog("REMOTE CARD_ACTION phase=requested action=connect result=system_settings");
  dependencies_.platform.workspace.openURL(kBluetoothSettingsAddress);
}

void BridgeAppModel::openPrivacyPane(std::string_view anchor) {
  // An anchor that would need escaping, or that could reach past the query, forms no address.
  if (!isUnreservedAnchor(anchor)) {
    return;
  }
  dependencies_.platform.workspace.openURL(std::string(kPrivacyPaneAddressPrefix) +
                                           std::string(anchor));
}

void BridgeAppModel::openDoubaoDriverInstructions(const LocalizationStore& texts) {
  const std::optional<std::filesystem::path> help =
      texts.localizedURL("DoubaoInputMethodCompatibility", "md");
  if (help) {
    dependencies_.platform.workspace.openURL(fileAddress(*help));
  }
}

bool BridgeAppModel::fixedSystemPathExists(std::string_view path) const {
  if (!dependencies_.systemRoot) {
    return false;
  }
  std::error_code error;
  return std::filesystem::exists(
      *dependencies_.systemRoot / std::filesystem::path(path).relative_path(), error);
}

void BridgeAppModel::connectBluetoothIdentifier(const lumaro::Uuid& identifier, bool manual) {
  auto& registry = *bluetooth_;
  if (const auto found = registry.bluetoothBridges.find(identifier);
      found != registry.bluetoothBridges.end()) {
    if (manual) {
      found->second->reconnectNow(true);
    } else {
      found->second->start(false);
    }
    return;
  }
  // Kept for later bridges of the same remote, which inherit the budget.
  auto& budget = registry.remoteRecoveryBudgets[identifier];
  if (!budget) {
    budget = std::make_unique<RemoteConnectionRecovery>();
  }
  auto& bridge =
      *(registry.bluetoothBridges[identifier] = makeBluetoothBridge(identifier, *budget, false));
  bridge.setSystemSuspended(audioPath_->isSystemSuspended(), "bridge_start");
  bridge.start(manual);
}

void BridgeAppModel::recoverBluetoothVoiceLink(std::string_view reason) {
  auto& registry = *bluetooth_;
  std::vector<XiaomiBluetoothBridge*> bridges;
  for (const auto& [identifier, bridge] : registry.bluetoothBridges) {
    bridges.push_back(bridge.get());
  }
  const std::string trigger(reason);
  lumaro::writeLog("BLE RECOVERY phase=begin trigger=" + trigger +
                   " target_bridges=" + std::to_string(bridges.size()) + " configured_bridges=" +
                   std::to_string(registry.bluetoothBridges.size()) + " discovery=" +
                   std::string(logtext::flag(registry.discoveryBluetoothBridge != nullptr)) +
                   " ready_bridges=" + std::to_string(readyBluetoothBridgeCount()));
  for (XiaomiBluetoothBridge* bridge : bridges) {
    bridge->recoverVoiceLink(reason);
  }
  if (bridges.empty() && !registry.discoveryBluetoothBridge) {
    startBluetoothDiscoveryIfNeeded(false);
    lumaro::writeLog("BLE RECOVERY phase=begin trigger=" + trigger +
                     " cause=started_missing_bridges");
    return;
  }
  if (registry.discoveryBluetoothBridge) {
    registry.discoveryBluetoothBridge->recoverVoiceLink(reason);
  }
}

}  // namespace kestrune
