#pragma once

// The user-defaults keys of the settings store: one per stored setting, the keys of older
// versions that loading still reads, and the suffix of the copies of undecodable values.

#include <string_view>

namespace kestrune::settings_key {

inline constexpr std::string_view outputVolumePercent = "outputVolumePercent";
inline constexpr std::string_view selectedAudioDeviceUID = "selectedAudioDeviceUID";
inline constexpr std::string_view macMicrophoneInputUID = "macMicrophoneInputUID";
inline constexpr std::string_view macMicrophoneShortcut = "macMicrophoneShortcut";
inline constexpr std::string_view lastKnownAudioDeviceUID = "lastKnownAudioDeviceUID";
inline constexpr std::string_view customMappingEnabled = "customMappingEnabled";
inline constexpr std::string_view unifiedBaseBindings = "unifiedBaseBindings";
inline constexpr std::string_view buttonBindings = "buttonBindings";
inline constexpr std::string_view buttonShortcuts = "buttonShortcuts";
inline constexpr std::string_view buttonApplicationProfileIDs = "buttonApplicationProfileIDs";
inline constexpr std::string_view secondaryButtonBindings = "secondaryButtonBindings";
inline constexpr std::string_view interactionSettings = "buttonInteractionSettings";
inline constexpr std::string_view buttonGestureTimingsByModel = "buttonGestureTimingsByModel";
inline constexpr std::string_view buttonGestureLearningsByModel = "buttonGestureLearningsByModel";
inline constexpr std::string_view buttonRapidPressEnabled = "buttonRapidPressEnabled";
inline constexpr std::string_view customApplicationProfiles = "customApplicationProfiles";
inline constexpr std::string_view remoteDeviceProfiles = "remoteDeviceProfiles";
inline constexpr std::string_view selectedRemoteProfileID = "selectedRemoteProfileID";
inline constexpr std::string_view applicationLanguage = "applicationLanguage";
inline constexpr std::string_view appIconIdentifier = "appIconIdentifier";
inline constexpr std::string_view showDockIcon = "showDockIcon";
inline constexpr std::string_view showStatusBarIcon = "showStatusBarIcon";
inline constexpr std::string_view openMainWindowAtLaunch = "openMainWindowAtLaunch";
inline constexpr std::string_view experimentalContinuousRecordingEnabled =
    "experimentalContinuousRecordingEnabled";
inline constexpr std::string_view voiceFnTapModeEnabled = "voiceFnTapModeEnabled";
inline constexpr std::string_view chromecastAllowSystemReservedKeys =
    "chromecast.allowSystemReservedKeys";
inline constexpr std::string_view chromecastSystemReservedExceptions =
    "chromecast.systemReservedExceptions";
inline constexpr std::string_view voiceKeyMode = "voiceKeyMode";
inline constexpr std::string_view siriRemoteScrollArrowReversed = "siriRemote.scrollArrowReversed";
inline constexpr std::string_view siriRemoteEnabled = "siriRemote.enabled";
inline constexpr std::string_view siriRemoteNeedsUserAction = "siriRemote.needsUserAction";
inline constexpr std::string_view chromecastEnabled = "chromecast.enabled";
inline constexpr std::string_view chromecastHCIButtonsEnabled = "chromecast.hciButtonsEnabled";
inline constexpr std::string_view chromecastVoiceMode = "chromecast.voiceMode";
inline constexpr std::string_view localTranscriptHistoryEnabled = "localTranscriptHistoryEnabled";
inline constexpr std::string_view localOriginalAudioRecordingEnabled =
    "localOriginalAudioRecordingEnabled";
inline constexpr std::string_view continuousRecordingPowerBindingBackup =
    "continuousRecordingPowerBindingBackup";
inline constexpr std::string_view totalButtonPressCount = "usage.totalButtonPressCount";
inline constexpr std::string_view totalVoiceDuration = "usage.totalVoiceDuration";
inline constexpr std::string_view dailyStatistics = "usage.dailyStatistics";
inline constexpr std::string_view voiceSessionRanking = "usage.voiceSessionRanking";
inline constexpr std::string_view trustedPhoneIdentityFingerprints =
    "security.trustedPhoneIdentityFingerprints";
inline constexpr std::string_view onboardingCompletedVersion = "onboarding.completedVersion";
inline constexpr std::string_view onboardingStep = "onboarding.step";
inline constexpr std::string_view onboardingRemoteAvailability = "onboarding.remoteAvailability";
inline constexpr std::string_view onboardingControlMethod = "onboarding.controlMethod";
inline constexpr std::string_view onboardingControlSource = "onboarding.controlSource";
inline constexpr std::string_view onboardingAppleRemoteGeneration =
    "onboarding.appleRemoteGeneration";
inline constexpr std::string_view onboardingVoiceTool = "onboarding.voiceTool";
inline constexpr std::string_view onboardingVoiceBindingPreference =
    "onboarding.voiceBindingPreference";
inline constexpr std::string_view onboardingPreferredGesture = "onboarding.preferredGesture";
inline constexpr std::string_view verifiedVoiceToolBinding = "onboarding.verifiedVoiceBinding";
inline constexpr std::string_view stagedVoiceToolBinding = "onboarding.stagedVoiceBinding";
// The voice configuration from before the open voice-tool trial; present exactly while one is.
inline constexpr std::string_view onboardingTrialSnapshot = "onboarding.trialSnapshot";
// True while the agent configuration's trial awaits its voice test: loading leaves it open.
inline constexpr std::string_view onboardingAgentConfigurationPending =
    "onboarding.agentConfigurationPending";
inline constexpr std::string_view onboardingSiriRemoteInitiallyEnabled =
    "onboarding.siriRemoteInitiallyEnabled";
inline constexpr std::string_view onboardingDiagnosticsEvents = "onboarding.diagnostics.events";
inline constexpr std::string_view onboardingDiagnosticsStepStartedAt =
    "onboarding.diagnostics.stepStartedAt";
inline constexpr std::string_view onboardingDiagnosticsLastSignature =
    "onboarding.diagnostics.lastSignature";

// Read or written besides the settings' own keys.
inline constexpr std::string_view legacyGainDecibels = "gainDB";
inline constexpr std::string_view legacyExclusiveHID = "exclusiveHID";
inline constexpr std::string_view legacyPeripheralIdentifier = "peripheralIdentifier";
inline constexpr std::string_view interactionMigrationBackup = "buttonInteractionMigrationBackup";
inline constexpr std::string_view unreadableRemoteProfilesBackup =
    "remoteDeviceProfilesUnreadableBackup";
// Ids of custom applications brought from another computer: a plain array of texts.
inline constexpr std::string_view portableTransferPendingApplications =
    "portableTransferPendingApplications";
// Appended to a key for the copy of its undecodable value.
inline constexpr std::string_view corruptCopySuffix = ".corrupt";

}  // namespace kestrune::settings_key
