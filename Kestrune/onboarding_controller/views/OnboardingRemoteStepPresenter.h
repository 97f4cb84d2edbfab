#pragma once

// What the remote step's pages and the controls page show, decided without Qt: the physical
// remote's pairing guide, its connection and button cards and which of its optional parts
// stand; the web remote's session card, button card and retry; the controls page's detail, the
// buttons each physical remote offers as cells, the numbered slots of the other sources and the
// progress row; the secure-input warning's texts and the Chromecast remote's deferral button.
// Green marks what is done, orange the voice-button mistake and secure keyboard entry. Pure
// functions over plain inputs; any thread.

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "LumaroMacRemoteCore/WebRemoteSessionState.h"
#include "ViewKit/Color.h"
#include "ViewKit/Font.h"

namespace kestrune {

struct FirstUseRemoteInputDiagnostic;

// A status card's contents: the icon, the keys of its title and detail, whether it is complete
// and the colour it takes while it is not (none: the accent).
struct OnboardingCheckCard {
  std::string_view icon;
  std::string_view titleKey;
  std::string_view detailKey;
  bool complete = false;
  std::optional<lumaro::viewkit::ColorSpec> pendingColor;
  friend bool operator==(const OnboardingCheckCard&, const OnboardingCheckCard&) = default;
};

// ---- The physical-remote page ----

inline constexpr std::string_view kPhysicalRemoteTitleKey = "onboarding.remote.title";
inline constexpr std::string_view kPhysicalRemoteDetailKey = "onboarding.remote.detail";
inline constexpr std::string_view kBluetoothSettingsIdentifier = "bluetooth.settings.open";
inline constexpr std::string_view kOpenBluetoothKey = "onboarding.remote.open_bluetooth";
inline constexpr std::string_view kBluetoothSettingsAddress =
    "x-apple.systempreferences:com.apple.BluetoothSettings";

// How to pair a remote with the computer: a title and numbered steps, as keys.
struct OnboardingPairingGuide {
  std::string_view titleKey;
  std::vector<std::string_view> stepKeys;
  friend bool operator==(const OnboardingPairingGuide&, const OnboardingPairingGuide&) = default;
};
// The Siri Remote's and the Chromecast remote's own guides; every other source the Xiaomi
// remote's.
OnboardingPairingGuide physicalRemotePairingGuide(OnboardingControlSource source);
// The badge of the step at `position` (from 1): "<position>.circle.fill".
std::string pairingStepSymbol(std::size_t position);

// The last thing the remote sent was a press of its voice button, and no other button has been
// seen.
bool isVoiceButtonMistake(const FirstUseRemoteInputDiagnostic& diagnostic);
// Buttons seen without a connection read as a connection of the remote's buttons.
OnboardingCheckCard physicalRemoteConnectionCard(bool connected, bool buttonsObserved);
// The mistake decides the icon and the texts; the buttons seen alone decide completion.
OnboardingCheckCard physicalRemoteButtonCard(bool buttonsObserved, bool voiceButtonMistake);

// Which parts of the page below the two cards stand.
struct OnboardingPhysicalRemoteParts {
  // While the remote is not connected.
  bool bluetoothSettingsButton = false;
  // For the Chromecast remote, connected or not.
  bool hciControls = false;
  friend bool operator==(const OnboardingPhysicalRemoteParts&,
                         const OnboardingPhysicalRemoteParts&) = default;
};
OnboardingPhysicalRemoteParts physicalRemoteParts(OnboardingControlSource source, bool connected);

// ---- The web-remote page ----

inline constexpr std::string_view kWebRemoteTitleKey = "onboarding.web_remote.title";
inline constexpr std::string_view kWebRemoteDetailKey = "onboarding.web_remote.detail";
inline constexpr std::string_view kWebRemoteButtonDetailKey = "onboarding.web_remote.button_detail";
inline constexpr std::string_view kWebRetryIdentifier = "web.retry";
inline constexpr std::string_view kWebRetryKey = "onboarding.web_remote.retry";

// The session card's title by the session's state.
std::string_view webRemoteConnectionTitle(
    const lumaro_mac_remote_core::WebRemoteSessionState& state);
// The session card: complete once connected; its detail is the same help whatever the state.
OnboardingCheckCard webRemoteSessionCard(
    const lumaro_mac_remote_core::WebRemoteSessionState& state);
// The retry stands while the session has failed, is off or cannot run.
bool showsWebRemoteRetry(const lumaro_mac_remote_core::WebRemoteSessionState& state);
// A button card with `waitingDetailKey` as its detail until a button is seen.
OnboardingCheckCard controllerButtonStatusCard(bool buttonsObserved,
                                               std::string_view waitingDetailKey);

// ---- The controls page ----

inline constexpr std::string_view kControlsTitleKey = "onboarding.controls.title";
inline constexpr std::size_t kControlsButtonsToTry = 3;

std::string_view controlsDetailKey(OnboardingControlSource source);
// The buttons a physical remote offers, in the page's order; none for the other sources, which
// show numbered slots instead.
std::optional<std::vector<RemoteButton>> controlsButtons(OnboardingControlSource source);

// A mark that turns into a green check when done, else an empty circle in the secondary style.
struct OnboardingProgressMark {
  std::string_view symbol;
  lumaro::viewkit::ColorSpec color;
  friend bool operator==(const OnboardingProgressMark&, const OnboardingProgressMark&) = default;
};
OnboardingProgressMark progressMark(bool done);

// One button's cell of the grid.
struct OnboardingControlCell {
  RemoteButton button = RemoteButton::power;
  bool tried = false;
  OnboardingProgressMark mark;
  // The name semibold once tried, regular before.
  lumaro::viewkit::FontWeight nameWeight = lumaro::viewkit::FontWeight::regular;
  // Green at 0.1 once tried, the primary colour at 0.035 before.
  lumaro::viewkit::ColorSpec background;
  friend bool operator==(const OnboardingControlCell&, const OnboardingControlCell&) = default;
};
// The cells of the source's buttons, in its order; empty for a source without a list. A tried
// button outside the list has no cell.
std::vector<OnboardingControlCell> controlsCells(OnboardingControlSource source,
                                                 const std::set<RemoteButton>& tried);

// The slots fill from the left by the number of buttons tried, whichever they were.
inline constexpr std::string_view kControlsSlotFormatKey = "onboarding.controls.mobile_slot";
struct OnboardingControlSlot {
  // From 1; the slot format's one argument as text.
  int number = 0;
  bool filled = false;
  OnboardingProgressMark mark;
  friend bool operator==(const OnboardingControlSlot&, const OnboardingControlSlot&) = default;
};
std::array<OnboardingControlSlot, kControlsButtonsToTry> controlsSlots(std::size_t triedCount);

// The three dots and the line beside them.
struct OnboardingControlsProgress {
  std::array<OnboardingProgressMark, kControlsButtonsToTry> dots;
  std::string_view statusKey;
  friend bool operator==(const OnboardingControlsProgress&,
                         const OnboardingControlsProgress&) = default;
};
OnboardingControlsProgress controlsProgress(std::size_t triedCount);

// ---- The secure-input warning and the Chromecast remote's deferral ----

inline constexpr std::string_view kSecureInputSymbol = "lock.trianglebadge.exclamationmark.fill";
inline constexpr std::string_view kSecureInputTitleKey = "onboarding.secure_input.title";
inline constexpr std::string_view kSecureInputDetailKey = "onboarding.secure_input.detail";
inline constexpr std::string_view kSecureInputRecheckIdentifier = "secure-input.recheck";
inline constexpr std::string_view kSecureInputRecheckKey = "onboarding.secure_input.recheck";
inline constexpr std::string_view kSecureInputHelpKey = "onboarding.secure_input.help";

inline constexpr std::string_view kChromecastDeferIdentifier = "chromecast.defer-button-check";
inline constexpr std::string_view kChromecastDeferHelpKey =
    "onboarding.chromecast.check_buttons_later_help";
// To the audio step: configure the voice first; to the end: check the buttons later.
std::string_view chromecastDeferralTitleKey(OnboardingStep destination);

}  // namespace kestrune
