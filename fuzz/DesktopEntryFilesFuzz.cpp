// Fuzzes the readers of the desktop's default-applications lists and desktop entries over
// arbitrary text: they never fail loudly, and what they read is well formed (list entries are
// non-empty and hold no separator, a program is a non-empty word, an application's name holds
// no NUL or line break and comes only from an entry's group, an icon is an absolute file or a
// name without a folder).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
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
  requireListEntries(keys.onlyShowIn);
  requireListEntries(keys.notShowIn);
  for (const std::string_view exec :
       {keys.exec ? std::string_view(*keys.exec) : std::string_view(), text}) {
    if (const auto program = execProgram(exec); program && program->empty()) {
      std::abort();
    }
  }
  const auto information = desktopEntryBundleInformation("melra", text);
  if (information && (!keys.hasDesktopEntryGroup || information->identifier != "melra" ||
                      information->displayName ||
                      (information->name && information->name->find_first_of(std::string_view(
                                                "\0\n", 2)) != std::string::npos))) {
    std::abort();
  }
  if (!information && keys.hasDesktopEntryGroup) {
    std::abort();
  }
  if (const auto icon = desktopEntryIcon(text)) {
    if (const auto* file = std::get_if<ApplicationIconFile>(&*icon);
        file &&
        (!file->path.is_absolute() || file->path.string().find('\0') != std::string::npos)) {
      std::abort();
    }
    if (const auto* name = std::get_if<ApplicationIconName>(&*icon);
        name && (name->name.empty() ||
                 name->name.find_first_of(std::string_view("/\0", 2)) != std::string::npos)) {
      std::abort();
    }
  }
  return 0;
}
