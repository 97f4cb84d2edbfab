#include "Kestrune/remote_buttons/UnifiedButtonBinding.h"

namespace kestrune {

std::string ProfileMacroTitle::resolve(const std::optional<std::string>& macroID,
                                       std::span<const ButtonLibraryAction> library,
                                       std::string_view unavailable) {
  if (macroID) {
    for (const ButtonLibraryAction& entry : library) {
      if (entry.id == *macroID) {
        return entry.name;
      }
    }
  }
  return std::string(unavailable);
}

}  // namespace kestrune
