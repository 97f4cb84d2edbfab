#pragma once

// Which page the settings window shows for its selected section, in which frame, and with what:
// the about page carries the Finder import's task only for "about" and "permissions"; the
// mapping section shows the Chromecast canvas only for the Chromecast voice remote; a
// supplemental section shows its provider's view without the page frame, or the about page
// when the provider gives no views (the window shows the about page too when the provider's
// answer for the page turns out to be no view). A pure function of its inputs; main queue only
// (it asks the supplemental provider).

#include <cstdint>
#include <optional>
#include <string_view>

#include "Kestrune/settings_window/SettingsSection.h"
#include "Kestrune/settings_window/SupplementalSettingsIntegration.h"

namespace kestrune {

enum class XiaomiRemoteModel;

enum class SettingsPage {
  connection,
  mapping,
  applications,
  statistics,
  transcripts,
  about,
  supplemental
};

// The canvas of the mapping page.
enum class SettingsMappingCanvas { remote, chromecast };

struct SettingsPageRoute {
  // The about page's import task: it runs when the page appears and again whenever its key (the
  // pending request's operation number, none without one) changes.
  struct ImportTask {
    std::optional<std::uint64_t> key;
    friend bool operator==(const ImportTask&, const ImportTask&) = default;
  };

  SettingsPage page = SettingsPage::about;
  // The padding of the page frame around the content; none for a page shown without the frame
  // (the mapping page, which frames itself, and a supplemental page).
  std::optional<double> contentPadding;
  std::optional<ImportTask> importTask;
  // Of the mapping page.
  std::optional<SettingsMappingCanvas> canvas;
  // Of a supplemental page.
  std::optional<SupplementalSettingsHostView> supplementalView;
};

struct SettingsPageRouting {
  static constexpr double kPagePadding = 22;
  static constexpr double kAboutPagePadding = 28;
  static constexpr std::string_view kSupplementalPrefix = "supplemental:";

  // `selectedRemoteModel`: the model of the selected remote profile, none without one.
  // `pendingImportOperationID`: the pending Finder request's number, none without one.
  static SettingsPageRoute route(const SettingsSection& section,
                                 std::optional<XiaomiRemoteModel> selectedRemoteModel,
                                 std::optional<std::uint64_t> pendingImportOperationID,
                                 const SupplementalSettingsIntegration& supplementalSettings,
                                 std::string_view localeIdentifier);
};

}  // namespace kestrune
