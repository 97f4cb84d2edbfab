#include "Kestrune/onboarding_controller/views/OnboardingRightPanePresenter.h"

#include <type_traits>

namespace kestrune {

using lumaro::viewkit::Appearance;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::Rgba;
using lumaro::viewkit::SystemColor;
using lumaro_mac_remote_core::WebRemoteSessionState;

namespace {

constexpr double kContentInset = 28;

ColorSpec system(SystemColor color, double opacity = 1.0) {
  return ColorSpec::system(color, opacity);
}

OnboardingPaneLayout stack(OnboardingPaneContent content, double spacing, double inset = 0) {
  return {content, spacing, inset, inset, std::nullopt};
}

// The remote-availability step, by the stored control source.
OnboardingPaneLayout controlSourceLayout(OnboardingControlSource source) {
  switch (source) {
    case OnboardingControlSource::xiaomiRemote:
    case OnboardingControlSource::siriRemote:
    case OnboardingControlSource::chromecastRemote:
      return stack(OnboardingPaneContent::remotePhoto, 16, kContentInset);
    case OnboardingControlSource::appleCompanion:
    case OnboardingControlSource::webRemote:
      return stack(OnboardingPaneContent::controlMethodIllustration, 26);
    case OnboardingControlSource::unselected:
      return stack(OnboardingPaneContent::remoteAvailabilityIllustration, 24);
  }
  return stack(OnboardingPaneContent::remoteAvailabilityIllustration, 24);
}

// The setup steps, by the stored control method.
OnboardingPaneLayout controlMethodLayout(OnboardingControlMethod method) {
  switch (method) {
    case OnboardingControlMethod::unselected:
    case OnboardingControlMethod::physicalRemote:
      return stack(OnboardingPaneContent::remotePhoto, 16, kContentInset);
    case OnboardingControlMethod::iPhoneApp:
      return stack(OnboardingPaneContent::iPhoneRemoteIllustration, 18, kContentInset);
    case OnboardingControlMethod::webRemote:
      return stack(OnboardingPaneContent::webRemoteIllustration, 16, kContentInset);
  }
  return stack(OnboardingPaneContent::remotePhoto, 16, kContentInset);
}

// The web remote's first element, by its session state.
std::vector<OnboardingPaneElement> webRemoteState(const WebRemoteSessionState& state) {
  return std::visit(
      [](const auto& current) -> std::vector<OnboardingPaneElement> {
        using Case = std::decay_t<decltype(current)>;
        if constexpr (std::is_same_v<Case, WebRemoteSessionState::WaitingForPhone> ||
                      std::is_same_v<Case, WebRemoteSessionState::AwaitingApproval>) {
          return {pane::JoinCode{}};
        } else if constexpr (std::is_same_v<Case, WebRemoteSessionState::Connected>) {
          return {pane::Symbols{{{"checkmark.circle.fill", {96}, system(SystemColor::green)}}, 0},
                  pane::DeviceName{current.deviceName, {16, FontWeight::semibold}}};
        } else if constexpr (std::is_same_v<Case, WebRemoteSessionState::Failed> ||
                             std::is_same_v<Case, WebRemoteSessionState::Unavailable>) {
          return {pane::Symbols{{{"wifi.exclamationmark", {82}, system(SystemColor::orange)}}, 0},
                  pane::Caption{"onboarding.web_remote.unavailable",
                                {15, FontWeight::semibold},
                                system(SystemColor::primary)}};
        } else if constexpr (std::is_same_v<Case, WebRemoteSessionState::Disabled>) {
          return {pane::Symbols{{{"qrcode.viewfinder", {100}, system(SystemColor::accent)}}, 0},
                  pane::Caption{"onboarding.web_remote.preparing",
                                {15, FontWeight::semibold},
                                system(SystemColor::primary)}};
        } else {
          static_assert(std::is_same_v<Case, WebRemoteSessionState::Connecting>);
          return {pane::Progress{}, pane::Caption{"onboarding.web_remote.connecting",
                                                  {15, FontWeight::semibold},
                                                  system(SystemColor::primary)}};
        }
      },
      state.value);
}

}  // namespace

std::array<Rgba, 2> rightPaneGradientColors(Appearance appearance) {
  if (appearance == Appearance::dark) {
    return {Rgba{0.10, 0.13, 0.18}, Rgba{0.13, 0.15, 0.20}};
  }
  return {Rgba{0.91, 0.96, 1.00}, Rgba{0.97, 0.98, 1.00}};
}

double decorativeCircleOpacity(Appearance appearance) {
  return appearance == Appearance::dark ? 0.055 : 0.55;
}

OnboardingPaneLayout rightPaneLayout(OnboardingStep step, OnboardingVoiceTool voiceTool,
                                     OnboardingControlSource source,
                                     OnboardingControlMethod method) {
  switch (step) {
    case OnboardingStep::voiceTool:
      if (voiceTool != OnboardingVoiceTool::unselected) {
        return {OnboardingPaneContent::inputMethodGuide, 0, kContentInset, 0, 440};
      }
      return stack(OnboardingPaneContent::welcomeIllustration, 24);
    case OnboardingStep::welcome:
      return stack(OnboardingPaneContent::welcomeIllustration, 24);
    case OnboardingStep::remoteAvailability:
      return controlSourceLayout(source);
    case OnboardingStep::controlMethod:
      return stack(OnboardingPaneContent::controlMethodIllustration, 26);
    case OnboardingStep::complete:
      return stack(OnboardingPaneContent::completeIllustration, 22);
    case OnboardingStep::permissions:
    case OnboardingStep::remote:
    case OnboardingStep::audio:
    case OnboardingStep::voiceTest:
    case OnboardingStep::controls:
      return controlMethodLayout(method);
  }
  return controlMethodLayout(method);
}

std::vector<OnboardingPaneElement> rightPaneElements(OnboardingPaneContent content,
                                                     const WebRemoteSessionState& webRemote) {
  const ColorSpec secondary = system(SystemColor::secondary);
  const ColorSpec accent = system(SystemColor::accent);
  switch (content) {
    case OnboardingPaneContent::inputMethodGuide:
      return {pane::Guide{}};
    case OnboardingPaneContent::welcomeIllustration:
      return {
          pane::ApplicationIcon{118},
          pane::Symbols{{{"waveform", {72, FontWeight::medium}, accent}}, 0},
          pane::Caption{"onboarding.illustration.tagline", {15, FontWeight::semibold}, secondary}};
    case OnboardingPaneContent::remoteAvailabilityIllustration:
      return {pane::Symbols{{{"appletvremote.gen4.fill", {150, FontWeight::medium}, accent}}, 0},
              pane::Caption{"onboarding.remote_availability.illustration",
                            {16, FontWeight::semibold},
                            secondary}};
    case OnboardingPaneContent::controlMethodIllustration:
      return {pane::Symbols{{{"iphone", {58, FontWeight::medium}, accent},
                             {"safari.fill", {58, FontWeight::medium}, accent}},
                            38},
              pane::Caption{
                  "onboarding.control_method.illustration", {16, FontWeight::semibold}, secondary}};
    case OnboardingPaneContent::remotePhoto:
      return {pane::RemotePhoto{}, pane::StatusPanel{}};
    case OnboardingPaneContent::iPhoneRemoteIllustration:
      return {pane::Symbols{{{"iphone.slash", {96}, secondary}}, 0},
              pane::Caption{
                  "connection.web.unavailable_help", {14}, system(SystemColor::primary), true}};
    case OnboardingPaneContent::webRemoteIllustration: {
      std::vector<OnboardingPaneElement> elements = webRemoteState(webRemote);
      elements.emplace_back(pane::StatusPanel{});
      return elements;
    }
    case OnboardingPaneContent::completeIllustration:
      return {
          pane::SymbolOnCircle{{"checkmark", {74, FontWeight::bold}, system(SystemColor::green)},
                               system(SystemColor::green, 0.14),
                               170},
          pane::Caption{"onboarding.complete.illustration",
                        {18, FontWeight::semibold},
                        system(SystemColor::primary)}};
  }
  return {};
}

OnboardingRemotePhotoChoice remotePhotoChoice(const OnboardingRemotePhotoKind& kind) {
  using Shape = OnboardingRemotePhotoChoice::Shape;
  if (std::holds_alternative<OnboardingRemotePhotoKind::ChromecastRemote>(kind.value)) {
    return {Shape::chromecastPhoto, {}};
  }
  if (const auto* photo = std::get_if<OnboardingRemotePhotoKind::ResourcePhoto>(&kind.value)) {
    return {Shape::resourcePhoto, photo->name};
  }
  return {Shape::placeholder, {}};
}

std::optional<OnboardingSideStatusPanel> sideStatusPanel(OnboardingStep step,
                                                         OnboardingControlMethod method,
                                                         OnboardingControlSource source,
                                                         const OnboardingSidePanelFacts& facts) {
  const OnboardingCapabilities& can = facts.capabilities;
  switch (step) {
    case OnboardingStep::permissions: {
      OnboardingSideStatusPanel panel{"onboarding.side.permissions", {}};
      // Bluetooth and input monitoring matter once a way of control is chosen.
      if (method != OnboardingControlMethod::unselected) {
        panel.lines.push_back({"permission.bluetooth.title", can.bluetoothGranted});
        panel.lines.push_back({"permission.input_monitoring.title", can.inputMonitoringGranted});
      }
      panel.lines.push_back({"permission.accessibility.title", can.accessibilityGranted});
      return panel;
    }
    case OnboardingStep::remote: {
      std::string_view connection = "onboarding.side.control_selected";
      switch (method) {
        case OnboardingControlMethod::unselected:
          break;
        case OnboardingControlMethod::physicalRemote:
          connection = "onboarding.side.remote_connected";
          break;
        case OnboardingControlMethod::iPhoneApp:
          connection = "onboarding.side.iphone_connected";
          break;
        case OnboardingControlMethod::webRemote:
          connection = "onboarding.side.web_connected";
          break;
      }
      return OnboardingSideStatusPanel{
          "onboarding.side.remote",
          {{connection, can.remoteConnected},
           {"onboarding.side.button_received", can.remoteButtonObserved}}};
    }
    case OnboardingStep::audio:
      return OnboardingSideStatusPanel{
          "onboarding.side.audio",
          {{"onboarding.side.device_found", facts.supportedAudioDeviceFound},
           {"onboarding.side.device_selected", can.audioOutputSelected},
           {audioSideCheckKey(method, source), facts.audioReady}}};
    case OnboardingStep::voiceTest:
      return OnboardingSideStatusPanel{
          "onboarding.side.voice_test",
          {{"onboarding.side.voice_key", can.voiceSessionStarted && can.voiceSessionEnded},
           {"onboarding.side.samples", can.voiceSamplesReceived},
           {audioSideCheckKey(method, source), facts.audioReady},
           {"onboarding.side.transcript",
            can.transcriptionAppeared && !can.manualTranscriptInputObserved}}};
    case OnboardingStep::controls:
      return OnboardingSideStatusPanel{
          "onboarding.side.controls",
          {{"onboarding.side.three_buttons", can.testedRemoteButtonCount > 2},
           {"onboarding.side.mapping_enabled", facts.customMappingEnabled}}};
    case OnboardingStep::welcome:
    case OnboardingStep::voiceTool:
    case OnboardingStep::remoteAvailability:
    case OnboardingStep::controlMethod:
    case OnboardingStep::complete:
      return std::nullopt;
  }
  return std::nullopt;
}

std::string_view audioSideCheckKey(OnboardingControlMethod method, OnboardingControlSource source) {
  return OnboardingAudioReadinessPolicy::usesOnDemandAudioOutput(method, source)
             ? "onboarding.side.audio_on_demand"
             : "onboarding.side.audio_ready";
}

}  // namespace kestrune
