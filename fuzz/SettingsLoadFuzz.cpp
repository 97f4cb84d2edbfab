// Fuzzes the settings store's load over a stored domain of arbitrary JSON values: line i of the
// input is the stored text of the i-th key below (an empty line leaves the key absent). Loading
// never fails and always ends with a selected profile, one profile per identity, only known
// models' timings and learnings, interaction settings on every profile, the continuous-recording
// experiment ended, and only keys that held something listed as corrupted; a second load of what
// the first left behind gives the same settings.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/diagnostics/PublicDiagnosticEvent.h"
#include "Kestrune/keyboard/ScrollRegionTargetStore.h"
#include "Kestrune/remote_profiles/RemoteDeviceIdentity.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/defaults/InMemoryDefaultsBackend.h"
#include "Platform/defaults/UserDefaults.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/FuzzWorkspace.h"

namespace {

using kestrune::AppSettings;
using kestrune::XiaomiRemoteModel;

// Stored as data, except the selection, which is text.
constexpr std::string_view kKeys[] = {
    "macMicrophoneShortcut",
    "buttonBindings",
    "buttonShortcuts",
    "buttonApplicationProfileIDs",
    "buttonRapidPressEnabled",
    "secondaryButtonBindings",
    "customApplicationProfiles",
    "continuousRecordingPowerBindingBackup",
    "usage.dailyStatistics",
    "usage.voiceSessionRanking",
    "buttonInteractionSettings",
    "remoteDeviceProfiles",
    "selectedRemoteProfileID",
    "buttonGestureTimingsByModel",
    "buttonGestureLearningsByModel",
    "unifiedBaseBindings",
};

class DiscardingEventSink final : public kestrune::PublicDiagnosticEventSink {
 public:
  void record(const kestrune::PublicDiagnosticEvent&) override {}
};

// The same bytes for every run, so that two loads make the same new profile.
class FixedRandomSource final : public lumaro::platform::RandomSource {
 public:
  void fill(std::span<std::uint8_t> out) override {
    for (auto& byte : out) {
      byte = 0x5A;
    }
  }
};

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

std::set<kestrune::RemoteButton> enabledButtons(
    const std::map<kestrune::RemoteButton, bool>& flags) {
  std::set<kestrune::RemoteButton> enabled;
  for (const auto& [button, on] : flags) {
    if (on) {
      enabled.insert(button);
    }
  }
  return enabled;
}

// Profiles as they act: absent interaction settings are the default ones.
std::vector<kestrune::RemoteDeviceProfile> effective(
    std::vector<kestrune::RemoteDeviceProfile> profiles) {
  for (auto& profile : profiles) {
    profile.mappings.interactionSettings =
        profile.mappings.interactionSettings.value_or(kestrune::RemoteButtonInteractionSettings{});
  }
  return profiles;
}

bool isKnownModel(const std::string& key) {
  auto model = lumaro::fromRaw<XiaomiRemoteModel>(key);
  return model && *model != XiaomiRemoteModel::unknown;
}

void checkInvariants(const AppSettings& settings, const lumaro::platform::UserDefaults& stored) {
  require(!settings.isLoadingStoredSettings());
  const auto& profiles = settings.profiles().remoteDeviceProfiles.get();
  require(!profiles.empty());
  bool selectedFound = false;
  for (const auto& profile : profiles) {
    selectedFound =
        selectedFound || profile.id == settings.profiles().selectedRemoteProfileID.get();
  }
  require(selectedFound);
  std::set<std::string> identities;
  for (const auto& profile : profiles) {
    require(identities.insert(kestrune::RemoteDeviceIdentity::key(profile)).second);
  }
  for (const auto& [model, timing] : settings.interaction().buttonGestureTimingsByModel.get()) {
    require(isKnownModel(model) && timing.isValid());
  }
  for (const auto& [model, learning] : settings.interaction().buttonGestureLearningsByModel.get()) {
    require(isKnownModel(model));
  }
  // Every profile has interaction settings of the current form; the continuous-recording
  // experiment is over, and the power button's tables no longer name the long recording.
  for (const auto& profile : profiles) {
    require(profile.mappings.interactionSettings.has_value());
  }
  require(!settings.voiceAudio().experimentalContinuousRecordingEnabled.get());
  require(!settings.continuousRecordingPowerBindingBackup.has_value());
  require(!stored.object("continuousRecordingPowerBindingBackup").has_value());
  const auto power = settings.profiles().buttonBindings->find(kestrune::RemoteButton::power);
  require(power == settings.profiles().buttonBindings->end() ||
          power->second != kestrune::ButtonAction::toggleLongRecording);
  // Each listed key held a value when it was read: it still does, or its copy does (the
  // power-binding backup is removed when the experiment ends).
  for (const auto& key : settings.corruptedSettingKeys.get()) {
    require(stored.object(key).has_value() || stored.object(key + ".corrupt").has_value());
  }
}

}  // namespace

LUMARO_FUZZ_TARGET(settings_load)(const std::uint8_t* data, std::size_t size) {
  lumaro::platform::InMemoryDefaultsBackend backend;
  lumaro::platform::UserDefaults defaults(backend, "com.fernwick.k4t4t");
  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (std::string_view key : kKeys) {
    const auto end = std::min(input.find('\n'), input.size());
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(std::min(end + 1, input.size()));
    if (line.empty()) {
      continue;
    }
    if (key == "selectedRemoteProfileID") {
      defaults.set(key, line);
    } else {
      defaults.set(key, lumaro::bytesOf(line));
    }
  }

  kestrune::ScrollRegionTargetStore scrollRegions;
  DiscardingEventSink events;
  FixedRandomSource random;
  lumaro::VirtualClock clock;
  // Loading never asks which applications are installed.
  lumaro::fuzz::FuzzWorkspace workspace;
  const AppSettings::Services services{defaults, scrollRegions, events, random, clock, workspace};
  auto first = std::make_unique<AppSettings>(services);
  checkInvariants(*first, defaults);
  auto second = std::make_unique<AppSettings>(services);
  checkInvariants(*second, defaults);

  require(effective(second->profiles().remoteDeviceProfiles.get()) ==
          effective(first->profiles().remoteDeviceProfiles.get()));
  require(second->profiles().selectedRemoteProfileID.get() ==
          first->profiles().selectedRemoteProfileID.get());
  require(second->profiles().buttonBindings.get() == first->profiles().buttonBindings.get());
  require(second->profiles().buttonShortcuts.get() == first->profiles().buttonShortcuts.get());
  require(second->profiles().buttonApplicationProfileIDs.get() ==
          first->profiles().buttonApplicationProfileIDs.get());
  require(second->profiles().secondaryButtonBindings.get() ==
          first->profiles().secondaryButtonBindings.get());
  // A profile keeps only the buttons whose rapid presses are on; off reads as absent.
  require(enabledButtons(second->profiles().buttonRapidPressEnabled.get()) ==
          enabledButtons(first->profiles().buttonRapidPressEnabled.get()));
  require(second->interaction().interactionSettings.get() ==
          first->interaction().interactionSettings.get());
  require(second->interaction().buttonGestureTimingsByModel.get() ==
          first->interaction().buttonGestureTimingsByModel.get());
  require(second->interaction().buttonGestureLearningsByModel.get() ==
          first->interaction().buttonGestureLearningsByModel.get());
  require(second->profiles().unifiedBaseBindings.get() ==
          first->profiles().unifiedBaseBindings.get());
  require(second->profiles().customApplicationProfiles.get() ==
          first->profiles().customApplicationProfiles.get());
  require(second->usage().voiceSessionRanking.get() == first->usage().voiceSessionRanking.get());
  return 0;
}
