// A configuration or button-profile file the user opened in the Finder, waiting in the import
// request store: routed to the page that takes it, then carried out or refused.

#include "Kestrune/settings_window/SettingsContentHandlers.h"

#include <optional>
#include <string>

#include "Foundation/Log.h"
#include "Kestrune/app_links/ButtonProfileImportRequestStore.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings_window/SettingsConfigurationFiles.h"
#include "Kestrune/settings_window/SettingsFinderImport.h"
#include "Kestrune/settings_window/SettingsPageStates.h"

namespace kestrune {

void SettingsContentHandlers::routePendingButtonProfileImportIfNeeded() {
  const auto request = services_.importRequests.pendingRequest.get();
  if (!request) {
    return;
  }
  const auto destination = classifyFinderImport(*request);
  if (!destination) {
    services_.section.selectedSection = SettingsSection::about();
    reportUnreadableImport();
    return;
  }
  const SettingsSection target = *destination == ConfigurationImportDestination::buttonProfile &&
                                         services_.macroFeature.isButtonProfilesVisible.get()
                                     ? SettingsSection{"buttonProfiles"}
                                     : SettingsSection::about();
  const bool alreadyShown = services_.section.selectedSection.get() == target;
  services_.section.selectedSection = target;
  // Otherwise the target page takes the request when it appears.
  if (alreadyShown || !services_.macroFeature.isFeatureVisible.get()) {
    consumePendingButtonProfileImportIfNeeded();
  }
}

void SettingsContentHandlers::consumePendingButtonProfileImportIfNeeded() {
  const auto request = services_.importRequests.pendingRequest.get();
  if (!request) {
    return;
  }
  const auto destination = classifyFinderImport(*request);
  if (!destination) {
    reportUnreadableImport();
    return;
  }
  services_.importRequests.pendingRequest = std::nullopt;
  if (*destination == ConfigurationImportDestination::buttonProfile) {
    services_.about.configurationStatus = ConfigurationStatus{
        LocalizedMessage{"configuration.import.feature_unavailable", {}}, NoticeTier::error};
    lumaro::writeLog(
        "BUTTON_PROFILE_IMPORT phase=completed result=rejected source=finder_file "
        "reason=feature_unavailable operation_id=button_profile_import_" +
        std::to_string(request->operationID));
    return;
  }
  services_.configurationFiles.importConfiguration(request->filePath());
}

void SettingsContentHandlers::reportUnreadableImport() {
  services_.importRequests.pendingRequest = std::nullopt;
  services_.about.configurationStatus = ConfigurationStatus{
      LocalizedMessage{"configuration.import.invalid_file", {}}, NoticeTier::error};
  lumaro::writeLog(
      "CONFIGURATION IMPORT phase=failed result=no_write reason=unreadable_or_unknown_type");
}

}  // namespace kestrune
