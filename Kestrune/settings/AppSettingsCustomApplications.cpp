// The applications the user added for the open-application action; the scroll regions follow
// the list.

#include "Foundation/json/Json.h"
#include "Kestrune/keyboard/ScrollRegionTargetStore.h"
#include "Kestrune/remote_buttons/RemoteButtonsJson.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/AppSettingsKeys.h"

namespace kestrune {

namespace json = lumaro::json;
namespace key = settings_key;

void AppSettings::observeCustomApplicationProfiles() {
  observe(customApplicationProfiles, [this](const std::vector<CustomApplicationProfile>& profiles) {
    storeJson(key::customApplicationProfiles, json::encode(profiles));
    services_.scrollRegionTargets.replace(scrollRegionTargets(profiles));
  });
}

}  // namespace kestrune
