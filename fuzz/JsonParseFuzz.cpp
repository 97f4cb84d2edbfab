// Fuzzes the JSON reader and the record decoders over arbitrary text.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/json/Json.h"
#include "fuzz/FuzzTarget.h"

LUMARO_FUZZ_TARGET(json_parse)(const std::uint8_t* data, std::size_t size) {
  using namespace lumaro::json;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = parse(text);
  if (!parsed)
    return 0;
  (void)fromJson<std::map<std::string, std::vector<double>>>(*parsed);
  (void)fromJson<std::vector<std::uint64_t>>(*parsed);
  (void)decodeMapDroppingInvalid<std::string, lumaro::Uuid>(*parsed);
  (void)dump(*parsed, Format{.pretty = true, .sortedKeys = true});
  return 0;
}
