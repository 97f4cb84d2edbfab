#include "Kestrune/chromecast/ChromecastDeclaredCapabilities.h"

#include <array>
#include <string_view>
#include <utility>

namespace kestrune {

std::string ChromecastDeclaredCapabilities::text() const {
  using C = ChromecastDeclaredCapabilities;
  static constexpr std::array members{
      std::pair{C::controlEdges, std::string_view("control_edges")},
      std::pair{C::voiceStream, std::string_view("voice_stream")},
      std::pair{C::touchSurface, std::string_view("touch_surface")},
      std::pair{C::battery, std::string_view("battery")},
      std::pair{C::toggleVoice, std::string_view("toggle_voice")},
  };
  std::string joined;
  for (const auto& [member, name] : members) {
    if (contains(member)) {
      joined.append(joined.empty() ? "" : "+").append(name);
    }
  }
  return joined.empty() ? "none" : joined;
}

}  // namespace kestrune
