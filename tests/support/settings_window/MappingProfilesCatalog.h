#pragma once

// The macro feature's questions answered as a test scripts them: each remote's mapping profiles,
// the profile-owned buttons, the macro library, and the answer to a profile creation, with every
// creation asked for recorded in order.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Uuid.h"
#include "Kestrune/settings/MacroFeatureCatalog.h"

namespace kestrune::test {

class MappingProfilesCatalog final : public MacroFeatureCatalog {
 public:
  struct Creation {
    std::string name;
    std::optional<lumaro::Uuid> copying;
    std::vector<UnifiedButtonBinding> bindings;
    std::map<std::string, std::string> holdModes;
    std::map<std::string, std::string> displayNames;
  };

  std::vector<ButtonMappingProfile> mappingProfiles(
      const std::optional<lumaro::Uuid>& remoteProfileID) const override {
    const auto found = profiles.find(remoteProfileID);
    return found == profiles.end() ? std::vector<ButtonMappingProfile>{} : found->second;
  }
  bool isProfileScopedButton(std::string_view raw) const override {
    for (const std::string& button : scoped) {
      if (button == raw) {
        return true;
      }
    }
    return false;
  }
  std::vector<ButtonLibraryAction> macroLibrary() const override { return library; }
  std::optional<lumaro::Uuid> createMappingProfile(
      const std::string& name, const std::optional<lumaro::Uuid>& copying,
      const std::vector<UnifiedButtonBinding>& bindings,
      const std::map<std::string, std::string>& holdModes,
      const std::map<std::string, std::string>& displayNames) override {
    creations.push_back({name, copying, bindings, holdModes, displayNames});
    return answer;
  }

  // By remote profile id; a remote not listed has none.
  std::map<std::optional<lumaro::Uuid>, std::vector<ButtonMappingProfile>> profiles;
  std::vector<std::string> scoped;
  std::vector<ButtonLibraryAction> library;
  // What a creation answers: the new profile's id, or none for a failure.
  std::optional<lumaro::Uuid> answer;
  std::vector<Creation> creations;
};

}  // namespace kestrune::test
