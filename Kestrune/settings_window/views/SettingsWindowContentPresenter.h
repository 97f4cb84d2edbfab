#pragma once

// The decisions of the settings window's content, without Qt: which page instance the page area
// holds (a page whose key changes is made afresh, so its scroll position and focus start over;
// one whose key stays is kept), the page frame's fixed insets, and when the about page's import
// task runs. Plain values; main thread.

#include <cstdint>
#include <optional>
#include <string>

#include "Kestrune/settings_window/SettingsPageRouter.h"

namespace kestrune {

enum class XiaomiRemoteModel;

// The three mapping pages: a Siri Remote's, another remote's (or no remote's), the Chromecast
// remote's.
enum class SettingsMappingPageVariant { siriRemote, remote, chromecast };

// One page instance of the page area. The router's cases are distinct instances: the about page
// with the import task ("about", "permissions") is not the about page without it.
struct SettingsPageSlotKey {
  SettingsPage page = SettingsPage::about;
  std::optional<SettingsMappingPageVariant> mappingVariant;
  bool carriesImportTask = false;
  // A supplemental page's identity ("<page id>:<locale identifier>").
  std::string supplementalIdentity;

  friend bool operator==(const SettingsPageSlotKey&, const SettingsPageSlotKey&) = default;
};

// `selectedRemoteModel`: the selected remote profile's model, none without one.
SettingsPageSlotKey settingsPageSlotKey(const SettingsPageRoute& route,
                                        std::optional<XiaomiRemoteModel> selectedRemoteModel);

// The page frame's header bar insets its header by these on every page, in points.
struct SettingsPageHeaderInsets {
  double top = 8;
  double leading = 22;
  double bottom = 8;
  double trailing = 22;
};
inline constexpr SettingsPageHeaderInsets kSettingsPageHeaderInsets{};

// The about page's import task: it runs when a page carrying it appears, and again whenever the
// task's key (the pending request's number) changes while that page stays.
class SettingsImportTaskTrigger final {
 public:
  // The page area now shows a page with `task` (none: a page without the task); `newPage` when
  // it was made for this showing. True when the task runs now.
  bool pageShown(bool newPage, const std::optional<SettingsPageRoute::ImportTask>& task);

 private:
  // The key the task last ran with, while a page carrying it is shown.
  std::optional<SettingsPageRoute::ImportTask> ranWith_;
};

}  // namespace kestrune
