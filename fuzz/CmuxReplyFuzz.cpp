// Fuzzes the reading of cmux's current-surface reply over arbitrary bytes: reading never fails
// loudly, a surface it accepts is a UUID kept as the reply wrote it, and the focus argument written
// for it reads back to the same identifier, as does a plain reply naming it.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Foundation/Uuid.h"
#include "Foundation/json/Json.h"
#include "Kestrune/keyboard_output/CmuxCommandLine.h"
#include "fuzz/FuzzTarget.h"

LUMARO_FUZZ_TARGET(cmux_reply)(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> surface = kestrune::cmuxCurrentTerminalSurface(reply);
  if (!surface) {
    return 0;
  }
  if (!lumaro::Uuid::parse(*surface)) {
    std::abort();
  }
  const std::optional<std::string> argument = kestrune::cmuxFocusArgument(*surface);
  if (!argument || *argument != R"({"surface_id":")" + *surface + R"("})") {
    std::abort();
  }
  const auto reread = lumaro::json::parse(*argument);
  if (!reread || reread->size() != 1 || reread->value("surface_id", "") != *surface) {
    std::abort();
  }
  const std::string plain = R"({"type":"TERMINAL","surface_id":")" + *surface + R"("})";
  if (kestrune::cmuxCurrentTerminalSurface(plain) != surface) {
    std::abort();
  }
  return 0;
}
