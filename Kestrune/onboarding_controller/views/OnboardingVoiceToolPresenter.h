#pragma once

// What the voice-tool page and the input-method guide show, decided without Qt: the page's
// notices, the tool cards offered with their marks and sizes, the install row and the gesture
// chooser; the guide's tiles and which step's detail is shown; the Fn-key panel; and the
// input-source status row of the two input methods. Colours carry state as on every page: the
// accent for a choice or a step in hand, green for what is done or ready, orange for what is
// missing. Pure functions over plain inputs; any thread.

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/onboarding/OnboardingInputSourceSwitcher.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/onboarding/OnboardingVoiceTools.h"
#include "ViewKit/Color.h"

namespace kestrune {

// ---- The page ----

inline constexpr std::string_view kVoiceToolTitleKey = "onboarding.voice_tool.title";
inline constexpr std::string_view kVoiceToolDetailKey = "onboarding.voice_tool.detail";
inline constexpr std::string_view kVoiceToolNotInstalledKey =
    "onboarding.voice_tool.status.not_installed";
// The row offering Doubao's download page while Doubao is not installed.
inline constexpr std::string_view kDoubaoInstallDetailKey =
    "onboarding.voice_tool.doubao.install_detail";
inline constexpr std::string_view kDoubaoInstallKey = "onboarding.voice_tool.doubao.install";
inline constexpr std::string_view kDoubaoInstallIdentifier = "voice-tool.doubao.install";
// Melra's card carries a link to its website under the card's button.
inline constexpr std::string_view kMelraWebsiteKey = "onboarding.voice_tool.melra.website";
inline constexpr std::string_view kMelraWebsiteIdentifier = "voice-tool.melra.website";
inline constexpr std::string_view kGestureTitleKey = "onboarding.gesture.title";

// A notice over the whole width: the symbol in the colour beside a secondary text, on the
// colour at 0.07 outlined by the colour at `borderOpacity`.
struct OnboardingVoiceToolNotice {
  std::string_view symbol;
  std::string_view textKey;
  lumaro::viewkit::ColorSpec color;
  double borderOpacity = 0;
  friend bool operator==(const OnboardingVoiceToolNotice&,
                         const OnboardingVoiceToolNotice&) = default;
};

// One tool's card: a button choosing the tool (Melra's with its website link under it).
struct OnboardingVoiceToolCard {
  OnboardingVoiceTool tool = OnboardingVoiceTool::unselected;
  // "voice-tool.<raw value>".
  std::string identifier;
  std::string_view symbol;
  std::string titleKey;
  std::string detailKey;
  // The orange "not installed" label under the detail.
  bool notInstalled = false;
  bool selected = false;
  // The selection mark: a filled check in the accent, or an empty circle in the secondary style.
  std::string_view markSymbol;
  lumaro::viewkit::ColorSpec markColor;
  // The card's rounded rectangle: the accent at 0.09 outlined at 0.65 when selected, the
  // primary colour at 0.035 outlined at 0.08 when not.
  lumaro::viewkit::ColorSpec background;
  lumaro::viewkit::ColorSpec border;
  // Melra's card is a little shorter in its button and taller as a whole, for its link.
  double buttonMinimumHeight = 0;
  double cardMinimumHeight = 0;
  double spacing = 0;
  bool websiteLink = false;
  friend bool operator==(const OnboardingVoiceToolCard&, const OnboardingVoiceToolCard&) = default;
};

// The symbol and the card identifier of a tool.
std::string_view voiceToolSymbol(OnboardingVoiceTool tool);
std::string voiceToolCardIdentifier(OnboardingVoiceTool tool);

// The page's parts below its title and explanation, in order.
struct OnboardingVoiceToolPageLayout {
  // While none of the four recognised tools is installed.
  std::optional<OnboardingVoiceToolNotice> noneDetectedWarning;
  std::vector<OnboardingVoiceToolCard> cards;
  // While Doubao is known not to be installed.
  bool doubaoInstallRow = false;
  // While the stored tool is another one, set up by hand.
  std::optional<OnboardingVoiceToolNotice> otherSetupHint;
  // While the stored control source drives both gestures itself.
  bool gestureChooser = false;
  friend bool operator==(const OnboardingVoiceToolPageLayout&,
                         const OnboardingVoiceToolPageLayout&) = default;
};

// `noneDetected`: the four recognised tools are all known not to be installed.
OnboardingVoiceToolPageLayout voiceToolPageLayout(
    const std::map<OnboardingVoiceTool, OnboardingVoiceToolAvailability>& availability,
    bool noneDetected, OnboardingVoiceTool storedTool, OnboardingControlSource controlSource);

// The chooser's button of a gesture, marked when it is the one shown as chosen.
struct OnboardingGestureButton {
  VoiceGestureMode gesture = VoiceGestureMode::hold;
  // "gesture.<raw value>".
  std::string identifier;
  // "onboarding.gesture.<raw value>".
  std::string titleKey;
  std::string_view symbol;
  friend bool operator==(const OnboardingGestureButton&, const OnboardingGestureButton&) = default;
};
// Hold, then toggle.
std::array<OnboardingGestureButton, 2> gestureButtons(VoiceGestureMode chosen);

// ---- The input-method guide ----

inline constexpr std::string_view kGuideTitleKey = "onboarding.voice_tool.guide.title";
inline constexpr std::string_view kGuideDetailKey = "onboarding.voice_tool.guide.detail";
inline constexpr std::string_view kGuideSelectStepKey = "onboarding.voice_tool.guide.select_step";

// The position whose step is shown: none when nothing is selected or the selection does not fit
// a guide of `stepCount` steps.
std::optional<std::size_t> effectiveGuideSelection(std::optional<int> selected,
                                                   std::size_t stepCount);

// "input-guide.<position>".
std::string guideTileIdentifier(std::size_t position);

// A step's tile: its badge (a check mark once done, else the step's number) and its rectangle.
struct OnboardingGuideTileLook {
  bool showsCheckmark = false;
  // Green once done, else the accent while selected, else the primary colour at 0.08.
  lumaro::viewkit::ColorSpec badgeFill;
  // White on a done or selected badge, else the primary colour.
  lumaro::viewkit::ColorSpec badgeForeground;
  lumaro::viewkit::ColorSpec background;
  lumaro::viewkit::ColorSpec border;
  friend bool operator==(const OnboardingGuideTileLook&, const OnboardingGuideTileLook&) = default;
};
OnboardingGuideTileLook guideTileLook(bool done, bool selected);

// The panel that asks to free the Fn key from the system.
struct OnboardingSystemFunctionKeyPanel {
  std::string_view symbol;
  lumaro::viewkit::ColorSpec symbolColor;
  std::string_view titleKey;
  // The button opening the keyboard settings, while the Fn key is not free.
  bool settingsButton = false;
  friend bool operator==(const OnboardingSystemFunctionKeyPanel&,
                         const OnboardingSystemFunctionKeyPanel&) = default;
};
// The override decides when there is one; otherwise the Fn key is free only when the system is
// known to leave it alone (a key in use and an unknown use both ask to free it).
OnboardingSystemFunctionKeyPanel systemFunctionKeyPanel(std::optional<bool> availableOverride,
                                                        OnboardingSystemFunctionKeyUsage usage);

inline constexpr std::string_view kSystemFunctionKeyDetailKey =
    "onboarding.voice_tool.system_fn.detail";
inline constexpr std::string_view kSystemFunctionKeyOpenSettingsKey =
    "onboarding.voice_tool.system_fn.open_settings";
inline constexpr std::string_view kKeyboardSettingsIdentifier = "keyboard-settings.open";
inline constexpr std::string_view kSystemFunctionKeyScreenshot = "system-fn";

// ---- The input-source status row ----

// The row of an input method: its sentence's key (a format taking the tool's title), its
// symbol, and the one button it offers, if any.
struct OnboardingInputSourceStatusRow {
  std::string_view statusKey;
  std::string_view symbol;
  lumaro::viewkit::ColorSpec symbolColor;
  std::optional<std::string_view> buttonKey;
  friend bool operator==(const OnboardingInputSourceStatusRow&,
                         const OnboardingInputSourceStatusRow&) = default;
};
OnboardingInputSourceStatusRow inputSourceStatusRow(OnboardingInputSourceSwitchResult result);

// Only the two input methods have the row.
bool hasInputSourceStatusRow(OnboardingVoiceTool tool);

inline constexpr std::string_view kInputSourceActivateIdentifier = "input-source.activate";

}  // namespace kestrune
