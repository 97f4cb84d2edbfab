#pragma once

// The about page of the settings window, in its slot's frame: the page title as the header and,
// as the content, one column of five blocks: the identity header (the chosen application icon
// at 72 × 72, the name, the tagline and the version with its build), the permissions section
// (a row per permission with its state and action, and the upgrade hint), the general options
// (configuration files with their status notice, the two entry points, the launch behaviour
// with the login item's message, the language and the restart of onboarding), the diagnostics
// section and the closing note. Its decisions are SettingsAboutPagePresenter's and its actions
// the page's requests (the window's about actions and configuration export and import). It keeps
// no state: it reads the page's source again whenever the source announces a change. The name is
// drawn in the system font, which has no rounded design here. Main thread only.

#include <QImage>
#include <QWidget>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/settings/AppIconCatalog.h"
#include "Kestrune/settings_window/SettingsWindowRecords.h"
#include "Kestrune/settings_window/ports/AboutPagePorts.h"
#include "Kestrune/settings_window/views/SettingsPageSlots.h"
#include "ViewKit/Font.h"

namespace lumaro::viewkit {
class Button;
class Text;
class Toggle;
}  // namespace lumaro::viewkit

namespace kestrune {

class SettingsAboutPageContent final : public QWidget {
 public:
  // The ports and the icons outlive the content.
  SettingsAboutPageContent(AboutPagePorts& ports, const AppIconCatalog<QImage>& icons,
                           QWidget* parent = nullptr);

  // Reads every value again and shows it.
  void refresh();

  // ---- Parts, for tests ----

  // The permission row's action button and state text, by the row's identifier ("bluetooth",
  // "input_monitoring", "accessibility").
  lumaro::viewkit::Button* permissionButton(std::string_view identifier) const;
  lumaro::viewkit::Text* permissionStateText(std::string_view identifier) const;
  // The row's note of what grants the permission where the desktop has no pane for it.
  lumaro::viewkit::Text* permissionNoteText(std::string_view identifier) const;
  // Shown only while the presenter asks for it.
  QWidget* upgradeHint() const { return upgradeHint_; }
  lumaro::viewkit::Text* versionText() const { return version_; }
  lumaro::viewkit::Text* configurationHelpText() const { return configurationHelp_; }
  // The status notice's row, shown while the window has a status.
  QWidget* statusRow() const { return statusRow_; }
  lumaro::viewkit::Toggle* statusBarIconSwitch() const { return statusBarSwitch_; }
  lumaro::viewkit::Toggle* dockIconSwitch() const { return dockSwitch_; }
  lumaro::viewkit::Toggle* launchAtLoginSwitch() const { return launchAtLoginSwitch_; }
  lumaro::viewkit::Toggle* openMainWindowSwitch() const { return openMainWindowSwitch_; }
  // The login item's message row, its text and its approval button.
  QWidget* loginItemMessageRow() const { return loginMessageRow_; }
  lumaro::viewkit::Text* loginItemMessageText() const { return loginMessage_; }
  lumaro::viewkit::Button* loginItemSettingsButton() const { return loginSettingsButton_; }
  // The language picker's segments: system, Simplified Chinese, English.
  const std::vector<lumaro::viewkit::Button*>& languageSegments() const {
    return languageSegments_;
  }
  lumaro::viewkit::Button* restartOnboardingButton() const { return restartOnboarding_; }
  lumaro::viewkit::Button* showLogFolderButton() const { return showLogFolder_; }
  lumaro::viewkit::Button* copySummaryButton() const { return copySummary_; }

 private:
  struct PermissionRow {
    std::string identifier;
    QWidget* dot = nullptr;
    lumaro::viewkit::Text* state = nullptr;
    lumaro::viewkit::Button* button = nullptr;
    // Under the detail, where the desktop has no pane for the permission.
    lumaro::viewkit::Text* note = nullptr;
  };
  // A text or button whose words are a key's, set again at each refresh.
  struct KeyedText {
    lumaro::viewkit::Text* text = nullptr;
    lumaro::viewkit::Button* button = nullptr;
    std::string key;
  };

  QWidget* makeHeader();
  QWidget* makePermissionsSection();
  QWidget* makePermissionRow(std::string_view identifier);
  QWidget* makeGeneralSection();
  QWidget* makeEntryPointsRow();
  QWidget* makeLaunchRow();
  QWidget* makeLoginMessageRow();
  QWidget* makeLanguageRow();
  QWidget* makeDiagnosticsSection();
  QWidget* makeSupportNote();
  // A row of the general options: its symbol, title and help, then its controls.
  QWidget* makeOptionRow(std::string_view symbol, std::string_view titleKey,
                         lumaro::viewkit::Text* help, QWidget* controls, double minimumGap);
  lumaro::viewkit::Text* keyedText(std::string_view key, double size,
                                   lumaro::viewkit::FontWeight weight, bool secondary,
                                   int lineLimit);
  lumaro::viewkit::Button* keyedButton(std::string_view key, const char* objectName);
  void refreshStatus();

  AboutPagePorts& ports_;
  const AppIconCatalog<QImage>& icons_;
  std::vector<KeyedText> keyed_;
  QWidget* icon_ = nullptr;
  lumaro::viewkit::Text* version_ = nullptr;
  std::vector<PermissionRow> permissionRows_;
  QWidget* upgradeHint_ = nullptr;
  lumaro::viewkit::Text* configurationHelp_ = nullptr;
  QWidget* statusRow_ = nullptr;
  QWidget* statusNotice_ = nullptr;
  std::optional<ConfigurationStatus> shownStatus_;
  std::string shownStatusTitle_;
  lumaro::viewkit::Toggle* statusBarSwitch_ = nullptr;
  lumaro::viewkit::Toggle* dockSwitch_ = nullptr;
  lumaro::viewkit::Toggle* launchAtLoginSwitch_ = nullptr;
  lumaro::viewkit::Toggle* openMainWindowSwitch_ = nullptr;
  QWidget* loginMessageRow_ = nullptr;
  lumaro::viewkit::Text* loginMessage_ = nullptr;
  lumaro::viewkit::Button* loginSettingsButton_ = nullptr;
  std::vector<lumaro::viewkit::Button*> languageSegments_;
  lumaro::viewkit::Button* restartOnboarding_ = nullptr;
  lumaro::viewkit::Button* showLogFolder_ = nullptr;
  lumaro::viewkit::Button* copySummary_ = nullptr;
  std::vector<lumaro::Subscription> subscriptions_;
};

// The about page's parts for the window's frame: the page title as the header, the content
// above.
SettingsFramedPage makeSettingsAboutPage(AboutPagePorts& ports,
                                         const AppIconCatalog<QImage>& icons);

}  // namespace kestrune
