// The onboarding controller's assembly: its roles made in their fixed order over the window's
// state, each with the adapter through which it reaches the others.

#include "Kestrune/onboarding_controller/OnboardingControllerAssembly.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "Kestrune/onboarding/SiriRemoteComponentDiagnosticState.h"
#include "Kestrune/onboarding_controller/OnboardingControllerPorts.h"
#include "Kestrune/onboarding_controller/OnboardingLinks.h"
#include "Kestrune/onboarding_controller/audio_step/OnboardingAudioStep.h"
#include "Kestrune/onboarding_controller/button_check_help/OnboardingButtonCheckHelp.h"
#include "Kestrune/onboarding_controller/control_sources/OnboardingControlSources.h"
#include "Kestrune/onboarding_controller/events/OnboardingEvents.h"
#include "Kestrune/onboarding_controller/failure_record/OnboardingFailureRecord.h"
#include "Kestrune/onboarding_controller/navigation/OnboardingNavigation.h"
#include "Kestrune/onboarding_controller/permissions/OnboardingPermissions.h"
#include "Kestrune/onboarding_controller/recovery/OnboardingRecovery.h"
#include "Kestrune/onboarding_controller/remote_inputs/OnboardingRemoteInputs.h"
#include "Kestrune/onboarding_controller/tool_confirmations/OnboardingToolConfirmations.h"
#include "Kestrune/onboarding_controller/voice_test/OnboardingVoiceTest.h"
#include "Kestrune/onboarding_controller/voice_tool/OnboardingVoiceToolBinding.h"
#include "Kestrune/onboarding_controller/voice_tool_page/OnboardingVoiceToolPage.h"

namespace kestrune {

namespace {

bool fixedPathExists(const std::optional<std::filesystem::path>& root, std::string_view path) {
  if (!root) {
    return false;
  }
  std::error_code error;
  return std::filesystem::exists(*root / std::filesystem::path(path).relative_path(), error);
}

}  // namespace

OnboardingControllerAssembly::OnboardingControllerAssembly(Dependencies dependencies,
                                                           Options options)
    : dependencies_(std::move(dependencies)),
      options_(std::move(options)),
      scope_(dependencies_.mainQueue) {
  links_ =
      std::make_unique<OnboardingLinks>(dependencies_.workspace, options_.interactionProbe.get());
  controlSourcesPort_ = std::make_unique<ControlSourcesPortAdapter>(*this);
  remoteInputsPort_ = std::make_unique<RemoteInputsPortAdapter>(*this);
  buttonCheckHelpPort_ = std::make_unique<ButtonCheckHelpPortAdapter>(*this);
  voiceToolPagePort_ = std::make_unique<VoiceToolPagePortAdapter>(*this);
  voiceTestPort_ = std::make_unique<VoiceTestPortAdapter>(*this);
  toolConfirmationsPort_ = std::make_unique<ToolConfirmationsPortAdapter>(*this);
  failureRecordPort_ = std::make_unique<FailureRecordPortAdapter>(*this);
  navigationPort_ = std::make_unique<NavigationPortAdapter>(*this);
  recoveryPort_ = std::make_unique<RecoveryPortAdapter>(*this);
  eventsPort_ = std::make_unique<EventsPortAdapter>(*this);
  buildChoiceRoles();
  buildObservingRoles();
  buildDecidingRoles();
}

OnboardingControllerAssembly::~OnboardingControllerAssembly() {
  scope_.end();
}

void OnboardingControllerAssembly::buildChoiceRoles() {
  OnboardingCoordinator& coordinator = dependencies_.coordinator;
  OnboardingInteractionProbe* probe = options_.interactionProbe.get();
  permissions_ = std::make_unique<OnboardingPermissions>(
      OnboardingPermissions::Services{
          .coordinator = coordinator,
          .permissionProbe = dependencies_.permissionProbe,
          .links = *links_,
          .probe = probe,
          .scope = scope_,
      },
      OnboardingPermissions::Writes{.state = writable<OnboardingPermissionState>()});
  // Reads which voice tools are installed and the Fn key's setting as the window opens.
  voiceTool_ = std::make_unique<OnboardingVoiceToolBinding>(
      OnboardingVoiceToolBinding::Services{
          .settings = dependencies_.onboarding,
          .coordinator = coordinator,
          .voiceTools = dependencies_.voiceTools,
          .defaults = dependencies_.defaults,
          .inputSourceSwitcher = dependencies_.inputSourceSwitcher,
          .probe = probe,
          .allowsInputSourceSwitching = options_.allowsInputSourceSwitching,
          .systemFunctionKeyAvailableOverride = options_.systemFunctionKeyAvailableOverride,
          .voiceToolAvailabilityOverride = options_.voiceToolAvailabilityOverride,
          .scope = scope_,
      },
      OnboardingVoiceToolBinding::Writes{.state = writable<OnboardingVoiceToolState>()});
  voiceToolPage_ = std::make_unique<OnboardingVoiceToolPage>(
      OnboardingVoiceToolPage::Services{
          .settings = dependencies_.onboarding,
          .links = *links_,
          .probe = probe,
          .selectedInputMethodGuideStep = options_.selectedInputMethodGuideStep,
          .zoomedGuideImageResourceName = options_.zoomedGuideImageResourceName,
      },
      OnboardingVoiceToolPage::Writes{.state = writable<OnboardingGuideState>()},
      *voiceToolPagePort_);
  controlSources_ = std::make_unique<OnboardingControlSources>(
      OnboardingControlSources::Services{
          .settings = dependencies_.onboarding,
          .coordinator = coordinator,
          .selectableControlSources = options_.selectableControlSources,
          .didConfirmPhoneAppInstalled = options_.didConfirmPhoneAppInstalled,
      },
      OnboardingControlSources::Writes{.state = writable<OnboardingControlChoiceState>()},
      *controlSourcesPort_);
}

void OnboardingControllerAssembly::buildObservingRoles() {
  OnboardingCoordinator& coordinator = dependencies_.coordinator;
  remoteInputs_ = std::make_unique<OnboardingRemoteInputs>(
      OnboardingRemoteInputs::Services{
          .onboarding = dependencies_.onboarding,
          .profiles = dependencies_.profiles,
          .coordinator = coordinator,
          .remoteInputDiagnosticOverride = options_.remoteInputDiagnosticOverride,
      },
      OnboardingRemoteInputs::Writes{.state = writable<OnboardingRemoteInputState>()},
      *remoteInputsPort_);
  buttonCheckHelp_ = std::make_unique<OnboardingButtonCheckHelp>(
      OnboardingButtonCheckHelp::Services{
          .mainQueue = dependencies_.mainQueue,
          .settings = dependencies_.onboarding,
          .coordinator = coordinator,
          .inputSession = dependencies_.inputSession,
          .scope = scope_,
      },
      OnboardingButtonCheckHelp::Writes{.state = writable<OnboardingSecureInputState>()},
      *buttonCheckHelpPort_);
  // Takes the first transcript deadline token.
  voiceTest_ = std::make_unique<OnboardingVoiceTest>(
      OnboardingVoiceTest::Services{
          .mainQueue = dependencies_.mainQueue,
          .random = dependencies_.random,
          .onboarding = dependencies_.onboarding,
          .voiceAudio = dependencies_.voiceAudio,
          .coordinator = coordinator,
          .events = dependencies_.events,
          .scope = scope_,
      },
      OnboardingVoiceTest::Writes{.state = writable<OnboardingVoiceTestState>()}, *voiceTestPort_);
  toolConfirmations_ = std::make_unique<OnboardingToolConfirmations>(
      OnboardingToolConfirmations::Services{.onboarding = dependencies_.onboarding,
                                            .voiceAudio = dependencies_.voiceAudio},
      OnboardingToolConfirmations::Writes{.state = writable<OnboardingToolConfirmationState>()},
      *toolConfirmationsPort_);
}

void OnboardingControllerAssembly::buildDecidingRoles() {
  OnboardingCoordinator& coordinator = dependencies_.coordinator;
  const OnboardingInteractionProbe* probe = options_.interactionProbe.get();
  failureRecord_ = std::make_unique<OnboardingFailureRecord>(
      OnboardingFailureRecord::Services{
          .mainQueue = dependencies_.mainQueue,
          .settings = dependencies_.onboarding,
          .coordinator = coordinator,
          .scope = scope_,
      },
      OnboardingFailureRecord::Writes{.state = writable<OnboardingFailureRecordState>()},
      *failureRecordPort_);
  audioStep_ = std::make_unique<OnboardingAudioStep>(OnboardingAudioStep::Services{
      .onboarding = dependencies_.onboarding,
      .voiceAudio = dependencies_.voiceAudio,
      .coordinator = coordinator,
      .probe = probe,
  });
  navigation_ = std::make_unique<OnboardingNavigation>(
      OnboardingNavigation::Services{
          .mainQueue = dependencies_.mainQueue,
          .onboarding = dependencies_.onboarding,
          .preferences = dependencies_.preferences,
          .voiceAudio = dependencies_.voiceAudio,
          .coordinator = coordinator,
          .state = state_,
          .completeRuntimeReadyOverride = options_.completeRuntimeReadyOverride,
          .siriRemoteComponentInstalledOverride = options_.siriRemoteComponentInstalledOverride,
      },
      *navigationPort_);
  recovery_ = std::make_unique<OnboardingRecovery>(
      OnboardingRecovery::Services{
          .mainQueue = dependencies_.mainQueue,
          .onboarding = dependencies_.onboarding,
          .voiceAudio = dependencies_.voiceAudio,
          .coordinator = coordinator,
          .pasteboard = dependencies_.pasteboard,
          .summaries = dependencies_.summaries,
          .systemFacts = dependencies_.systemFacts,
          .probe = probe,
      },
      *recoveryPort_);
  events_ = std::make_unique<OnboardingEvents>(
      OnboardingEvents::Services{
          .mainQueue = dependencies_.mainQueue,
          .onboarding = dependencies_.onboarding,
          .profiles = dependencies_.profiles,
          .voiceAudio = dependencies_.voiceAudio,
          .preferences = dependencies_.preferences,
          .coordinator = coordinator,
          .application = dependencies_.application,
          .stateChanged = stateChanged_,
          .permissionRefreshInForegroundOverride = options_.permissionRefreshInForegroundOverride,
          .siriRemotePackageInstalled = options_.siriRemotePackageInstalled.value_or(
              fixedPathExists(dependencies_.systemRoot, kSiriRemoteComponentReceipt)),
      },
      *eventsPort_);
}

OnboardingControllerRoles OnboardingControllerAssembly::roles() const {
  return OnboardingControllerRoles{
      .permissions = *permissions_,
      .voiceTool = *voiceTool_,
      .voiceToolPage = *voiceToolPage_,
      .controlSources = *controlSources_,
      .remoteInputs = *remoteInputs_,
      .buttonCheckHelp = *buttonCheckHelp_,
      .voiceTest = *voiceTest_,
      .toolConfirmations = *toolConfirmations_,
      .failureRecord = *failureRecord_,
      .audioStep = *audioStep_,
      .navigation = *navigation_,
      .recovery = *recovery_,
      .events = *events_,
  };
}

}  // namespace kestrune
