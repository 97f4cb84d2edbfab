#include "Kestrune/settings_window/views/SettingsWindowContentPresenter.h"

#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"

namespace kestrune {

SettingsPageSlotKey settingsPageSlotKey(const SettingsPageRoute& route,
                                        std::optional<XiaomiRemoteModel> selectedRemoteModel) {
  SettingsPageSlotKey key;
  key.page = route.page;
  key.carriesImportTask = route.importTask.has_value();
  if (route.page == SettingsPage::mapping) {
    if (route.canvas == SettingsMappingCanvas::chromecast) {
      key.mappingVariant = SettingsMappingPageVariant::chromecast;
    } else if (selectedRemoteModel && isAppleSiriRemote(*selectedRemoteModel)) {
      key.mappingVariant = SettingsMappingPageVariant::siriRemote;
    } else {
      key.mappingVariant = SettingsMappingPageVariant::remote;
    }
  }
  if (route.supplementalView) {
    key.supplementalIdentity = route.supplementalView->identity();
  }
  return key;
}

bool SettingsImportTaskTrigger::pageShown(
    bool newPage, const std::optional<SettingsPageRoute::ImportTask>& task) {
  if (!task) {
    ranWith_.reset();
    return false;
  }
  if (!newPage && ranWith_ == task) {
    return false;
  }
  ranWith_ = task;
  return true;
}

}  // namespace kestrune
