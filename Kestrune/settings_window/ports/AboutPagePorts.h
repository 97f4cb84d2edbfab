#pragma once

// What the about page's widgets read and ask for: the identity header, the permissions and what
// their rows may open, the configuration files' status, the entry points, the launch behaviour
// with the login item, the language, and the acts of every button and switch of the page.
// Adapted once by AboutPageAdapter inside SettingsView. Main queue only.

#include <optional>
#include <string>

#include "Foundation/Signal.h"

namespace lumaro::platform {
enum class BluetoothAuthorization;
}  // namespace lumaro::platform

namespace kestrune {

class LocalizationStore;
class SettingsVisualRenderingPolicy;
enum class AppLanguage;
enum class LoginItemRegistrationStatus;
enum class PermissionRowAction;
struct AppIconIdentifier;
struct ConfigurationStatus;
struct SettingsPaneAvailability;

class AboutPageSource {
 public:
  virtual ~AboutPageSource() = default;

  // Raised after anything the page shows may have changed: a main-queue turn after the
  // settings store, the coordinator or the window's roles announce it, at once after the login
  // item or the macro feature's visibility changed.
  virtual lumaro::Signal<>& changed() = 0;

  // ---- The identity header ----
  virtual AppIconIdentifier appIcon() const = 0;
  // The bundle's short version, else the text of "common.value.unknown".
  virtual std::string version() const = 0;
  virtual std::optional<std::string> build() const = 0;

  // ---- The permissions ----
  virtual lumaro::platform::BluetoothAuthorization bluetoothAuthorization() const = 0;
  virtual bool inputMonitoringGranted() const = 0;
  virtual bool accessibilityGranted() const = 0;
  virtual long long onboardingCompletedVersion() const = 0;
  virtual SettingsPaneAvailability settingsPaneAvailability() const = 0;

  // ---- The general options ----
  virtual bool macroFeatureVisible() const = 0;
  // The outcome of the last export or import, while there is one.
  virtual std::optional<ConfigurationStatus> configurationStatus() const = 0;
  virtual bool showsStatusBarIcon() const = 0;
  virtual bool showsDockIcon() const = 0;
  virtual bool opensMainWindowAtLaunch() const = 0;
  virtual LoginItemRegistrationStatus loginItemStatus() const = 0;
  virtual bool loginItemFailedToUpdate() const = 0;
};

class AboutPageRequests {
 public:
  virtual ~AboutPageRequests() = default;

  // A permission row's button.
  virtual void performPermissionAction(PermissionRowAction action) = 0;
  // The configuration files' buttons; each runs its panel modally.
  virtual void exportConfiguration() = 0;
  virtual void importConfiguration() = 0;
  virtual void setStatusBarIconVisible(bool visible) = 0;
  virtual void setDockIconVisible(bool visible) = 0;
  virtual void setLaunchAtLogin(bool enabled) = 0;
  virtual void setOpenMainWindowAtLaunch(bool open) = 0;
  virtual void openLoginItemsSettings() = 0;
  virtual void selectLanguage(AppLanguage language) = 0;
  virtual void restartOnboarding() = 0;
  virtual void showLogFolder() = 0;
  virtual void copyDiagnosticSummary() = 0;
};

struct AboutPagePorts {
  AboutPageSource& source;
  AboutPageRequests& requests;
  // The texts and the language the page's picker chooses.
  const LocalizationStore& texts;
  const SettingsVisualRenderingPolicy& renderingPolicy;
};

}  // namespace kestrune
