#include "Kestrune/onboarding_controller/views/OnboardingRemoteStepPresenter.h"

#include "Kestrune/onboarding/FirstUseDiagnosticContext.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::SystemColor;
using lumaro_mac_remote_core::WebRemoteSessionState;
using B = RemoteButton;

namespace {

constexpr std::string_view kDoneSymbol = "checkmark.circle.fill";
constexpr std::string_view kButtonWaitingSymbol = "button.programmable";
constexpr std::string_view kButtonWaitingTitleKey = "onboarding.remote.button_waiting";
constexpr std::string_view kButtonReceivedTitleKey = "onboarding.remote.button_received";
constexpr std::string_view kButtonReceivedDetailKey = "onboarding.remote.button_detail";

}  // namespace

// ---- The physical-remote page ----

OnboardingPairingGuide physicalRemotePairingGuide(OnboardingControlSource source) {
  switch (source) {
    case OnboardingControlSource::siriRemote:
      return {"onboarding.remote.siri_pairing.title",
              {"onboarding.remote.siri_pairing.step1", "onboarding.remote.siri_pairing.step2",
               "onboarding.remote.siri_pairing.step3", "onboarding.remote.siri_pairing.step4",
               "onboarding.remote.siri_pairing.step5"}};
    case OnboardingControlSource::chromecastRemote:
      return {"onboarding.remote.chromecast_pairing.title",
              {"onboarding.remote.chromecast_pairing.first",
               "onboarding.remote.chromecast_pairing.second"}};
    case OnboardingControlSource::unselected:
    case OnboardingControlSource::xiaomiRemote:
    case OnboardingControlSource::appleCompanion:
    case OnboardingControlSource::webRemote:
      break;
  }
  return {"onboarding.remote.first_pairing.title",
          {"onboarding.remote.first_pairing.wake", "onboarding.remote.first_pairing.pair"}};
}

std::string pairingStepSymbol(std::size_t position) {
  return std::to_string(position) + ".circle.fill";
}

bool isVoiceButtonMistake(const FirstUseRemoteInputDiagnostic& diagnostic) {
  return diagnostic.lastInputKind == FirstUseRemoteInputKind::voice &&
         diagnostic.controlButtonObservationCount == 0;
}

OnboardingCheckCard physicalRemoteConnectionCard(bool connected, bool buttonsObserved) {
  if (connected) {
    return {kDoneSymbol, "onboarding.remote.connected", "onboarding.remote.connected_detail", true,
            std::nullopt};
  }
  if (buttonsObserved) {
    return {"dot.radiowaves.left.and.right", "onboarding.remote.hid_connected",
            "onboarding.remote.hid_connected_detail", false, std::nullopt};
  }
  return {"dot.radiowaves.left.and.right", "onboarding.remote.searching",
          "onboarding.remote.searching_detail", false, std::nullopt};
}

OnboardingCheckCard physicalRemoteButtonCard(bool buttonsObserved, bool voiceButtonMistake) {
  if (voiceButtonMistake) {
    return {"exclamationmark.triangle.fill", "onboarding.remote.voice_button_mistake.title",
            "onboarding.remote.voice_button_mistake.detail", buttonsObserved,
            ColorSpec::system(SystemColor::orange)};
  }
  return controllerButtonStatusCard(buttonsObserved, "onboarding.remote.button_waiting_detail");
}

OnboardingPhysicalRemoteParts physicalRemoteParts(OnboardingControlSource source, bool connected) {
  return {.bluetoothSettingsButton = !connected,
          .hciControls = source == OnboardingControlSource::chromecastRemote};
}

// ---- The web-remote page ----

std::string_view webRemoteConnectionTitle(const WebRemoteSessionState& state) {
  if (state.is<WebRemoteSessionState::WaitingForPhone>() ||
      state.is<WebRemoteSessionState::AwaitingApproval>()) {
    return "onboarding.web_remote.waiting";
  }
  if (state.is<WebRemoteSessionState::Connected>()) {
    return "onboarding.web_remote.connected";
  }
  if (state.is<WebRemoteSessionState::Disabled>()) {
    return "onboarding.web_remote.preparing";
  }
  if (state.is<WebRemoteSessionState::Connecting>()) {
    return "onboarding.web_remote.connecting";
  }
  return "onboarding.web_remote.unavailable";  // failed or unavailable
}

OnboardingCheckCard webRemoteSessionCard(const WebRemoteSessionState& state) {
  const bool connected = state.is<WebRemoteSessionState::Connected>();
  return {connected ? kDoneSymbol : "qrcode.viewfinder", webRemoteConnectionTitle(state),
          "connection.web.unavailable_help", connected, std::nullopt};
}

bool showsWebRemoteRetry(const WebRemoteSessionState& state) {
  return state.is<WebRemoteSessionState::Failed>() || state.is<WebRemoteSessionState::Disabled>() ||
         state.is<WebRemoteSessionState::Unavailable>();
}

OnboardingCheckCard controllerButtonStatusCard(bool buttonsObserved,
                                               std::string_view waitingDetailKey) {
  if (buttonsObserved) {
    return {kDoneSymbol, kButtonReceivedTitleKey, kButtonReceivedDetailKey, true, std::nullopt};
  }
  return {kButtonWaitingSymbol, kButtonWaitingTitleKey, waitingDetailKey, false, std::nullopt};
}

// ---- The controls page ----

std::string_view controlsDetailKey(OnboardingControlSource source) {
  switch (source) {
    case OnboardingControlSource::unselected:
      return "onboarding.controls.detail";
    case OnboardingControlSource::xiaomiRemote:
      return "onboarding.controls.xiaomi.detail";
    case OnboardingControlSource::siriRemote:
      return "onboarding.controls.siri.detail";
    case OnboardingControlSource::chromecastRemote:
      return "onboarding.controls.chromecast.detail";
    case OnboardingControlSource::appleCompanion:
      return "onboarding.controls.apple_companion.detail";
    case OnboardingControlSource::webRemote:
      return "onboarding.controls.web_remote.detail";
  }
  return "onboarding.controls.detail";
}

std::optional<std::vector<RemoteButton>> controlsButtons(OnboardingControlSource source) {
  switch (source) {
    case OnboardingControlSource::xiaomiRemote:
      return std::vector{B::power, B::up,       B::left, B::ok,         B::right, B::down,
                         B::back,  B::volumeUp, B::home, B::volumeDown, B::menu,  B::tv};
    case OnboardingControlSource::siriRemote:
      return std::vector{B::power, B::up,       B::left,       B::ok, B::right,     B::down,
                         B::back,  B::volumeUp, B::volumeDown, B::tv, B::playPause, B::mute};
    case OnboardingControlSource::chromecastRemote:
      return std::vector{B::power, B::up,      B::left,    B::ok,       B::right,
                         B::down,  B::back,    B::home,    B::volumeUp, B::volumeDown,
                         B::mute,  B::youtube, B::netflix, B::input};
    case OnboardingControlSource::unselected:
    case OnboardingControlSource::appleCompanion:
    case OnboardingControlSource::webRemote:
      break;
  }
  return std::nullopt;
}

OnboardingProgressMark progressMark(bool done) {
  return done ? OnboardingProgressMark{kDoneSymbol, ColorSpec::system(SystemColor::green)}
              : OnboardingProgressMark{"circle", ColorSpec::system(SystemColor::secondary)};
}

std::vector<OnboardingControlCell> controlsCells(OnboardingControlSource source,
                                                 const std::set<RemoteButton>& tried) {
  std::vector<OnboardingControlCell> cells;
  for (const RemoteButton button : controlsButtons(source).value_or(std::vector<RemoteButton>{})) {
    const bool done = tried.contains(button);
    cells.push_back({.button = button,
                     .tried = done,
                     .mark = progressMark(done),
                     .nameWeight = done ? FontWeight::semibold : FontWeight::regular,
                     .background = done ? ColorSpec::system(SystemColor::green, 0.1)
                                        : ColorSpec::system(SystemColor::primary, 0.035)});
  }
  return cells;
}

std::array<OnboardingControlSlot, kControlsButtonsToTry> controlsSlots(std::size_t triedCount) {
  std::array<OnboardingControlSlot, kControlsButtonsToTry> slots;
  for (std::size_t position = 0; position < slots.size(); ++position) {
    const bool filled = position < triedCount;
    slots[position] = {static_cast<int>(position) + 1, filled, progressMark(filled)};
  }
  return slots;
}

OnboardingControlsProgress controlsProgress(std::size_t triedCount) {
  OnboardingControlsProgress progress;
  for (std::size_t position = 0; position < progress.dots.size(); ++position) {
    progress.dots[position] = progressMark(position < triedCount);
  }
  progress.statusKey = triedCount >= kControlsButtonsToTry ? "onboarding.controls.ready"
                                                           : "onboarding.controls.waiting";
  return progress;
}

// ---- The secure-input warning and the Chromecast remote's deferral ----

std::string_view chromecastDeferralTitleKey(OnboardingStep destination) {
  return destination == OnboardingStep::audio ? "onboarding.chromecast.configure_voice_first"
                                              : "onboarding.chromecast.check_buttons_later";
}

}  // namespace kestrune
