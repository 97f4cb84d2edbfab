#include "Platform/audio/linux/AcpiLidState.h"

#include <fstream>
#include <string>
#include <system_error>

namespace lumaro::platform {

bool isAcpiLidClosed(const std::filesystem::path& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    std::ifstream file(entry->path() / "state");
    std::string key;
    std::string state;
    if (file >> key >> state && key == "state:" && state == "closed") {
      return true;
    }
  }
  return false;
}

}  // namespace lumaro::platform
