#pragma once

// An onboarding controller on a simulated Mac: a settings store over an in-memory domain, the
// voice tools over simulated input sources and workspace, a recording coordinator, a virtual
// main queue on the settings' clock with the permission probe's work queue on the same clock,
// a simulated input session, the shell's activity as plain values, a simulated pasteboard, a
// recording summary sink and system facts that a test sets. The coordinator stores the output
// level it is given in the settings, as the real one does. Nothing is installed until a test
// installs it; the permissions read as the test sets them. The controller is made over its
// assembly, so that a test reaches its roles and arranges, through the roles' test ports, the
// state that no operation reaches yet.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Kestrune/diagnostics/DiagnosticSummarySink.h"
#include "Kestrune/onboarding/FirstUseDiagnosticSnapshot.h"
#include "Kestrune/onboarding/OnboardingInputSourceSwitcher.h"
#include "Kestrune/onboarding/OnboardingVoiceTools.h"
#include "Kestrune/onboarding/PermissionStatusProbe.h"
#include "Kestrune/onboarding_controller/OnboardingApplicationActivity.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingControllerAssembly.h"
#include "Kestrune/onboarding_controller/OnboardingControllerRoles.h"
#include "Kestrune/onboarding_controller/OnboardingSliceTestPort.h"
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
#include "Platform/events/sim/SimInputSession.h"
#include "Platform/input_sources/sim/SimInputSources.h"
#include "Platform/pasteboard/sim/SimPasteboard.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "tests/support/doubles/SequenceRandomSource.h"
#include "tests/support/onboarding_controller/RecordingOnboardingCoordinator.h"
#include "tests/support/settings/SettingsStoreFixture.h"

namespace kestrune::test {

// The shell's side: whether the application is active, and its two signals.
class TestApplicationActivity final : public OnboardingApplicationActivity {
 public:
  bool isActive() const override { return active; }
  lumaro::Signal<>& becameActive() override { return activated; }
  lumaro::Signal<std::optional<std::string>>& launchDeepLinkReceived() override {
    return deepLinks;
  }

  bool active = true;
  lumaro::Signal<> activated;
  lumaro::Signal<std::optional<std::string>> deepLinks;
};

// Keeps every summary handed to it, with its event word.
class RecordingSummarySink final : public DiagnosticSummarySink {
 public:
  struct Summary {
    std::string text;
    std::string event;
    friend bool operator==(const Summary&, const Summary&) = default;
  };
  void writeDiagnosticSummary(std::string_view summary, std::string_view event) override {
    summaries.push_back({std::string(summary), std::string(event)});
  }
  std::vector<Summary> summaries;
};

class OnboardingControllerFixture {
 public:
  explicit OnboardingControllerFixture(OnboardingController::Options options = {}) {
    coordinator.outputLevel = &settings->voiceAudio().outputVolumePercent;
    makeController(std::move(options));
  }

  // A new controller, as when the window is opened again; the settings stay. It is made over its
  // assembly, whose roles a test reaches (roles(), arrange()) while that controller lives, also
  // once a window owns it.
  OnboardingController& makeController(OnboardingController::Options options = {}) {
    controller.reset();
    assembly_ = nullptr;
    auto assembly = std::make_unique<OnboardingControllerAssembly>(
        OnboardingController::Dependencies{
            .mainQueue = queue,
            .random = random,
            .onboarding = settings->onboarding(),
            .voiceAudio = settings->voiceAudio(),
            .preferences = settings->preferences(),
            .profiles = settings->profiles(),
            .events = domain.events,
            .coordinator = coordinator,
            .voiceTools = voiceTools,
            .defaults = domain.defaults,
            .workspace = workspace,
            .permissionProbe = permissionProbe,
            .inputSourceSwitcher = switcher,
            .inputSession = inputSession,
            .application = application,
            .pasteboard = pasteboard,
            .summaries = *summarySink,
            .systemFacts = systemFacts,
            .systemRoot = systemRoot,
            .deliveringHardwareKeyDown =
                [this] {
                  return hardwareKeyDownSource ? hardwareKeyDownSource() : hardwareKeyDown;
                },
        },
        std::move(options));
    assembly_ = assembly.get();
    controller = std::make_unique<OnboardingController>(std::move(assembly));
    return *controller;
  }

  // The roles of the controller made last: what the window's events and the other roles ask of
  // each, which the pages do not call.
  OnboardingControllerRoles roles() const { return assembly_->roles(); }

  // Changes the state of the controller made last as the roles' operations would, each role
  // announcing a change of its slice through its test port; a slice no role here arranges fails
  // the test.
  void arrange(const std::function<void(OnboardingControllerState&)>& change) {
    OnboardingControllerState arranged = assembly_->state();
    change(arranged);
    const OnboardingControllerRoles made = roles();
    arrangeSlice<OnboardingPermissionState>(made.permissions, arranged);
    arrangeSlice<OnboardingRemoteInputState>(made.remoteInputs, arranged);
    arrangeSlice<OnboardingSecureInputState>(made.buttonCheckHelp, arranged);
    arrangeSlice<OnboardingControlChoiceState>(made.controlSources, arranged);
    arrangeSlice<OnboardingVoiceToolState>(made.voiceTool, arranged);
    arrangeSlice<OnboardingGuideState>(made.voiceToolPage, arranged);
    arrangeSlice<OnboardingVoiceTestState>(made.voiceTest, arranged);
    arrangeSlice<OnboardingToolConfirmationState>(made.toolConfirmations, arranged);
    arrangeSlice<OnboardingFailureRecordState>(made.failureRecord, arranged);
    EXPECT_TRUE(assembly_->state() == arranged) << "a slice of the state was not arranged";
  }

  // Runs the main queue and the permission probe's queue until neither has work due now.
  void settle() { lumaro::VirtualWorkQueue::settle(queue, {&permissionQueue}); }
  // Moves the clock on, running every timer and reading on its way.
  void advance(lumaro::Duration by) {
    lumaro::VirtualWorkQueue::advanceAll(queue, {&permissionQueue}, by);
  }

  static constexpr const char* kTypelessBundle = "now.typeless.desktop";
  void installTypeless() {
    workspace.installApplication(kTypelessBundle, "/Applications/Typeless.app");
    workspace.placeApplicationBundle("/Applications/Typeless.app", kTypelessBundle);
  }

  // Whether the transcript editor is handing over a key-down of the keyboard itself: asked of
  // the source when a test gives one (a window's own editor), else as the test sets it.
  bool hardwareKeyDown = false;
  std::function<bool()> hardwareKeyDownSource;
  // Where the platform's fixed paths are looked up by controllers made from now on.
  std::optional<std::filesystem::path> systemRoot;
  SettingsDomain domain;
  std::unique_ptr<AppSettings> settings = domain.load();
  lumaro::VirtualMainQueue queue{domain.clock};
  lumaro::platform::SimInputSources inputSources{queue};
  lumaro::platform::SimWorkspace workspace;
  OnboardingInputSourceSwitcher switcher{inputSources};
  OnboardingVoiceTools voiceTools{switcher, workspace};
  lumaro::test::SequenceRandomSource random;
  RecordingOnboardingCoordinator coordinator;
  lumaro::platform::SimInputSession inputSession;
  TestApplicationActivity application;
  lumaro::platform::SimPasteboard pasteboard;
  RecordingSummarySink summaries;
  // Where controllers made from now on log the copied report: `summaries` unless a test points
  // it at a logger of its own.
  DiagnosticSummarySink* summarySink = &summaries;
  FirstUseSystemFacts systemFacts;
  // What the permission probe reads, and how many readings it made.
  PermissionStatusProbe::Snapshot permissions;
  int permissionReadings = 0;
  lumaro::VirtualWorkQueue permissionQueue{domain.clock};
  PermissionStatusProbe permissionProbe{permissionQueue, queue, [this] {
                                          ++permissionReadings;
                                          return permissions;
                                        }};
  std::unique_ptr<OnboardingController> controller;

 private:
  template <class Slice>
  static void arrangeSlice(OnboardingSliceTestPort<Slice>& role,
                           const OnboardingControllerState& arranged) {
    role.arrange(arranged);
  }

  // The assembly of the controller made last, which that controller owns.
  OnboardingControllerAssembly* assembly_ = nullptr;
};

}  // namespace kestrune::test
