// Fuzzes the readers of the desktop's default-applications lists and desktop entries over
// arbitrary text: they never fail loudly, and what they read is well formed (list entries are
// non-empty and hold no separator, a program is a non-empty word).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/workspace/linux/DesktopEntryFiles.h"
#include "fuzz/FuzzTarget.h"

namespace {

void requireListEntries(const std::vector<std::string>& entries) {
  for (const auto& entry : entries) {
    if (entry.empty() || entry.find(';') != std::string::npos) {
      std::abort();
    }
  }
}

}  // namespace

LUMARO_FUZZ_TARGET(desktop_entry_files)(const std::uint8_t* data, std::size_t size) {
  using namespace lumaro::platform;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  requireListEntries(defaultApplicationsFor(text, "x-scheme-handler/melra"));
  const DesktopEntryKeys keys = readDesktopEntry(text);
  requireListEntries(keys.mimeTypes);
  for (const std::string_view exec :
       {keys.exec ? std::string_view(*keys.exec) : std::string_view(), text}) {
    if (const auto program = execProgram(exec); program && program->empty()) {
      std::abort();
    }
  }
  return 0;
}
