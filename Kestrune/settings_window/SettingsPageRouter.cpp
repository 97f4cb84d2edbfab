#include "Kestrune/settings_window/SettingsPageRouter.h"

#include <string>

#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"

namespace kestrune {

namespace {

SettingsPageRoute framed(SettingsPage page, double padding) {
  SettingsPageRoute route;
  route.page = page;
  route.contentPadding = padding;
  return route;
}

SettingsPageRoute aboutPage() {
  return framed(SettingsPage::about, SettingsPageRouting::kAboutPagePadding);
}

}  // namespace

SettingsPageRoute SettingsPageRouting::route(
    const SettingsSection& section, std::optional<XiaomiRemoteModel> selectedRemoteModel,
    std::optional<std::uint64_t> pendingImportOperationID,
    const SupplementalSettingsIntegration& supplementalSettings,
    std::string_view localeIdentifier) {
  const std::string& raw = section.rawValue;
  if (raw == "connection") {
    return framed(SettingsPage::connection, kPagePadding);
  }
  if (raw == "mapping") {
    SettingsPageRoute route;
    route.page = SettingsPage::mapping;
    route.canvas = selectedRemoteModel == XiaomiRemoteModel::chromecastVoiceRemote
                       ? SettingsMappingCanvas::chromecast
                       : SettingsMappingCanvas::remote;
    return route;
  }
  if (raw == "applications") {
    return framed(SettingsPage::applications, kPagePadding);
  }
  if (raw == "statistics") {
    return framed(SettingsPage::statistics, kPagePadding);
  }
  if (raw == "transcripts") {
    return framed(SettingsPage::transcripts, kPagePadding);
  }
  if (raw == "about" || raw == "permissions") {
    SettingsPageRoute route = aboutPage();
    route.importTask = SettingsPageRoute::ImportTask{pendingImportOperationID};
    return route;
  }
  if (raw.starts_with(kSupplementalPrefix)) {
    const std::string_view pageID = std::string_view(raw).substr(kSupplementalPrefix.size());
    if (auto view = supplementalSettings.view(pageID, localeIdentifier)) {
      SettingsPageRoute route;
      route.page = SettingsPage::supplemental;
      route.supplementalView = std::move(*view);
      return route;
    }
  }
  return aboutPage();
}

}  // namespace kestrune
