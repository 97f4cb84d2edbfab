#pragma once

// A Mac for the agent configuration command: a preferences folder whose domain files the command
// reads and writes through the property-list file backend, which writes late as the
// application's does (on its coalescing timer or when synchronised) and, as the command's does,
// leaves a file it cannot parse where it is; simulated audio devices,
// input sources, applications and permissions; and a backend between the command and the files
// that can be told to fail.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/files/Files.h"
#include "Kestrune/agent_configuration/AgentConfigurationCommand.h"
#include "Kestrune/audio/CoreAudioDeviceCatalog.h"
#include "Kestrune/keyboard/ScrollRegionTargetStore.h"
#include "Kestrune/onboarding/OnboardingInputSourceSwitcher.h"
#include "Kestrune/onboarding/OnboardingVoiceTools.h"
#include "Platform/audio/sim/SimAudioHardware.h"
#include "Platform/defaults/linux/PlistFileDefaultsBackend.h"
#include "Platform/input_sources/sim/SimInputSources.h"
#include "Platform/text/NumericCollator.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/doubles/SequenceRandomSource.h"
#include "tests/support/settings/SettingsStoreFixture.h"

namespace kestrune {

// Every field, so that a failed comparison shows what the command said.
void PrintTo(const AgentConfigurationResult& result, std::ostream* out);

}  // namespace kestrune

namespace kestrune::test {

inline constexpr const char* kApplicationDomain = SettingsDomain::kDomain;
inline constexpr const char* kDoubaoInputSource = "com.bytedance.inputmethod.doubaoime.pinyin";

// Passes every call on to another backend; the verbs make chosen calls fail or lose a value.
class FaultyDefaultsBackend final : public lumaro::platform::DefaultsBackend {
 public:
  explicit FaultyDefaultsBackend(lumaro::platform::DefaultsBackend& inner) : inner_(inner) {}

  // The `call`-th synchronize of the domain (counting from 1) stores nothing and fails.
  void failSynchronize(std::string domain, int call) { failing_[std::move(domain)].insert(call); }
  // Every replacement of the domain loses the key.
  void loseOnReplacement(std::string domain, std::string key) {
    lost_[std::move(domain)] = std::move(key);
  }

  std::optional<lumaro::platform::PropertyList> value(std::string_view domain,
                                                      std::string_view key) override;
  void setValue(std::string_view domain, std::string_view key,
                lumaro::platform::PropertyList value) override;
  void removeValue(std::string_view domain, std::string_view key) override;
  std::optional<lumaro::platform::PropertyListDictionary> domain(std::string_view name) override;
  void setDomain(std::string_view name, lumaro::platform::PropertyListDictionary values) override;
  void removeDomain(std::string_view name) override;
  lumaro::Expected<void, lumaro::platform::DefaultsError> synchronize(
      std::string_view name) override;
  std::optional<lumaro::platform::DefaultsError> loadError(std::string_view name) override;

 private:
  lumaro::platform::DefaultsBackend& inner_;
  std::map<std::string, std::set<int>, std::less<>> failing_;
  std::map<std::string, int, std::less<>> synchronizeCalls_;
  std::map<std::string, std::string, std::less<>> lost_;
};

class AgentConfigurationDesk {
 public:
  // `writer`: how the command's backend writes files; none: atomically, as the application.
  explicit AgentConfigurationDesk(lumaro::FileWriter* writer = nullptr);

  AgentConfigurationContext context();
  AgentConfigurationResult configure(AgentConfigurationCommand::Options options = {});
  AgentConfigurationResult verify();
  // The whole command over the arguments, its result written to nowhere; its exit status.
  int run(const std::vector<std::string>& arguments);

  // Stores the application's domain as another process would, before the command reads it.
  void storeDomain(const lumaro::platform::PropertyListDictionary& values) const;
  // The domain a settings store in memory leaves after loading nothing and then `edit`.
  static lumaro::platform::PropertyListDictionary settingsDomain(
      const std::function<void(AppSettings&)>& edit);
  // The domain's file as another process reads it now; none when there is no file.
  std::optional<lumaro::platform::PropertyListDictionary> storedDomain() const;
  std::filesystem::path domainFile() const;
  // The files in the preferences folder, sorted.
  std::vector<std::string> preferenceFiles() const;
  // Python's plistlib reading of the domain file: "<key> <type> <value>" per key, data as text.
  std::string plistlib(const std::vector<std::string>& keys) const;
  // Copies the domain file aside; cmp then compares the file with that copy ("identical" when
  // no byte changed).
  void keepDomainCopy() const;
  std::string cmpWithDomainCopy() const;
  // Lets the backend's late writes happen.
  void settle();

  void addOutputDevice(const std::string& uid, const std::string& name);
  void installDoubao(bool current);
  void installTypeless(bool running);

  // The domain the command takes for the application's; the desk's files are named for it.
  std::string applicationDomain = kApplicationDomain;
  // What the permission query answers; all three granted until a test says otherwise.
  PermissionStatusProbe::Snapshot permissions{
      lumaro::platform::BluetoothAuthorization::allowedAlways, true, true};

  lumaro::test::TemporaryFolder folder;
  const std::filesystem::path preferences = folder / "Preferences";
  lumaro::VirtualMainQueue queue;
  lumaro::AtomicFileWriter atomicWriter;
  lumaro::platform::PlistFileDefaultsBackend files;
  FaultyDefaultsBackend defaults{files};

  lumaro::platform::SimAudioHardware audio;
  lumaro::platform::text::NumericCollator collator;
  CoreAudioDeviceCatalog catalog{audio, collator};
  lumaro::platform::SimInputSources inputSources{queue};
  lumaro::platform::SimWorkspace workspace;
  OnboardingInputSourceSwitcher switcher{inputSources};
  OnboardingVoiceTools voiceTools{switcher, workspace};

  ScrollRegionTargetStore scrollRegions;
  RecordingEventSink events;
  lumaro::test::SequenceRandomSource random;
};

// A remote profile that has been seen on a connection, over HID or over Bluetooth.
inline RemoteDeviceProfile seenOverHid(int number, XiaomiRemoteModel model) {
  auto profile = remoteProfile(number, model);
  profile.hidFingerprint = "vendor=0x2717 product=0x32b9 #" + std::to_string(number);
  return profile;
}
inline RemoteDeviceProfile seenOverBluetooth(int number, XiaomiRemoteModel model) {
  auto profile = remoteProfile(number, model);
  profile.bluetoothIdentifier = profileUuid(50 + number);
  return profile;
}
// Only named: neither identifier.
inline RemoteDeviceProfile neverConnected(int number, XiaomiRemoteModel model) {
  auto profile = remoteProfile(number, model);
  profile.customName = "Living room";
  return profile;
}

// The application's domain with these profiles, the one at `selected` selected (loading selects
// the first when none is), and what `edit` sets.
inline lumaro::platform::PropertyListDictionary domainWith(
    std::vector<RemoteDeviceProfile> profiles, std::optional<std::size_t> selected = std::nullopt,
    const std::function<void(AppSettings&)>& edit = {}) {
  return AgentConfigurationDesk::settingsDomain([&](AppSettings& settings) {
    settings.profiles().remoteDeviceProfiles = profiles;
    if (selected) {
      settings.profiles().selectedRemoteProfileID = profiles.at(*selected).id;
    }
    if (edit) {
      edit(settings);
    }
  });
}

}  // namespace kestrune::test
