#pragma once

// The settings window frame's source and requests over the settings view: its navigation,
// permissions and routing, the settings store's application icon and selected remote, and the
// pending Finder request. Made and owned by SettingsView; main queue only.

#include <vector>

#include "Kestrune/settings/SettingsStores.h"
#include "Kestrune/settings_window/PageChangeRelay.h"
#include "Kestrune/settings_window/ports/WindowPagePorts.h"

namespace kestrune {

class SettingsView;

class WindowPageAdapter final : public WindowPageSource, public WindowPageRequests {
 public:
  // Reads the view's roles as it is asked; made after the view's other adapters, so that the
  // pages a change concerns hear of it before the window does.
  WindowPageAdapter(SettingsView& view, SettingsStores settings);

  WindowPagePorts& ports() { return ports_; }

  lumaro::Signal<>& changed() override { return relay_.changed(); }
  std::vector<SettingsSection> visibleSections() const override;
  SettingsSection selectedSection() const override;
  std::vector<SupplementalSettingsPage> supplementalPages() const override;
  std::string version() const override;
  AppIconIdentifier appIcon() const override;
  SettingsPageRoute selectedPage() const override;
  std::optional<XiaomiRemoteModel> selectedRemoteModel() const override;
  bool mappingPermissionAlertPresented() const override;
  SettingsContentSize minimumContentSize() const override;

  void selectSection(const SettingsSection& section) override;
  void contentAppeared() override;
  void contentDisappeared() override;
  void consumePendingImport() override;
  void permissionPromptOpenChosen() override;
  void permissionPromptCancelChosen() override;

 private:
  SettingsView& view_;
  const SettingsStores settings_;
  WindowPagePorts ports_;
  PageChangeRelay relay_;
  lumaro::Subscription pendingRequest_;
};

}  // namespace kestrune
