#include "Kestrune/settings_window/views/SettingsAboutPagePresenter.h"

#include "Kestrune/localization/LocalizedFormat.h"
#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/settings_window/SettingsWindowRecords.h"
#include "Platform/bluetooth/BluetoothLowEnergy.h"
#include "Platform/text/Locale.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::SystemColor;

namespace {

PermissionVisualState visualState(bool granted) {
  return granted ? PermissionVisualState::granted : PermissionVisualState::pending;
}

constexpr std::string_view kOpenSettingsKey = "permission.action.open_settings";
constexpr std::string_view kRequestKey = "permission.action.request";
constexpr std::string_view kNoSettingsKey = "permission.settings.unavailable";
constexpr std::string_view kUdevRuleKey = "permission.input_monitoring.udev_rule";

// Without its pane a row says what grants the permission instead, and keeps only a request.
void withoutPane(PermissionRowPresentation& row, std::string_view noteKey) {
  row.noteKey = noteKey;
  row.showsAction = row.actionTitleKey == kRequestKey;
}

}  // namespace

std::string_view permissionStateKey(PermissionVisualState state) {
  return state == PermissionVisualState::granted ? "permission.status.enabled"
                                                 : "permission.status.pending";
}

ColorSpec permissionStateColor(PermissionVisualState state) {
  return ColorSpec::system(state == PermissionVisualState::granted ? SystemColor::green
                                                                   : SystemColor::orange);
}

PermissionsSectionPresentation permissionsSectionPresentation(
    lumaro::platform::BluetoothAuthorization bluetooth, bool inputMonitoringGranted,
    bool accessibilityGranted, long long onboardingCompletedVersion,
    SettingsPaneAvailability panes) {
  const bool bluetoothAllowed =
      bluetooth == lumaro::platform::BluetoothAuthorization::allowedAlways;
  PermissionsSectionPresentation section;
  section.rows = {
      {
          .identifier = "bluetooth",
          .symbol = "antenna.radiowaves.left.and.right",
          .titleKey = "permission.bluetooth.title",
          .detailKey = "permission.bluetooth.description",
          .state = visualState(bluetoothAllowed),
          .actionTitleKey = "permission.bluetooth.open_settings",
          .action = PermissionRowAction::openBluetoothSettings,
      },
      {
          .identifier = "input_monitoring",
          .symbol = "keyboard",
          .titleKey = "permission.input_monitoring.title",
          .detailKey = "permission.input_monitoring.description",
          .state = visualState(inputMonitoringGranted),
          .actionTitleKey = inputMonitoringGranted ? kOpenSettingsKey : kRequestKey,
          .action = inputMonitoringGranted ? PermissionRowAction::openInputMonitoringSettings
                                           : PermissionRowAction::requestInputMonitoring,
      },
      {
          .identifier = "accessibility",
          .symbol = "accessibility",
          .titleKey = "permission.accessibility.title",
          .detailKey = "permission.accessibility.description",
          .state = visualState(accessibilityGranted),
          .actionTitleKey = accessibilityGranted ? kOpenSettingsKey : kRequestKey,
          .action = accessibilityGranted ? PermissionRowAction::openAccessibilitySettings
                                         : PermissionRowAction::requestAccessibility,
      },
  };
  if (!panes.bluetooth) {
    withoutPane(section.rows[0], kNoSettingsKey);
  }
  if (!panes.inputMonitoring) {
    withoutPane(section.rows[1], kUdevRuleKey);
  }
  if (!panes.accessibility) {
    withoutPane(section.rows[2], kNoSettingsKey);
  }
  section.showsUpgradeHint =
      onboardingCompletedVersion >= 1 && !(inputMonitoringGranted && accessibilityGranted);
  return section;
}

std::string currentVersionWithBuild(const std::string& version,
                                    const std::optional<std::string>& build,
                                    const TextLookup& texts,
                                    const lumaro::platform::Locale& locale) {
  if (!build || build->empty()) {
    return version;
  }
  return formatLocalized(texts.text("about.version.current_with_build"), {version, *build}, locale);
}

std::string_view configurationDescriptionKey(bool macroFeatureVisible) {
  return macroFeatureVisible ? "about.configuration.backup_description"
                             : "about.configuration.export_description";
}

std::string configurationStatusTitle(const ConfigurationStatus& status, const TextLookup& texts,
                                     const lumaro::platform::Locale& locale) {
  return status.message.resolved(texts, locale);
}

bool launchAtLoginSwitchIsOn(LoginItemRegistrationStatus status) {
  return countsAsOn(status);
}

LoginItemMessage loginItemMessage(LoginItemRegistrationStatus status, bool didFailToUpdate) {
  if (status == LoginItemRegistrationStatus::requiresApproval) {
    return LoginItemMessage::requiresApproval;
  }
  return didFailToUpdate ? LoginItemMessage::updateFailed : LoginItemMessage::none;
}

std::string languageTitle(AppLanguage language, const TextLookup& texts) {
  return language == AppLanguage::system ? texts.text("language.system")
                                         : nativeDisplayName(language);
}

std::vector<LanguageSegment> languageSegments(const TextLookup& texts) {
  std::vector<LanguageSegment> segments;
  for (const AppLanguage language :
       {AppLanguage::system, AppLanguage::simplifiedChinese, AppLanguage::english}) {
    segments.push_back({language, languageTitle(language, texts)});
  }
  return segments;
}

}  // namespace kestrune
