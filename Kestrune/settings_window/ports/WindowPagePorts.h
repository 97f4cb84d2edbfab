#pragma once

// What the settings window's own frame reads and asks for: the sidebar's sections, selection,
// supplemental pages, version and application icon, the page to show (the route and the selected
// remote's model, which choose the page's slot), the custom-mapping permission alert, the
// content's smallest size, and the acts of the sidebar, the alert and the content's appearing.
// Adapted once by WindowPageAdapter inside SettingsView. Main queue only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Signal.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro

namespace kestrune {

class LocalizationStore;
enum class XiaomiRemoteModel;
struct AppIconIdentifier;
struct SettingsContentSize;
struct SettingsPageRoute;
struct SettingsSection;
struct SupplementalSettingsPage;

// The custom-mapping permission alert's texts, by localisation key.
namespace mapping_permission_prompt {
inline constexpr std::string_view titleKey = "button_mapping.permission_prompt.title";
inline constexpr std::string_view messageKey = "button_mapping.permission_prompt.message";
inline constexpr std::string_view openKey = "button_mapping.permission_prompt.open";
inline constexpr std::string_view cancelKey = "common.action.cancel";
}  // namespace mapping_permission_prompt

class WindowPageSource {
 public:
  virtual ~WindowPageSource() = default;

  // Raised a main-queue turn after the settings store, the coordinator, the pending Finder
  // request or the window's roles announce a change, once however many announced it.
  virtual lumaro::Signal<>& changed() = 0;

  // ---- The sidebar ----
  // The sections the window offers, in sidebar order.
  virtual std::vector<SettingsSection> visibleSections() const = 0;
  virtual SettingsSection selectedSection() const = 0;
  // The supplemental provider's pages in the texts' language.
  virtual std::vector<SupplementalSettingsPage> supplementalPages() const = 0;
  // The bundle's short version, else the text of "common.value.unknown".
  virtual std::string version() const = 0;
  virtual AppIconIdentifier appIcon() const = 0;

  // ---- The page area ----
  // The page of the selected section.
  virtual SettingsPageRoute selectedPage() const = 0;
  // The selected remote profile's model; none without a selected profile.
  virtual std::optional<XiaomiRemoteModel> selectedRemoteModel() const = 0;
  // Whether the custom-mapping permission alert (mapping_permission_prompt) is to be shown.
  virtual bool mappingPermissionAlertPresented() const = 0;
  virtual SettingsContentSize minimumContentSize() const = 0;
};

class WindowPageRequests {
 public:
  virtual ~WindowPageRequests() = default;

  // A sidebar entry was clicked.
  virtual void selectSection(const SettingsSection& section) = 0;
  // The content appeared or disappeared (the window shown, closed or turned to onboarding).
  virtual void contentAppeared() = 0;
  virtual void contentDisappeared() = 0;
  // The about page's import task: the waiting Finder request is carried out.
  virtual void consumePendingImport() = 0;
  // The permission alert's open button, and whatever else ends it (its cancel).
  virtual void permissionPromptOpenChosen() = 0;
  virtual void permissionPromptCancelChosen() = 0;
};

struct WindowPagePorts {
  WindowPageSource& source;
  WindowPageRequests& requests;
  // The sidebar's and the alert's texts, and the content's locale.
  const LocalizationStore& texts;
  // Where the content queues its turn-later work.
  lumaro::MainQueue& mainQueue;
};

}  // namespace kestrune
