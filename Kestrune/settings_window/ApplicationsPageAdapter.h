#pragma once

// The applications page's source and requests over the settings window's application roles
// (the profiles, the shortcut editor, the input learning, the scroll-region editor and the target
// picker), the page's and the mapping page's state and the stored profiles. It decides nothing.
// Its change signal follows the window's roles and the settings, a turn later. Made and owned by
// SettingsView; main queue only.

#include "Foundation/dispatch/PageChangeRelay.h"
#include "Kestrune/settings_window/ports/ApplicationsPagePorts.h"

namespace kestrune {

class ProfileBindingStore;
class SettingsApplicationInputLearning;
class SettingsApplicationProfiles;
class SettingsApplicationShortcutEditor;
class SettingsApplicationTargetPicker;
class SettingsMappingEditor;
class SettingsMappingPage;
class SettingsScrollRegionEditor;
struct SettingsApplicationsPage;

class ApplicationsPageAdapter final : public ApplicationsPageSource,
                                      public ApplicationsPageRequests {
 public:
  // Every reference outlives the adapter.
  struct Services {
    SettingsApplicationProfiles& profiles;
    SettingsApplicationShortcutEditor& shortcutEditor;
    SettingsApplicationTargetPicker& targetPicker;
    SettingsApplicationInputLearning& inputLearning;
    SettingsScrollRegionEditor& scrollRegionEditor;
    // A binding's action, as the mapping page shows it.
    const SettingsMappingEditor& mappingEditor;
    const SettingsApplicationsPage& page;
    // The shortcut capture's feedback, which the mapping page shares.
    const SettingsMappingPage& mapping;
    // The stored profiles, and the announcement of a pending transfer.
    ProfileBindingStore& storedProfiles;
    const LocalizationStore& texts;
    const SettingsVisualRenderingPolicy& renderingPolicy;
    const lumaro::platform::Workspace& workspace;
    lumaro::MainQueue& mainQueue;
    const std::optional<ShortcutCaptureMonitor::Dependencies>& shortcutCapture;
    // Raised after any field of the window's roles changes.
    lumaro::Signal<>& windowStateChanged;
    // Raised before any setting changes.
    lumaro::Signal<>& settingsWillChange;
  };

  explicit ApplicationsPageAdapter(Services services);

  ApplicationsPagePorts& ports() { return ports_; }
  // Starts to follow what the page reads: the window's roles, the settings and a pending
  // transfer.
  void followChanges();

  // ---- ApplicationsPageSource ----
  lumaro::Signal<>& changed() override { return relay_.changed(); }
  std::vector<CustomApplicationProfile> profiles() const override;
  std::optional<CustomApplicationProfile> profile(const lumaro::Uuid& id) const override;
  std::optional<lumaro::Uuid> shownProfileID() const override;
  std::vector<ApplicationBindingRef> bindings(
      const CustomApplicationProfile& profile) const override;
  bool awaitsRemoval(const CustomApplicationProfile& profile) const override;
  std::optional<lumaro::Uuid> shortcutCaptureProfileID() const override;
  std::optional<ShortcutCaptureFeedback> shortcutCaptureFeedback() const override;
  std::map<lumaro::Uuid, CustomApplicationLearningState> learningStates() const override;
  std::vector<std::string> pendingVerification() const override;
  std::map<lumaro::Uuid, int> scrollRegionCountdowns() const override;
  std::map<lumaro::Uuid, std::string> scrollRegionMessages() const override;
  ConfiguredButtonAction mappingConfiguration(RemoteButton button,
                                              ButtonTrigger trigger) const override;

  // ---- ApplicationsPageRequests ----
  void selectProfile(const lumaro::Uuid& profileID) override;
  void addProfile() override;
  void chooseFocusOption(const lumaro::Uuid& profileID,
                         CustomApplicationFocusStrategy strategy) override;
  void useFocusShortcut(const lumaro::Uuid& profileID) override;
  void leaveFocusShortcut(const lumaro::Uuid& profileID) override;
  void testProfile(const CustomApplicationProfile& shown) override;
  void openBinding(const ApplicationBindingRef& binding) override;
  void requestRemoval(const CustomApplicationProfile& profile) override;
  void cancelRemoval() override;
  void removeProfile(const CustomApplicationProfile& profile) override;
  void startShortcutRecording(const lumaro::Uuid& profileID) override;
  void cancelShortcutRecording() override;
  void clearShortcut(const CustomApplicationProfile& profile) override;
  void shortcutCaptured(const lumaro::Uuid& profileID, CustomKeyboardShortcut shortcut) override;
  void shortcutCaptureFailed(const lumaro::Uuid& profileID,
                             ShortcutCaptureStartFailure failure) override;
  void recordInput(const lumaro::Uuid& profileID) override;
  void testInput(const CustomApplicationProfile& profile) override;
  void learnScrollRegion(const CustomApplicationProfile& profile) override;
  void testScrollRegion(const CustomApplicationProfile& profile,
                        ScrollPageDirection direction) override;
  void resetScrollRegion(const CustomApplicationProfile& profile) override;
  void testScrollEdge(const CustomApplicationProfile& profile, ScrollEdge edge) override;
  void chooseTargetProfile(const ShortcutEditingTarget& target,
                           const lumaro::Uuid& profileID) override;
  void addTargetApplication(const ShortcutEditingTarget& target) override;
  void openApplicationConfiguration(const lumaro::Uuid& profileID) override;

 private:
  Services services_;
  ApplicationsPagePorts ports_;
  lumaro::PageChangeRelay relay_;
};

}  // namespace kestrune
