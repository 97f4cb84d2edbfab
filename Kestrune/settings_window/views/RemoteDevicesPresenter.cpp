#include "Kestrune/settings_window/views/RemoteDevicesPresenter.h"

#include <algorithm>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/remote_profiles/RemoteDeviceNamePolicy.h"
#include "Kestrune/remote_profiles/VoiceRemoteCatalog.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings_window/RemoteBatteryPresentationPolicy.h"
#include "Kestrune/settings_window/ports/ConnectionPagePorts.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::SystemColor;

namespace {

template <class Value>
std::optional<Value> entry(const std::map<lumaro::Uuid, Value>& map, const lumaro::Uuid& id) {
  const auto found = map.find(id);
  return found == map.end() ? std::nullopt : std::optional(found->second);
}

bool showsBattery(XiaomiRemoteModel model, bool connected, std::optional<int> level,
                  std::optional<RemotePowerState> powerState) {
  if (!connected) {
    return false;
  }
  if (!level && powerState != RemotePowerState::externalPower &&
      powerState != RemotePowerState::charging) {
    return false;
  }
  return RemoteBatteryPresentationPolicy::shouldShowBattery(model, level, powerState);
}

// The system blue of the voice lines.
ColorSpec blue() {
  return ColorSpec::dynamic(lumaro::viewkit::kDefaultAccent);
}

}  // namespace

RemoteDeviceCardInputs remoteDeviceCardInputs(const RemoteDeviceProfile& profile, bool history,
                                              const RemoteCardReadings& readings,
                                              const RemoteCardAnswers& answers,
                                              const TextLookup& texts) {
  const bool connected = readings.connectedProfileIDs.contains(profile.id);
  const bool connecting = answers.status == RemoteDeviceCardStatus::connecting;
  const std::optional<int> level =
      connected ? entry(readings.batteryLevels, profile.id) : std::nullopt;
  const std::optional<RemotePowerState> powerState =
      connected ? entry(readings.powerStates, profile.id) : std::nullopt;

  RemoteDeviceCardInputs inputs;
  inputs.modelName = remoteModelName(profile, texts);
  inputs.systemName = answers.systemName.value_or(texts.text("remote.device.system_name_unknown"));
  inputs.status = answers.status;
  inputs.statusDetail =
      profile.model == XiaomiRemoteModel::chromecastVoiceRemote &&
              answers.status == RemoteDeviceCardStatus::confirming
          ? texts.text("k4t4t.hci.status.button_check_pending")
          : texts.text("remote.card.detail." + std::string(lumaro::toRaw(answers.status)));
  inputs.statusDisplayOverride = answers.statusDisplayOverride;
  inputs.settlesTransientStatus = !history && !readings.isScreenshotHarness;
  inputs.selected = !history && readings.selectedProfileID == profile.id;
  inputs.batteryLevel = level;
  inputs.powerState = powerState;
  inputs.showsBattery = showsBattery(profile.model, connected, level, powerState);
  if (isAppleSiriRemote(profile.model) && readings.siriRemoteActivationNeeded) {
    inputs.enableTitle = texts.text("siri_remote.activation.enable");
  }
  if (history) {
    inputs.connectionTitle =
        texts.text(connecting ? "connection.history.cancel" : "connection.history.connect");
  }
  inputs.actionsDisabled = readings.isStreaming || readings.siriRemoteIsVoiceSource;
  inputs.connectionDisabled = !connecting && !answers.canConnect;
  return inputs;
}

std::vector<lumaro::Subscription> followRemoteCardRequests(RemoteDeviceCardRequests& card,
                                                           const lumaro::Uuid& profileID,
                                                           RemoteDevicesRequests& actions) {
  std::vector<lumaro::Subscription> followed;
  followed.push_back(card.selectRequested().connect(
      [&actions, profileID] { actions.selectRemoteProfile(profileID); }));
  followed.push_back(card.enableRequested().connect([&actions] { actions.activateSiriRemote(); }));
  followed.push_back(
      card.connectionRequested().connect([&actions, profileID](RemoteDeviceCardStatus shown) {
        if (shown == RemoteDeviceCardStatus::connecting) {
          actions.cancelRemoteConnection(profileID);
        } else {
          actions.connectRemoteProfile(profileID);
        }
      }));
  return followed;
}

std::string remoteModelName(const RemoteDeviceProfile& profile, const TextLookup& texts) {
  return displayName(profile.model, texts);
}

std::optional<RemoteSelectorReveal> RemoteSelectorRevealTrigger::built(
    const std::optional<lumaro::Uuid>& selectedProfileID, const std::vector<lumaro::Uuid>& cardIDs,
    const std::vector<RemoteDeviceProfile>& profiles) {
  std::optional<bool> animated;
  if (!builtBefore_) {
    animated = false;
  } else if (selectedProfileID != selected_) {
    animated = true;
  } else if (cardIDs != cardIDs_) {
    animated = false;
  }
  builtBefore_ = true;
  selected_ = selectedProfileID;
  cardIDs_ = cardIDs;
  if (!animated || !selectedProfileID ||
      std::ranges::none_of(profiles, [&](const RemoteDeviceProfile& profile) {
        return profile.id == *selectedProfileID;
      })) {
    return std::nullopt;
  }
  return RemoteSelectorReveal{*selectedProfileID, *animated};
}

RemoteDevicesPresenter::RemoteDevicesPresenter(const ConnectionPagePorts& ports)
    : source_(ports.devices), requests_(ports.deviceRequests), texts_(ports.texts) {}

RemoteCardReadings RemoteDevicesPresenter::readings() const {
  return {
      .connectedProfileIDs = source_.connectedRemoteProfileIDs(),
      .batteryLevels = source_.remoteBatteryLevels(),
      .powerStates = source_.remotePowerStates(),
      .selectedProfileID = source_.selectedRemoteProfileID(),
      .isStreaming = source_.isStreaming(),
      .siriRemoteIsVoiceSource =
          source_.activePhysicalVoiceControlSource() == OnboardingControlSource::siriRemote,
      .siriRemoteActivationNeeded = source_.siriRemoteActivationNeeded(),
      .isScreenshotHarness = source_.isScreenshotHarness(),
  };
}

RemoteCardAnswers RemoteDevicesPresenter::answers(const RemoteDeviceProfile& profile,
                                                  bool history) const {
  return {
      .status = source_.remoteCardStatus(profile, history),
      .systemName = source_.systemDeviceName(profile),
      .statusDisplayOverride = source_.remoteCardStatusDisplayOverride(profile.id),
      .canConnect = source_.canConnectRemoteProfile(profile.id),
  };
}

RemoteDeviceCardInputs RemoteDevicesPresenter::cardInputs(const RemoteDeviceProfile& profile,
                                                          bool history) const {
  return remoteDeviceCardInputs(profile, history, readings(), answers(profile, history), texts_);
}

std::vector<RemoteDeviceCardInputs> RemoteDevicesPresenter::cardInputs(
    const std::vector<RemoteDeviceProfile>& profiles, bool history) const {
  const RemoteCardReadings read = readings();
  std::vector<RemoteDeviceCardInputs> cards;
  cards.reserve(profiles.size());
  for (const RemoteDeviceProfile& profile : profiles) {
    cards.push_back(
        remoteDeviceCardInputs(profile, history, read, answers(profile, history), texts_));
  }
  return cards;
}

std::string RemoteDevicesPresenter::modelName(const RemoteDeviceProfile& profile) const {
  return remoteModelName(profile, texts_);
}

std::vector<RemoteDeviceProfile> RemoteDevicesPresenter::sortedForCards(
    const std::vector<RemoteDeviceProfile>& profiles) const {
  return RemoteDeviceNamePolicy::sortedForCards(
      profiles, [this](const RemoteDeviceProfile& profile) { return modelName(profile); },
      [this](const RemoteDeviceProfile& profile) { return source_.systemDeviceName(profile); });
}

std::vector<RemoteDeviceProfile> RemoteDevicesPresenter::previouslyConnectedProfiles() const {
  std::vector<RemoteDeviceProfile> kept;
  for (const RemoteDeviceProfile& profile : source_.remoteDeviceProfiles()) {
    if (profile.bluetoothIdentifier || profile.hidFingerprint ||
        usesPrivateAdapter(profile.model)) {
      kept.push_back(profile);
    }
  }
  return sortedForCards(kept);
}

DevicesPanelPresentation RemoteDevicesPresenter::devicesPanel(bool expanded) const {
  const std::vector<RemoteDeviceProfile> remembered = previouslyConnectedProfiles();
  const std::set<lumaro::Uuid> connected = source_.connectedRemoteProfileIDs();
  DevicesPanelPresentation panel;
  for (const RemoteDeviceProfile& profile : remembered) {
    if (!connected.contains(profile.id)) {
      panel.history.push_back(profile);
    }
  }
  panel.historyExpanded = expanded;
  if (!panel.history.empty()) {
    panel.historyHeaderValueKey =
        expanded ? "connection.history.expanded" : "connection.history.collapsed";
  } else {
    panel.historyEmptyKey = remembered.empty() ? "connection.devices.history.empty"
                                               : "connection.history.all_connected";
  }
  if (const std::optional<LocalizedMessage> block = source_.bluetoothConnectionBlock()) {
    panel.bluetoothBlock = block->resolved(texts_, texts_.locale());
  }
  return panel;
}

ConnectionRemotePhotoChoice RemoteDevicesPresenter::remotePhoto() const {
  using Kind = ConnectionRemotePhotoChoice::Kind;
  const std::optional<RemoteDeviceProfile> selected = source_.selectedRemoteProfile();
  if (!selected || isAppleSiriRemote(selected->model)) {
    return {Kind::unrecognized, {}};
  }
  if (selected->model == XiaomiRemoteModel::chromecastVoiceRemote) {
    return {Kind::chromecast, {}};
  }
  if (std::optional<std::string> resource = VoiceRemoteCatalog::photoResource(selected->model)) {
    return {Kind::catalog, std::move(*resource)};
  }
  return {Kind::unrecognized, {}};
}

ConnectionDevicePanelPresentation RemoteDevicesPresenter::connectionDevicePanel() const {
  const std::set<lumaro::Uuid> connected = source_.connectedRemoteProfileIDs();
  ConnectionDevicePanelPresentation panel;
  panel.showsConnectedContent = std::ranges::any_of(
      source_.remoteDeviceProfiles(),
      [&](const RemoteDeviceProfile& profile) { return connected.contains(profile.id); });
  if (panel.showsConnectedContent) {
    panel.photo = remotePhoto();
    const std::optional<RemoteDeviceProfile> selected = source_.selectedRemoteProfile();
    if (selected && connected.contains(selected->id)) {
      const bool streaming = source_.isStreaming();
      panel.statusLines = {
          {"antenna.radiowaves.left.and.right", source_.connectionStatusText(),
           ColorSpec::system(source_.isConnected() ? SystemColor::green : SystemColor::orange)},
          {"waveform",
           texts_.text(streaming ? "connection.status.voice_streaming"
                                 : "connection.status.voice_ready"),
           streaming ? ColorSpec::system(SystemColor::orange) : blue()},
          {"mic.fill", source_.voiceShortcutStatus().resolved(texts_, texts_.locale()), blue()},
      };
    }
    return panel;
  }
  panel.offersDiscovery = previouslyConnectedProfiles().empty();
  if (panel.offersDiscovery) {
    panel.statusText = source_.connectionStatusText();
    panel.discoveryTitleKey = source_.isBluetoothDiscoveryActive() ? "connection.history.cancel"
                                                                   : "connection.history.find";
  }
  return panel;
}

std::vector<RemoteDeviceProfile> RemoteDevicesPresenter::selectorProfiles(bool vertical) const {
  const std::set<lumaro::Uuid> connected = source_.connectedRemoteProfileIDs();
  std::vector<RemoteDeviceProfile> candidates;
  for (const RemoteDeviceProfile& profile : source_.remoteDeviceProfiles()) {
    if (connected.contains(profile.id) || (!vertical && usesPrivateAdapter(profile.model))) {
      candidates.push_back(profile);
    }
  }
  return RemoteDeviceNamePolicy::cardsWithoutRepeatedSerial(
      sortedForCards(candidates), source_.selectedRemoteProfileID(),
      [&connected](const RemoteDeviceProfile& profile) { return connected.contains(profile.id); },
      [this](const RemoteDeviceProfile& profile) { return source_.systemDeviceName(profile); });
}

RemoteSelectorEmptyState RemoteDevicesPresenter::selectorEmptyState(bool vertical) const {
  return {vertical, source_.connectionStatusText()};
}

void RemoteDevicesPresenter::newDeviceRequested() const {
  lumaro::writeLog(std::string(kNewDeviceLogLine));
  requests_.setUpNewRemote();
}

void RemoteDevicesPresenter::discoveryPressed() const {
  requests_.toggleBluetoothDiscovery();
}

void RemoteDevicesPresenter::historyHeaderPressed(bool expanded) const {
  requests_.setShowsPreviouslyConnectedDevices(!expanded);
}

void RemoteDevicesPresenter::openBluetoothPrivacySettings() const {
  requests_.openBluetoothPrivacySettings();
}

void RemoteDevicesPresenter::reconnect() const {
  requests_.reconnect();
}

}  // namespace kestrune
