#pragma once

// The seam at which macros, mapping profiles and button profiles plug into the application.
// None of those features is present: every flag stays false, the installed overrides answer
// that nothing is overridden, and no mapping profile can be created. Owned by the application
// delegate for the whole process and held by the coordinator; main queue only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"
#include "Kestrune/remote_buttons/UnifiedButtonBinding.h"
#include "Kestrune/settings/AppConfiguration.h"
#include "Kestrune/settings/MacroFeatureCatalog.h"

namespace lumaro::platform {
class BundleInformation;
}

namespace kestrune {

class AppSettings;
class ConfigurationExchange;

class MacroFeatureIntegration final : public MacroFeatureCatalog {
 public:
  // The locale is not used.
  explicit MacroFeatureIntegration(std::string_view localeIdentifier);
  MacroFeatureIntegration(const MacroFeatureIntegration&) = delete;
  MacroFeatureIntegration& operator=(const MacroFeatureIntegration&) = delete;

  lumaro::Published<std::int64_t> mappingImportGeneration{0};
  lumaro::Published<bool> isFeatureVisible{false};
  lumaro::Published<bool> isButtonProfilesVisible{false};
  lumaro::Published<bool> shouldShowEnrollment{false};
  // While true the coordinator runs no configured button action; follows the portable editor.
  lumaro::Published<bool> isEditorActive{false};
  bool enrollmentRevealRequested = false;
  bool isPortableEditorActive = false;
  bool isBindingEditorActive = false;
  // Raised before any published flag or the import generation changes, as AppSettings'
  // objectWillChange; what the hook lists (mapping profiles, macros) changes only with it.
  lumaro::Signal<> objectWillChange;

  // Installs the store's button overrides, answering that nothing is overridden, in place of
  // any earlier ones. They are the process's own, so they keep answering after this object is
  // gone. The callback is neither kept nor called.
  void attachBindings(AppSettings& settings,
                      const std::function<void(std::optional<lumaro::Uuid>)>& onProfileChange);

  // No mapping profile and no macro exists here: no remote has a named mapping, no button is
  // owned by one, the macro library is empty, and saving a mapping as a new profile stores
  // nothing and answers nothing.
  std::vector<ButtonMappingProfile> mappingProfiles(
      const std::optional<lumaro::Uuid>& remoteProfileID) const override;
  bool isProfileScopedButton(std::string_view buttonRawValue) const override;
  std::vector<ButtonLibraryAction> macroLibrary() const override;
  std::optional<lumaro::Uuid> createMappingProfile(
      const std::string& name, const std::optional<lumaro::Uuid>& copying,
      const std::vector<UnifiedButtonBinding>& bindings,
      const std::map<std::string, std::string>& holdModes,
      const std::map<std::string, std::string>& displayNames) override;

  // The bytes of a complete configuration backup file of the settings, naming the bundle's short
  // version ("2.0.0" when it has none) and build ("development" when it has none).
  ConfigurationResult<lumaro::Bytes> exportedCompleteConfigurationData(
      const ConfigurationExchange& configuration,
      const lumaro::platform::BundleInformation& bundle) const;

  // When the settings window closes or the application is hidden: the binding editor ends and
  // the editor flag follows the portable editor.
  void endBindingEditing();

 private:
  std::vector<lumaro::Subscription> relays_;
};

}  // namespace kestrune
