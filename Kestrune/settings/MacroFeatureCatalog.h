#pragma once

// What the macro and mapping-profile feature knows of a remote's named mappings and of the
// user's macros, and how it creates a mapping profile: the questions the settings window asks
// the feature hook. MacroFeatureIntegration answers them; a test may answer instead. Main
// queue only.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Uuid.h"
#include "Kestrune/remote_buttons/UnifiedButtonBinding.h"

namespace kestrune {

class MacroFeatureCatalog {
 public:
  virtual ~MacroFeatureCatalog() = default;

  // The remote's named mapping profiles in display order, at most one marked as its default.
  virtual std::vector<ButtonMappingProfile> mappingProfiles(
      const std::optional<lumaro::Uuid>& remoteProfileID) const = 0;
  // Whether mapping profiles own the bindings of the button with this raw value.
  virtual bool isProfileScopedButton(std::string_view buttonRawValue) const = 0;
  // The user's macros in display order.
  virtual std::vector<ButtonLibraryAction> macroLibrary() const = 0;
  // Saves a new mapping profile named `name`, copying the profile `copying` or, with none, the
  // given bindings and hold modes (by button raw value); the display names are keyed by the
  // button raw value, "." and the trigger raw value. The new profile's id, or none when no
  // profile was created.
  virtual std::optional<lumaro::Uuid> createMappingProfile(
      const std::string& name, const std::optional<lumaro::Uuid>& copying,
      const std::vector<UnifiedButtonBinding>& bindings,
      const std::map<std::string, std::string>& holdModes,
      const std::map<std::string, std::string>& displayNames) = 0;
};

}  // namespace kestrune
