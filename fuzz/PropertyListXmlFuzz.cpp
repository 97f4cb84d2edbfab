// Fuzzes the XML property-list reader (user-defaults domain files, bundle information) over
// arbitrary bytes; what it accepts must write and read back.

#include <cstdint>
#include <cstdlib>

#include "Platform/defaults/PropertyListXml.h"
#include "fuzz/FuzzTarget.h"

LUMARO_FUZZ_TARGET(property_list_xml)(const std::uint8_t* data, std::size_t size) {
  using namespace lumaro::platform;
  auto parsed = parsePropertyListXml({data, size});
  if (!parsed) {
    return 0;
  }
  (void)parsed->asString();
  (void)parsed->asInteger();
  (void)parsed->asReal();
  (void)parsed->asBoolean();
  auto again = parsePropertyListXml(propertyListXml(*parsed));
  if (!again) {
    std::abort();  // our own output must always read back
  }
  return 0;
}
