#pragma once

// An application's user-defaults domain in memory, seen through a recording backend, with what
// a settings store needs beside it; stores made over it load that domain.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/diagnostics/PublicDiagnosticEvent.h"
#include "Kestrune/keyboard/ScrollRegionTargetStore.h"
#include "Kestrune/remote_profiles/RemoteDeviceIdentity.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/RemoteProfileMerging.h"
#include "Platform/defaults/InMemoryDefaultsBackend.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "tests/support/doubles/FaultyDefaultsBackend.h"
#include "tests/support/doubles/RecordingDefaultsBackend.h"
#include "tests/support/doubles/SequenceRandomSource.h"

namespace kestrune::test {

// A configured action with nothing but its action.
inline ConfiguredButtonAction configured(ButtonAction action) {
  ConfiguredButtonAction configured;
  configured.action = action;
  return configured;
}

// A Bluetooth peripheral identifier, and the identity token of the serial number "A1B2C3D4E5".
inline const lumaro::Uuid kPeripheral =
    *lumaro::Uuid::parse("11111111-2222-4333-8444-555555555555");
inline const std::string kSerialToken = *RemoteDeviceIdentity::token("A1B2C3D4E5");

// "00000000-0000-4000-8000-0000000000<nn>", a profile id that reads well in a failure.
inline lumaro::Uuid profileUuid(int number) {
  char text[] = "00000000-0000-4000-8000-000000000000";
  text[34] = static_cast<char>('0' + number / 10 % 10);
  text[35] = static_cast<char>('0' + number % 10);
  return *lumaro::Uuid::parse(text);
}

// A profile of the model with the default mappings and nothing else: score 0 when unknown.
inline RemoteDeviceProfile remoteProfile(int number,
                                         XiaomiRemoteModel model = XiaomiRemoteModel::unknown) {
  RemoteDeviceProfile profile;
  profile.id = profileUuid(number);
  profile.model = model;
  profile.mappings = defaultRemoteMappings();
  return profile;
}

// The interaction settings a profile stored without any gets when its binding of each
// navigation and volume button can repeat: repeatSingle on all seven, listed as migrated.
inline RemoteButtonInteractionSettings migratedInteractionSettings() {
  RemoteButtonInteractionSettings settings;
  settings.migratedRepeatButtons.emplace();
  for (const char* button : {"up", "left", "right", "down", "back", "volume_up", "volume_down"}) {
    settings.modes[button] = "repeatSingle";
    settings.migratedRepeatButtons->push_back(button);
  }
  return settings;
}

// Mappings that bind "ok" to copying: the remote's own, not the defaults.
inline RemoteDeviceMappings ownMappings() {
  auto mappings = defaultRemoteMappings();
  mappings.buttonBindings["ok"] = ButtonAction::commandCopy;
  return mappings;
}

class RecordingEventSink final : public PublicDiagnosticEventSink {
 public:
  void record(const PublicDiagnosticEvent& event) override { events.push_back(event); }
  std::vector<std::string> lines() const {
    std::vector<std::string> lines;
    for (const auto& event : events) {
      lines.push_back(event.canonicalLine());
    }
    return lines;
  }
  std::vector<PublicDiagnosticEvent> events;
};

class SettingsDomain {
 public:
  static constexpr const char* kDomain = "com.fernwick.k4t4t";

  // A store loaded from the domain as it stands; the recorded operations start with it.
  std::unique_ptr<AppSettings> load() {
    recording.clear();
    return std::make_unique<AppSettings>(
        AppSettings::Services{defaults, scrollRegions, events, random, clock, workspace});
  }

  void setJson(std::string_view key, std::string_view json) {
    defaults.set(key, lumaro::bytesOf(json));
  }
  // The text of a data value; nothing for an absent key or another kind of value.
  std::optional<std::string> json(std::string_view key) const {
    auto data = defaults.data(key);
    return data ? std::optional(lumaro::stringOf(*data)) : std::nullopt;
  }
  bool has(std::string_view key) const { return defaults.object(key).has_value(); }
  // How often the recorded operations wrote the key.
  std::size_t writeCount(std::string_view key) const {
    return static_cast<std::size_t>(std::count(
        recording.operations().begin(), recording.operations().end(), "write " + std::string(key)));
  }

  // A store whose registry holds exactly these profiles, with this selection, installed after
  // an empty load; the recorded operations start after them.
  std::unique_ptr<AppSettings> loadWithProfiles(std::vector<RemoteDeviceProfile> profiles,
                                                std::optional<lumaro::Uuid> selected) {
    auto settings = load();
    settings->profiles().remoteDeviceProfiles = std::move(profiles);
    settings->profiles().selectedRemoteProfileID = selected;
    recording.clear();
    return settings;
  }

  lumaro::platform::InMemoryDefaultsBackend memory;
  // Writes pass unless a test gives a key a fault.
  lumaro::test::FaultyDefaultsBackend faults{memory};
  lumaro::test::RecordingDefaultsBackend recording{faults};
  lumaro::platform::UserDefaults defaults{recording, kDomain};
  ScrollRegionTargetStore scrollRegions;
  RecordingEventSink events;
  lumaro::test::SequenceRandomSource random;
  lumaro::VirtualClock clock;
  lumaro::platform::SimWorkspace workspace;
};

}  // namespace kestrune::test
