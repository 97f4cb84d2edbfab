// Fuzzes what reaches the remote profiles from outside: the stored profile array and learning
// record (read back unchanged after writing), a remote's system name through the name and
// identity rules (any bytes, never a failure), and a Battery Level Status value.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"
#include "Kestrune/remote_profiles/RemoteDeviceIdentity.h"
#include "Kestrune/remote_profiles/RemoteDeviceNamePolicy.h"
#include "Kestrune/remote_profiles/RemoteProfilesJson.h"
#include "Kestrune/remote_profiles/VoiceRemoteCatalog.h"
#include "fuzz/FuzzTarget.h"

LUMARO_FUZZ_TARGET(remote_profiles)(const std::uint8_t* data, std::size_t size) {
  using namespace lumaro::json;
  using namespace kestrune;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto profiles = decode<std::vector<RemoteDeviceProfile>>(text)) {
    auto written = encode(*profiles);
    if (!written) {
      std::abort();
    }
    auto reread = decode<std::vector<RemoteDeviceProfile>>(*written);
    if (!reread || *reread != *profiles) {
      std::abort();
    }
    for (const auto& profile : *profiles) {
      (void)RemoteDeviceIdentity::key(profile);
      (void)RemoteDeviceNamePolicy::displayName(profile, *profiles, "Remote");
      (void)profile.mappings.parsedSecondaryButtonBindings();
    }
  }
  if (auto stored = decode<StoredButtonGestureLearning>(text)) {
    if (decode<StoredButtonGestureLearning>(encode(*stored).value()) != *stored) {
      std::abort();
    }
  }

  const std::string name(text);
  const auto normalized = RemoteDeviceNamePolicy::normalizedName(name);
  for (const auto model : lumaro::allCases<XiaomiRemoteModel>()) {
    (void)RemoteDeviceNamePolicy::customName(name, model, name);
  }
  (void)RemoteDeviceNamePolicy::cardSortKey(name);
  (void)RemoteDeviceIdentity::looksLikeSerial(name);
  if (auto token = RemoteDeviceIdentity::token(name); token && token->size() != 64) {
    std::abort();
  }
  (void)VoiceRemoteCatalog::entry(name);
  (void)decodeBatteryLevelStatus(std::span(data, size));
  (void)normalized;
  return 0;
}
