#pragma once

// The records and names the mapping pages' ports carry besides the settings' own: the hardware
// page's scroll anchors and requests, the Chromecast canvas's slot summaries, what the selected
// remote's voice key does, and which of a remote's mapping profiles is its base. Plain values;
// any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/remote_buttons/UnifiedButtonBinding.h"

namespace kestrune {

// The hardware mapping page's scroll anchors; every scroll aligns its anchor with the top of the
// visible area.
namespace mapping_anchor {
// The scroll area's coordinate space, not a scroll target.
inline constexpr std::string_view scrollSpace = "mapping-scroll";
inline constexpr std::string_view pageTop = "mapping-page-top";
inline constexpr std::string_view actionFilter = "mapping-action-filter";
inline constexpr std::string_view actionEditor = "mapping-action-editor";
inline constexpr std::string_view holdTab = "mapping-hold-tab";
inline constexpr std::string_view buttonSpeedTab = "mapping-button-speed-tab";
inline constexpr std::string_view holdEditor = "mapping-hold-editor";
inline constexpr std::string_view gestureTiming = "mapping-gesture-timing";
inline constexpr std::string_view voiceSettings = "mapping-voice-settings";
inline constexpr std::string_view pageBottom = "mapping-page-bottom";
}  // namespace mapping_anchor

struct MappingScrollRequest {
  std::string anchor;
  bool animated = false;
  friend bool operator==(const MappingScrollRequest&, const MappingScrollRequest&) = default;
};

// What one slot of a Chromecast card shows: its text, whether the slot does something, and a
// longer form for its tooltip and accessibility label where there is one.
struct ChromecastMappingSlotSummary {
  std::string text;
  bool isConfigured = false;
  std::optional<std::string> detail;
  friend bool operator==(const ChromecastMappingSlotSummary&,
                         const ChromecastMappingSlotSummary&) = default;
};

// What the selected remote's voice key does: toggles voice on and off rather than being held,
// and whether the remote has a touch surface. Both unset while no remote is selected.
struct SelectedRemoteVoiceCapabilities {
  bool togglesVoice = false;
  bool hasTouchSurface = false;
  friend bool operator==(const SelectedRemoteVoiceCapabilities&,
                         const SelectedRemoteVoiceCapabilities&) = default;
};

// The remote's default profile: the first marked as default; none when none is.
std::optional<ButtonMappingProfile> baseMappingProfile(
    const std::vector<ButtonMappingProfile>& profiles);

}  // namespace kestrune
