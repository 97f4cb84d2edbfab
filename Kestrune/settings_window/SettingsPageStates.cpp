#include "Kestrune/settings_window/SettingsPageStates.h"

#include "Kestrune/settings_window/SettingsAudioCoordinator.h"
#include "Kestrune/settings_window/SettingsStateRelay.h"

namespace kestrune {

void SettingsSectionState::relayChanges(const lumaro::Signal<>& changed,
                                        std::vector<lumaro::Subscription>& into) const {
  relayDidChange(changed, into, selectedSection, preservesMappingContextOnNavigation);
}

void SettingsConnectionPage::relayChanges(const lumaro::Signal<>& changed,
                                          std::vector<lumaro::Subscription>& into) const {
  relayDidChange(changed, into, isCapturingMacMicrophoneShortcut, showsPreviouslyConnectedDevices);
}

void SettingsConnectionPage::endMacMicrophoneShortcutCapture() {
  if (!isCapturingMacMicrophoneShortcut.get()) {
    return;
  }
  isCapturingMacMicrophoneShortcut = false;
  coordinator_.registerMacMicrophoneShortcutAgain();
}

void SettingsApplicationsPage::relayChanges(const lumaro::Signal<>& changed,
                                            std::vector<lumaro::Subscription>& into) const {
  relayDidChange(changed, into, applicationShortcutCaptureProfileID, applicationDetailProfileID,
                 applicationPendingRemoval, customApplicationLearningStates, scrollRegionCountdowns,
                 scrollRegionMessages);
}

void SettingsStatisticsPage::relayChanges(const lumaro::Signal<>& changed,
                                          std::vector<lumaro::Subscription>& into) const {
  relayDidChange(changed, into, selectedStatisticsDate);
}

void SettingsAboutPage::relayChanges(const lumaro::Signal<>& changed,
                                     std::vector<lumaro::Subscription>& into) const {
  relayDidChange(changed, into, configurationExportSequence, configurationImportSequence,
                 configurationStatus);
}

}  // namespace kestrune
