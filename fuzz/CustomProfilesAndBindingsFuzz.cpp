// Fuzzes the readers of two stored lists over arbitrary text: the custom application profiles and
// the unified button bindings. Reading never fails loudly, and a list read once writes and reads
// back unchanged.

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "Kestrune/remote_buttons/RemoteButtonsJson.h"
#include "fuzz/FuzzTarget.h"

namespace {

template <class T>
void requireRoundTrip(std::string_view text) {
  auto list = lumaro::json::decode<std::vector<T>>(text);
  if (!list) {
    return;
  }
  auto written = lumaro::json::encode(*list);
  if (!written) {
    std::abort();
  }
  auto reread = lumaro::json::decode<std::vector<T>>(*written);
  if (!reread || *reread != *list) {
    std::abort();
  }
}

}  // namespace

LUMARO_FUZZ_TARGET(custom_profiles_and_bindings)(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  requireRoundTrip<kestrune::CustomApplicationProfile>(text);
  requireRoundTrip<kestrune::UnifiedButtonBinding>(text);
  return 0;
}
