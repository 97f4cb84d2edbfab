#pragma once

// The complete configuration backup file: the envelope around a complete configuration snapshot,
// its writer and its checked reader, the router that sends any file opened for import to the
// configuration import or the button-profile import, the about page's import route, and the record
// of device switches that a snapshot carries beside the personalised configuration. Pure functions
// of their input; any thread.

#include <cstddef>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Uuid.h"
#include "Foundation/json/RecordFields.h"
#include "Kestrune/chromecast/ChromecastVoiceMode.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/settings/AppConfiguration.h"

namespace kestrune {

// The largest backup or imported file, in bytes (32 MiB).
inline constexpr std::size_t kConfigurationFileSizeLimit = 33'554'432;

struct MacConfigurationBackup {
  // The JSON text of one object: the complete configuration snapshot.
  lumaro::Bytes configuration;
  // An additional part carried beside it; never set by this system when it writes.
  std::optional<lumaro::Bytes> components;

  // The envelope's bytes, pretty printed with sorted keys; invalidValues past the size limit.
  ConfigurationResult<lumaro::Bytes> encoded(const std::string& version,
                                             const std::string& build) const;
  // Checks every envelope member against the reader's platform ("macOS" only) and the running
  // application's version; unsupportedVersion for every refusal, the JSON reader's error for
  // text that is not JSON. The parts come back re-written with sorted keys.
  static ConfigurationResult<MacConfigurationBackup> decode(std::span<const std::uint8_t> bytes,
                                                            const std::string& platform,
                                                            const std::string& version);

  friend bool operator==(const MacConfigurationBackup&, const MacConfigurationBackup&) = default;
};

// Where a file opened for import goes.
enum class ConfigurationImportDestination { completeConfiguration, buttonProfile };

// Routes by the file's "format" and "type"; invalidValues for a file of no known kind.
ConfigurationResult<ConfigurationImportDestination> detectConfigurationImportDestination(
    std::span<const std::uint8_t> bytes);

// How the about page imports a file the user chose: a complete backup is decoded, checked and
// confirmed before it is restored; any other JSON goes whole to the older settings import.
enum class ConfigurationImportRoute { completeBackup, olderSettings };

// Routes by the top level's "format", read only when the top level is an object and the value
// a text: the backup's format goes to the backup, the transfer format of other features is
// refused (unsupportedVersion), anything else goes to the older settings import. Text that is
// not JSON is the JSON reader's error.
ConfigurationResult<ConfigurationImportRoute> routeConfigurationImport(
    std::span<const std::uint8_t> bytes);

// Whether the running version is at least the minimum, comparing digit runs by their value
// ("10.0" after "2.1").
bool isVersionAtLeast(const std::string& version, const std::string& minimum);

// The device switches and remote registry that a complete snapshot carries.
struct CompleteConfigurationPreferences {
  std::vector<RemoteDeviceProfile> remoteDeviceProfiles;
  std::optional<lumaro::Uuid> selectedRemoteProfileID;
  bool chromecastAllowSystemReservedKeys = false;
  // Written as an ascending array.
  std::set<std::string> chromecastSystemReservedExceptions;
  bool chromecastEnabled = true;
  ChromecastVoiceMode chromecastVoiceMode = ChromecastVoiceMode::toggle;
  bool siriRemoteScrollArrowReversed = false;
  bool siriRemoteEnabled = false;
  bool siriRemoteNeedsUserAction = false;
  bool localTranscriptHistoryEnabled = false;
  bool localOriginalAudioRecordingEnabled = false;
  std::optional<OnboardingVoiceTool> voiceTool;

  friend bool operator==(const CompleteConfigurationPreferences&,
                         const CompleteConfigurationPreferences&) = default;
};

}  // namespace kestrune

template <>
struct lumaro::json::RecordFields<kestrune::CompleteConfigurationPreferences> {
  using P = kestrune::CompleteConfigurationPreferences;
  static constexpr auto fields = std::make_tuple(
      field("remoteDeviceProfiles", &P::remoteDeviceProfiles),
      field("selectedRemoteProfileID", &P::selectedRemoteProfileID),
      field("chromecastAllowSystemReservedKeys", &P::chromecastAllowSystemReservedKeys),
      field("chromecastSystemReservedExceptions", &P::chromecastSystemReservedExceptions),
      field("chromecastEnabled", &P::chromecastEnabled),
      field("chromecastVoiceMode", &P::chromecastVoiceMode),
      field("siriRemoteScrollArrowReversed", &P::siriRemoteScrollArrowReversed),
      field("siriRemoteEnabled", &P::siriRemoteEnabled),
      field("siriRemoteNeedsUserAction", &P::siriRemoteNeedsUserAction),
      field("localTranscriptHistoryEnabled", &P::localTranscriptHistoryEnabled),
      field("localOriginalAudioRecordingEnabled", &P::localOriginalAudioRecordingEnabled),
      field("voiceTool", &P::voiceTool));
};
