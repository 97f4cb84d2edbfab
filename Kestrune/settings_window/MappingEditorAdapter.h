#pragma once

// The mapping page's editors' source and requests over the settings window's roles, the settings
// store and the coordinator: it reads what the editors show and forwards their acts to the
// binding editor and the mapping editor. It decides nothing. Its changed() follows the roles'
// state, the store's and the coordinator's will-change and the macro feature's visibility, and
// is raised once a main-queue turn later, when the change is in place. Made and owned by
// SettingsView. Main queue only.

#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/dispatch/PageChangeRelay.h"
#include "Kestrune/settings_window/ports/MappingEditorPorts.h"

namespace lumaro::platform {
class Workspace;
}

namespace kestrune {

class MacroFeatureCatalog;
class MacroFeatureIntegration;
class ProfileBindingStore;
class SettingsMappingBindingEditor;
class SettingsMappingEditor;
class SettingsMappingPage;
class SettingsWindowCoordinator;
class VoiceAudioSettingsStore;

class MappingEditorAdapter final : public MappingEditorSource, public MappingEditorRequests {
 public:
  // Every reference outlives the adapter.
  struct Services {
    SettingsMappingPage& page;
    SettingsMappingEditor& editor;
    SettingsMappingBindingEditor& bindingEditor;
    // The continuous-recording experiment.
    const VoiceAudioSettingsStore& voiceAudio;
    // The rapid-press switches.
    ProfileBindingStore& profiles;
    MacroFeatureIntegration& macroFeature;
    const MacroFeatureCatalog& catalog;
    const lumaro::platform::Workspace& workspace;
    // Raised after any of the window's own state changed.
    lumaro::Signal<>& windowStateChanged;
    // Raised before any setting changes.
    lumaro::Signal<>& settingsWillChange;
    SettingsWindowCoordinator& coordinator;
    lumaro::MainQueue& mainQueue;
    // Handed on to the editors' widgets with the ports.
    const LocalizationStore& texts;
    const SettingsVisualRenderingPolicy& renderingPolicy;
    const std::optional<ShortcutCaptureMonitor::Dependencies>& shortcutCapture;
    lumaro::NotificationCenter* notifications = nullptr;
  };

  explicit MappingEditorAdapter(Services services);
  ~MappingEditorAdapter() override;
  MappingEditorAdapter(const MappingEditorAdapter&) = delete;
  MappingEditorAdapter& operator=(const MappingEditorAdapter&) = delete;

  // The adapter as the editors' widgets take it.
  MappingEditorPorts& ports() { return ports_; }
  // Starts to follow what the editors read: the window's roles, the settings, the coordinator and
  // the macro feature's visibility.
  void followChanges();

  // ---- MappingEditorSource ----
  lumaro::Signal<>& changed() override { return relay_.changed(); }
  MappingActionFilter mappingActionFilter() const override;
  bool macroFeatureVisible() const override;
  bool continuousRecordingExperimentEnabled() const override;
  std::set<std::string> installedApplications() const override;
  bool isProfileEdited() const override;
  ConfiguredButtonAction mappingConfiguration(const ShortcutEditingTarget& target) const override;
  bool isExplicitlyDisabled(const ShortcutEditingTarget& target) const override;
  bool canWriteMappingBinding(const ShortcutEditingTarget& target) const override;
  std::string actionSummary(const ConfiguredButtonAction& configured) const override;
  std::optional<ShortcutEditingTarget> shortcutCaptureTarget() const override;
  std::optional<ShortcutCaptureFeedback> shortcutCaptureFeedback() const override;
  lumaro::Uuid shortcutEditorNavigationID() const override;
  bool initialShortcutPickerShowsKeyboard() const override;
  std::vector<ButtonLibraryAction> macroLibrary() const override;
  std::string macroSearch() const override;
  bool canWriteMappingHold(RemoteButton button) const override;
  RemoteButtonInteractionSnapshot mappingHoldSnapshot(RemoteButton button) const override;
  std::string mappingHoldActionSummary(RemoteButton button, ButtonTrigger trigger) const override;
  bool allowsRapidPress(RemoteButton button) const override;
  MappingSaveStatus mappingSaveStatus(RemoteButton button,
                                      const std::optional<ButtonTrigger>& trigger,
                                      bool holdOnly) const override;

  // ---- MappingEditorRequests ----
  void selectMappingFilter(MappingActionFilter filter) override;
  void openCustomShortcutsFromBasicKeys() override;
  void openApplicationsPage() override;
  void selectMappingAction(const ShortcutEditingTarget& target, ButtonAction action) override;
  void setMappingBindingDisabled(const ShortcutEditingTarget& target, bool disabled) override;
  void startShortcutRecording(const ShortcutEditingTarget& target) override;
  void cancelShortcutRecording() override;
  void clearShortcut(const ShortcutEditingTarget& target) override;
  void shortcutCaptured(const ShortcutEditingTarget& target,
                        const CustomKeyboardShortcut& shortcut) override;
  void shortcutCaptureFailed(const ShortcutEditingTarget& target,
                             ShortcutCaptureStartFailure failure) override;
  void shortcutPicked(const ShortcutEditingTarget& target,
                      const CustomKeyboardShortcut& shortcut) override;
  void shortcutEditorPresented() override;
  void chooseMappingMacro(const ShortcutEditingTarget& target, const std::string& macroID) override;
  void manageMappingMacros() override;
  void setMacroSearch(const std::string& search) override;
  void setMacroSearchFocused(bool focused) override;
  void setMappingHoldMode(RemoteButton button, RemoteButtonHoldMode mode) override;
  void clearLongPressForRepeat(RemoteButton button) override;
  void setAllowsRapidPress(RemoteButton button, bool allowed) override;
  void retryMappingSave(const MappingSaveStatus& status) override;
  void restoreMappingHold(const MappingSaveStatus& status) override;
  void expireMappingSaveSuccess(bool holdOnly, const lumaro::Uuid& receipt) override;

 private:
  Services services_;
  MappingEditorPorts ports_;
  lumaro::PageChangeRelay relay_{services_.mainQueue};
};

}  // namespace kestrune
