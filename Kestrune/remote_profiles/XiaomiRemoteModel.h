#pragma once

// The remote models every remote-facing part of the system speaks of: the two Xiaomi voice
// remotes, the two Siri Remotes, the Chromecast voice remote and an unknown remote. Plain
// values and pure functions; the display name reads the string tables on the main queue.

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"

namespace kestrune {

class TextLookup;

enum class XiaomiRemoteModel {
  rc001,
  rc003,
  appleSiriRemoteA2854,
  appleSiriRemoteA2540,
  chromecastVoiceRemote,
  unknown,
};

// True for the two Siri Remote models.
bool isAppleSiriRemote(XiaomiRemoteModel model);
// Driven by an adapter of its own rather than the Xiaomi Bluetooth bridge: the Siri Remotes and
// the Chromecast remote.
bool usesPrivateAdapter(XiaomiRemoteModel model);
// "remote.device.model." followed by the raw value.
std::string localizationKey(XiaomiRemoteModel model);
std::string displayName(XiaomiRemoteModel model, const TextLookup& texts);

}  // namespace kestrune

// The raw values; making a model from text (lumaro::fromRaw) accepts exactly these six. The
// JSON reader also accepts one older spelling (see RemoteProfilesJson.h).
template <>
struct lumaro::EnumTable<kestrune::XiaomiRemoteModel> {
  using M = kestrune::XiaomiRemoteModel;
  static constexpr std::array entries{
      std::pair{M::rc001, std::string_view("rc001")},
      std::pair{M::rc003, std::string_view("rc003")},
      std::pair{M::appleSiriRemoteA2854, std::string_view("apple_siri_remote_a2854")},
      std::pair{M::appleSiriRemoteA2540, std::string_view("apple_siri_remote_a2540")},
      std::pair{M::chromecastVoiceRemote, std::string_view("chromecast_voice_remote")},
      std::pair{M::unknown, std::string_view("unknown")},
  };
};
