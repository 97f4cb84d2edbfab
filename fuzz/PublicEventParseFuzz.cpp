// Fuzzes the strict reader of public diagnostic event lines: whatever it accepts must be
// exactly the canonical line of the event it returns, and must read back to the same event.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Kestrune/diagnostics/PublicDiagnosticEvent.h"
#include "fuzz/FuzzTarget.h"

LUMARO_FUZZ_TARGET(public_event_parse)(const std::uint8_t* data, std::size_t size) {
  using kestrune::PublicDiagnosticEvent;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const auto event = PublicDiagnosticEvent::parse(line);
  if (!event) {
    return 0;
  }
  const auto canonical = event->canonicalLine();
  if (canonical != line || PublicDiagnosticEvent::parse(canonical) != event) {
    std::abort();
  }
  (void)event->isApprovedForStorage();
  return 0;
}
