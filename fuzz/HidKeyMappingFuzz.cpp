// Fuzzes the reading of a HID service's "UserKeyMapping" value, which the HID event system hands
// over as a property list of any shape: the input is that value in XML. Whatever it holds reads
// as a list of entries without failing, and the value written from those entries reads back as
// the same entries.

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "Kestrune/remote_buttons/HIDKeyMappingService.h"
#include "Platform/defaults/PropertyList.h"
#include "Platform/defaults/PropertyListXml.h"
#include "fuzz/FuzzTarget.h"

LUMARO_FUZZ_TARGET(hid_key_mapping)(const std::uint8_t* data, std::size_t size) {
  using namespace kestrune;
  auto parsed = lumaro::platform::parsePropertyListXml({data, size});
  std::optional<lumaro::platform::PropertyList> value;
  if (parsed) {
    value = std::move(*parsed);
  }
  const auto mappings = usageMappings(value);
  if (usageMappings(userKeyMappingValue(mappings)) != mappings) {
    std::abort();
  }
  for (const auto& mapping : mappings) {
    auto first = firstWithSource(mappings, mapping.source);
    if (!first || first->source != mapping.source) {
      std::abort();
    }
  }
  return 0;
}
