// How the user, the onboarding flow and the audio lifecycle make remotes connect: the general
// reconnect, a remote card's connect, cancel and Siri Remote activation, the bridge of one
// peripheral, the recovery of the voice links after an audio interruption, the settings panes
// and download page these open; and the separately installed Siri Remote component as the role
// sees it: which of its files are present, the log of its state with the Siri Remote settings,
// and the install request, which this build can only log.

#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotesPort.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/onboarding/SiriRemoteComponentDiagnosticState.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Platform/alerts/Alerts.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

namespace {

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

std::optional<RemoteDeviceProfile> storedProfile(const ProfileBindingStore& profiles,
                                                 const lumaro::Uuid& profileID) {
  for (const RemoteDeviceProfile& profile : profiles.remoteDeviceProfiles.get()) {
    if (profile.id == profileID) {
      return profile;
    }
  }
  return std::nullopt;
}

constexpr std::string_view kSiriRemoteHelperTool =
    "/Library/PrivilegedHelperTools/com.pw271x.Lumaro.AppleRemoteHCIService";
constexpr std::string_view kSiriRemoteLaunchDaemon =
    "/Library/LaunchDaemons/com.pw271x.Lumaro.AppleRemoteHCIService.plist";

}  // namespace

void BluetoothRemotes::reconnect() {
  if (!port_.started()) {
    return;
  }
  const auto selected = profiles_.selectedRemoteProfile();
  if ((selected && selected->model == XiaomiRemoteModel::chromecastVoiceRemote) ||
      onboarding_.onboardingControlSource.get() == OnboardingControlSource::chromecastRemote) {
    port_.reconnectChromecastRemote();
    return;
  }
  if (bluetoothBridges_.empty() && !discoveryBluetoothBridge_) {
    lumaro::writeLog("BLE RECONNECT starting_missing_bridges");
    startBluetoothDiscoveryIfNeeded(false);
    return;
  }
  if (selected && !writes_.connectedRemoteProfileIDs->contains(selected->id) &&
      selected->bluetoothIdentifier) {
    connectRemoteProfile(selected->id);
    return;
  }
  if (discoveryBluetoothBridge_) {
    discoveryBluetoothBridge_->refreshDiscovery(false);
    return;
  }
  startBluetoothDiscoveryIfNeeded(false);
}

void BluetoothRemotes::connectRemoteProfile(const lumaro::Uuid& profileID) {
  if (!port_.started() || writes_.connectedRemoteProfileIDs->contains(profileID)) {
    return;
  }
  const auto profile = storedProfile(profiles_, profileID);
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

void BluetoothRemotes::cancelRemoteConnection(const lumaro::Uuid& profileID) {
  const auto profile = storedProfile(profiles_, profileID);
  if (!profile || !profile->bluetoothIdentifier) {
    return;
  }
  const auto found = bluetoothBridges_.find(*profile->bluetoothIdentifier);
  if (found != bluetoothBridges_.end()) {
    found->second->cancelRecovery();
  }
}

bool BluetoothRemotes::canConnectRemoteProfile(const lumaro::Uuid& profileID) const {
  const auto profile = storedProfile(profiles_, profileID);
  if (profile && usesPrivateAdapter(profile->model)) {
    return true;
  }
  if (bluetoothConnectionBlock()) {
    return false;
  }
  if (!profile || !profile->bluetoothIdentifier) {
    return true;
  }
  const auto found = bluetoothBridges_.find(*profile->bluetoothIdentifier);
  if (found == bluetoothBridges_.end()) {
    return true;
  }
  const auto lastManualCompletion = found->second->recovery().lastManualCompletion();
  return !lastManualCompletion || *lastManualCompletion + kManualConnectionPause <= clock_.uptime();
}

void BluetoothRemotes::connectBluetoothIdentifier(const lumaro::Uuid& identifier, bool manual) {
  if (const auto found = bluetoothBridges_.find(identifier); found != bluetoothBridges_.end()) {
    if (manual) {
      found->second->reconnectNow(true);
    } else {
      found->second->start(false);
    }
    return;
  }
  // Kept for later bridges of the same remote, which inherit the budget.
  auto& budget = remoteRecoveryBudgets_[identifier];
  if (!budget) {
    budget = std::make_unique<RemoteConnectionRecovery>();
  }
  auto& bridge = *(bluetoothBridges_[identifier] = makeBluetoothBridge(identifier, *budget, false));
  bridge.setSystemSuspended(port_.systemSuspended(), "bridge_start");
  bridge.start(manual);
}

void BluetoothRemotes::recoverBluetoothVoiceLink(std::string_view reason) {
  std::vector<XiaomiBluetoothBridge*> bridges;
  for (const auto& [identifier, bridge] : bluetoothBridges_) {
    bridges.push_back(bridge.get());
  }
  const std::string trigger(reason);
  lumaro::writeLog("BLE RECOVERY phase=begin trigger=" + trigger +
                   " target_bridges=" + std::to_string(bridges.size()) + " configured_bridges=" +
                   std::to_string(bluetoothBridges_.size()) + " discovery=" +
                   std::string(logtext::flag(discoveryBluetoothBridge_ != nullptr)) +
                   " ready_bridges=" + std::to_string(readyBluetoothBridgeCount()));
  for (XiaomiBluetoothBridge* bridge : bridges) {
    bridge->recoverVoiceLink(reason);
  }
  if (bridges.empty() && !discoveryBluetoothBridge_) {
    startBluetoothDiscoveryIfNeeded(false);
    lumaro::writeLog("BLE RECOVERY phase=begin trigger=" + trigger +
                     " cause=started_missing_bridges");
    return;
  }
  if (discoveryBluetoothBridge_) {
    discoveryBluetoothBridge_->recoverVoiceLink(reason);
  }
}

bool BluetoothRemotes::siriRemoteActivationNeeded() const {
  if (screenshotSiriActivationNeeded_) {
    return *screenshotSiriActivationNeeded_;
  }
  if (!preferences_.siriRemoteEnabled.get() || preferences_.siriRemoteNeedsUserAction.get()) {
    return true;
  }
  if (published_.siriRemoteAudioStatus->starts_with("unavailable:")) {
    return true;
  }
  const bool installed = !screenshotSiriComponentInstalled_ || *screenshotSiriComponentInstalled_ ||
                         siriRemoteComponentDiagnosticState().installerReceiptPresent;
  return !installed;
}

void BluetoothRemotes::activateSiriRemoteFromCard() {
  if (published_.isStreaming.get() ||
      port_.activePhysicalVoiceControlSource() == OnboardingControlSource::siriRemote) {
    return;
  }
  lumaro::writeLog("REMOTE CARD_ACTION phase=requested action=enable source=user");
  if (siriRemoteComponentDiagnosticState().installerReceiptPresent) {
    preferences_.siriRemoteEnabled = true;
    lumaro::writeLog("SIRI REMOTE ACTIVATION phase=changed enabled=true");
    return;
  }
  const TextLookup& texts = texts_;
  const auto alive = lifetime_.watch();
  const auto answer = alerts_.runModal(lumaro::platform::AlertContent{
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
  } else if (workspace_.openURL(kSiriRemoteComponentDownloadAddress)) {
    lumaro::writeLog(
        "REMOTE CARD_ACTION phase=completed action=enable result=installer_page_opened");
  } else {
    // A page that did not open is not reported as opened.
    lumaro::writeLog("REMOTE CARD_ACTION phase=failed action=enable result=installer_page_failed");
  }
}

void BluetoothRemotes::openBluetoothPrivacySettings() {
  const auto block = bluetoothConnectionBlock();
  if (block && block->key == "bluetooth.status.off") {
    workspace_.openURL(kBluetoothSettingsAddress);
    return;
  }
  openPrivacyPane(kBluetoothPrivacyAnchor);
}

void BluetoothRemotes::openRemoteBluetoothSettings() {
  lumaro::writeLog("REMOTE CARD_ACTION phase=requested action=connect result=system_settings");
  workspace_.openURL(kBluetoothSettingsAddress);
}

void BluetoothRemotes::openPrivacyPane(std::string_view anchor) {
  // An anchor that would need escaping, or that could reach past the query, forms no address.
  if (!isUnreservedAnchor(anchor)) {
    return;
  }
  workspace_.openURL(std::string(kPrivacyPaneAddressPrefix) + std::string(anchor));
}

void BluetoothRemotes::openDoubaoDriverInstructions(const LocalizationStore& texts) {
  const std::optional<std::filesystem::path> help =
      texts.localizedURL("DoubaoInputMethodCompatibility", "md");
  if (help) {
    workspace_.openURL(lumaro::platform::fileAddress(*help));
  }
}

bool BluetoothRemotes::fixedSystemPathExists(std::string_view path) const {
  if (!systemRoot_) {
    return false;
  }
  std::error_code error;
  return std::filesystem::exists(*systemRoot_ / std::filesystem::path(path).relative_path(), error);
}

// ---- The Siri Remote component ----

SiriRemoteComponentDiagnosticState BluetoothRemotes::siriRemoteComponentDiagnosticState() const {
  return SiriRemoteComponentDiagnosticState{
      .buildSupported = false,
      .installerReceiptPresent = fixedSystemPathExists(kSiriRemoteComponentReceipt),
      .helperPresent = fixedSystemPathExists(kSiriRemoteHelperTool),
      .launchDaemonPresent = fixedSystemPathExists(kSiriRemoteLaunchDaemon),
  };
}

void BluetoothRemotes::logSiriRemoteComponentState(std::string_view trigger, bool force) {
  const std::string fields = siriRemoteComponentDiagnosticState().logFields();
  const std::string enabled(logtext::flag(preferences_.siriRemoteEnabled.get()));
  const std::string needsUserAction(logtext::flag(preferences_.siriRemoteNeedsUserAction.get()));
  const std::string& audioStatus = published_.siriRemoteAudioStatus.get();
  std::string fingerprint = fields + "|" + enabled + "|" + needsUserAction + "|" + audioStatus;

  auto& lastLogged = lastLoggedSiriRemoteComponentState_;
  if (!force && lastLogged == fingerprint) {
    return;
  }
  lastLogged = std::move(fingerprint);
  lumaro::writeLog("SIRI REMOTE COMPONENT state trigger=" + std::string(trigger) + " " + fields +
                   " enabled=" + enabled + " needs_user_action=" + needsUserAction +
                   " audio_status=" + audioStatus);
}

void BluetoothRemotes::installSiriRemoteComponent(std::string_view source) {
  const std::string fields = siriRemoteComponentDiagnosticState().logFields();
  logSiriRemoteComponentState("install_requested", true);

  const auto& installedFixture = screenshotSiriComponentInstalled_;
  const bool siriRemoteVoiceRuns =
      port_.activePhysicalVoiceControlSource() == OnboardingControlSource::siriRemote &&
      installedFixture.value_or(true);
  if (published_.isStreaming.get() || siriRemoteVoiceRuns) {
    lumaro::writeLog(
        "APPLE REMOTE COMPONENT_INSTALL phase=skipped result=deferred reason=voice_session_active "
        "source=" +
        std::string(source) + " " + fields);
    return;
  }
  lumaro::writeLog("APPLE REMOTE COMPONENT_INSTALL phase=requested action=install source=" +
                   std::string(source) + " " + fields);
  lumaro::writeLog(
      "APPLE REMOTE COMPONENT_INSTALL phase=failed result=unsupported "
      "reason=build_without_siri_remote " +
      fields);
}

}  // namespace kestrune
