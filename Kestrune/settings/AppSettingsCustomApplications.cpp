// The applications the user added for the open-application action; the scroll regions follow
// the list.

#include "Kestrune/keyboard/ScrollRegionTargetStore.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Kestrune/settings/SettingsJson.h"

namespace kestrune {

namespace key = settings_key;

void AppSettings::observeCustomApplicationProfiles() {
  observe(customApplicationProfiles, [this](const std::vector<CustomApplicationProfile>& profiles) {
    storeJson(key::customApplicationProfiles, encodedJson(profiles));
    services_.scrollRegionTargets.replace(scrollRegionTargets(profiles));
  });
}

}  // namespace kestrune
