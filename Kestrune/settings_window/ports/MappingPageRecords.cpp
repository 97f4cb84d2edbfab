#include "Kestrune/settings_window/ports/MappingPageRecords.h"

#include <algorithm>

namespace kestrune {

std::optional<ButtonMappingProfile> baseMappingProfile(
    const std::vector<ButtonMappingProfile>& profiles) {
  const auto found = std::ranges::find_if(profiles, &ButtonMappingProfile::isDefault);
  return found == profiles.end() ? std::nullopt : std::optional(*found);
}

}  // namespace kestrune
