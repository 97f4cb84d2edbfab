// Fuzzes the readers of stored interaction settings and gesture timings over arbitrary text:
// reading never fails loudly, the import check never trips, and a value read once reads back
// unchanged after writing (the hold-mode migrations leave nothing more to migrate).

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Kestrune/remote_buttons/RemoteButtonsJson.h"
#include "fuzz/FuzzTarget.h"

LUMARO_FUZZ_TARGET(interaction_settings)(const std::uint8_t* data, std::size_t size) {
  using namespace lumaro::json;
  using kestrune::RemoteButtonGestureTiming;
  using kestrune::RemoteButtonInteractionSettings;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto settings = decode<RemoteButtonInteractionSettings>(text)) {
    (void)settings->isWellFormed();
    auto written = encode(*settings);
    if (!written) {
      std::abort();
    }
    auto reread = decode<RemoteButtonInteractionSettings>(*written);
    if (!reread || *reread != *settings) {
      std::abort();
    }
  }
  if (auto timing = decode<RemoteButtonGestureTiming>(text)) {
    (void)timing->isValid();
    auto written = encode(*timing);
    if (!written || decode<RemoteButtonGestureTiming>(*written) != *timing) {
      std::abort();
    }
  }
  return 0;
}
