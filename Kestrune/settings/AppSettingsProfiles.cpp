// The registry of remote profiles: its stored list and the selection.

#include <utility>

#include "Foundation/Log.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Kestrune/settings/SettingsJson.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace key = settings_key;

void AppSettings::observeRemoteProfiles() {
  observe(remoteDeviceProfiles, [this](const auto&) { saveRemoteDeviceProfiles(); });
  observers_.push_back(selectedRemoteProfileID.onWillChange(
      [this](const auto&) { previouslySelectedProfileID_ = selectedRemoteProfileID.get(); }));
  observe(selectedRemoteProfileID, [this](const std::optional<lumaro::Uuid>& id) {
    if (onInteractionModeChanged) {
      onInteractionModeChanged(previouslySelectedProfileID_);
    }
    if (id) {
      services_.defaults.set(key::selectedRemoteProfileID, id->uuidString());
    } else {
      services_.defaults.remove(key::selectedRemoteProfileID);
    }
  });
}

void AppSettings::saveRemoteDeviceProfiles() {
  if (isLoadingStoredSettings_) {
    return;
  }
  if (unreadableStoredRemoteProfiles_) {
    services_.defaults.set(key::unreadableRemoteProfilesBackup,
                           *std::exchange(unreadableStoredRemoteProfiles_, std::nullopt));
    lumaro::writeLog(
        "SETTINGS REMOTE_PROFILES phase=completed result=recovery_snapshot_saved "
        "reason=stored_decode_failed");
  }
  storeJson(key::remoteDeviceProfiles, encodedJson(remoteDeviceProfiles.get()));
}

}  // namespace kestrune
