#include "Kestrune/settings/MacroFeatureIntegration.h"

#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/MacConfigurationBackup.h"
#include "Kestrune/settings/SettingsFeatureHooks.h"
#include "Platform/bundle/BundleInformation.h"

namespace kestrune {

MacroFeatureIntegration::MacroFeatureIntegration(std::string_view /*localeIdentifier*/) {
  const auto relay = [this](const auto&... properties) {
    (relays_.push_back(properties.onWillChange([this](const auto&) { objectWillChange.emit(); })),
     ...);
  };
  relay(mappingImportGeneration, isFeatureVisible, isButtonProfilesVisible, shouldShowEnrollment,
        isEditorActive);
}

namespace {

// The overrides of a system without macros or mapping profiles: nothing is overridden. One for
// the process, so it answers for as long as any store asks.
class NoMacroButtonOverrides final : public ButtonOverrides {
 public:
  std::optional<ConfiguredButtonAction> configuredAction(const std::optional<lumaro::Uuid>&,
                                                         RemoteButton,
                                                         ButtonTrigger) const override {
    return std::nullopt;
  }
  std::optional<std::string> interactionMode(const std::optional<lumaro::Uuid>&,
                                             RemoteButton) const override {
    return std::nullopt;
  }
};

const NoMacroButtonOverrides kNoMacroButtonOverrides;

}  // namespace

void MacroFeatureIntegration::attachBindings(
    AppSettings& settings, const std::function<void(std::optional<lumaro::Uuid>)>&) {
  settings.profiles().setButtonOverrides(&kNoMacroButtonOverrides);
}

std::vector<ButtonMappingProfile> MacroFeatureIntegration::mappingProfiles(
    const std::optional<lumaro::Uuid>&) const {
  return {};
}

bool MacroFeatureIntegration::isProfileScopedButton(std::string_view) const {
  return false;
}

std::vector<ButtonLibraryAction> MacroFeatureIntegration::macroLibrary() const {
  return {};
}

std::optional<lumaro::Uuid> MacroFeatureIntegration::createMappingProfile(
    const std::string&, const std::optional<lumaro::Uuid>&,
    const std::vector<UnifiedButtonBinding>&, const std::map<std::string, std::string>&,
    const std::map<std::string, std::string>&) {
  return std::nullopt;
}

ConfigurationResult<lumaro::Bytes> MacroFeatureIntegration::exportedCompleteConfigurationData(
    const ConfigurationExchange& configuration,
    const lumaro::platform::BundleInformation& bundle) const {
  auto snapshot = configuration.completeConfigurationSnapshot();
  if (!snapshot) {
    return configurationFailure(std::move(snapshot.error()));
  }
  const MacConfigurationBackup backup{std::move(*snapshot), std::nullopt};
  return backup.encoded(bundle.shortVersion().value_or("2.0.0"),
                        bundle.build().value_or("development"));
}

void MacroFeatureIntegration::endBindingEditing() {
  isBindingEditorActive = false;
  isEditorActive = isPortableEditorActive;
}

}  // namespace kestrune
