#pragma once

// What the onboarding window's right-hand pane shows, decided without Qt: its background, the
// content of each step (the voice tool's guide, an illustration, or the chosen remote's photo
// over the status panel) with the stack that holds it, the elements of every illustration (the
// web remote's by its session state), which picture stands for the remote, and the status
// panel's checklist. Pure functions; any thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Kestrune/onboarding/OnboardingPolicies.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "LumaroMacRemoteCore/WebRemoteSessionState.h"
#include "ViewKit/Color.h"
#include "ViewKit/Font.h"

namespace kestrune {

// ---- The background ----

// The pane's gradient, from its top-leading to its bottom-trailing corner.
std::array<lumaro::viewkit::Rgba, 2> rightPaneGradientColors(
    lumaro::viewkit::Appearance appearance);
// The decorative circle: white, nearly invisible in the dark.
double decorativeCircleOpacity(lumaro::viewkit::Appearance appearance);
// The circle is 360 across, its centre 110 right of and 110 above the pane's, blurred by 10.
inline constexpr double kDecorativeCircleDiameter = 360;
inline constexpr double kDecorativeCircleOffset = 110;
inline constexpr double kDecorativeCircleBlur = 10;
// The scrolling content stands 28 below the pane's top and above its bottom.
inline constexpr double kRightPaneVerticalInset = 28;

// ---- The content of each step ----

enum class OnboardingPaneContent {
  // The chosen voice tool's input-method guide.
  inputMethodGuide,
  welcomeIllustration,
  remoteAvailabilityIllustration,
  controlMethodIllustration,
  // The chosen remote's photo over the status panel.
  remotePhoto,
  iPhoneRemoteIllustration,
  // The web remote's state over the status panel.
  webRemoteIllustration,
  completeIllustration,
};

// The content, and the centred stack that holds its elements.
struct OnboardingPaneLayout {
  OnboardingPaneContent content = OnboardingPaneContent::welcomeIllustration;
  double spacing = 0;
  double horizontalInset = 0;
  double verticalInset = 0;
  // None: as wide as the pane allows.
  std::optional<double> maximumWidth;

  friend bool operator==(const OnboardingPaneLayout&, const OnboardingPaneLayout&) = default;
};

// From the stored step, then (on the remote-availability step) the control source, then (on the
// setup steps) the control method.
OnboardingPaneLayout rightPaneLayout(OnboardingStep step, OnboardingVoiceTool voiceTool,
                                     OnboardingControlSource source,
                                     OnboardingControlMethod method);

// ---- The elements of the content, top to bottom ----

struct OnboardingPaneSymbol {
  std::string_view name;
  lumaro::viewkit::FontSpec font;
  lumaro::viewkit::ColorSpec color;
  friend bool operator==(const OnboardingPaneSymbol&, const OnboardingPaneSymbol&) = default;
};

namespace pane {

// The application's own icon, `side` square, with a soft shadow below it.
struct ApplicationIcon {
  double side = 118;
  friend bool operator==(const ApplicationIcon&, const ApplicationIcon&) = default;
};
// Symbols side by side.
struct Symbols {
  std::vector<OnboardingPaneSymbol> symbols;
  double spacing = 0;
  friend bool operator==(const Symbols&, const Symbols&) = default;
};
// A symbol centred on a filled circle.
struct SymbolOnCircle {
  OnboardingPaneSymbol symbol;
  lumaro::viewkit::ColorSpec circle;
  double diameter = 0;
  friend bool operator==(const SymbolOnCircle&, const SymbolOnCircle&) = default;
};
// The text of a key.
struct Caption {
  std::string_view key;
  lumaro::viewkit::FontSpec font;
  lumaro::viewkit::ColorSpec color;
  bool centred = false;
  friend bool operator==(const Caption&, const Caption&) = default;
};
// A name from outside (the web remote's device), shown as plain text.
struct DeviceName {
  std::string name;
  lumaro::viewkit::FontSpec font;
  friend bool operator==(const DeviceName&, const DeviceName&) = default;
};
// The web remote's join-code view.
struct JoinCode {
  friend bool operator==(const JoinCode&, const JoinCode&) = default;
};
// A large indeterminate progress indicator.
struct Progress {
  friend bool operator==(const Progress&, const Progress&) = default;
};
// The chosen remote's photo (see remotePhotoChoice).
struct RemotePhoto {
  friend bool operator==(const RemotePhoto&, const RemotePhoto&) = default;
};
// The status panel of the step, when it has one.
struct StatusPanel {
  friend bool operator==(const StatusPanel&, const StatusPanel&) = default;
};
// The voice tool's guide card.
struct Guide {
  friend bool operator==(const Guide&, const Guide&) = default;
};

}  // namespace pane

using OnboardingPaneElement =
    std::variant<pane::ApplicationIcon, pane::Symbols, pane::SymbolOnCircle, pane::Caption,
                 pane::DeviceName, pane::JoinCode, pane::Progress, pane::RemotePhoto,
                 pane::StatusPanel, pane::Guide>;

// The elements of a content; the web remote's follow its session state (a failed session shows
// what an unavailable one does, and the join-code view shows no address, code or name).
std::vector<OnboardingPaneElement> rightPaneElements(
    OnboardingPaneContent content, const lumaro_mac_remote_core::WebRemoteSessionState& webRemote);

// ---- The remote's photo ----

struct OnboardingRemotePhotoChoice {
  enum class Shape {
    // The shared Chromecast photo, drawn 1.8 times larger in a 190 × 360 frame.
    chromecastPhoto,
    // A photo of the application's resources, fitted within 190 × 480 with a shadow; the
    // placeholder when it cannot be read.
    resourcePhoto,
    // The remote symbol at 180 in the secondary style.
    placeholder,
  };
  Shape shape = Shape::placeholder;
  std::string resourceName;
  friend bool operator==(const OnboardingRemotePhotoChoice&,
                         const OnboardingRemotePhotoChoice&) = default;
};
OnboardingRemotePhotoChoice remotePhotoChoice(const OnboardingRemotePhotoKind& kind);

inline constexpr double kChromecastPhotoScale = 1.8;
inline constexpr double kChromecastPhotoFrameWidth = 190;
inline constexpr double kChromecastPhotoFrameHeight = 360;
inline constexpr double kRemotePhotoMaximumWidth = 190;
inline constexpr double kRemotePhotoMaximumHeight = 480;
inline constexpr std::string_view kRemotePhotoPlaceholderSymbol = "appletvremote.gen4.fill";
inline constexpr double kRemotePhotoPlaceholderSize = 180;

// ---- The status panel ----

// What the checklist reads besides the capabilities.
struct OnboardingSidePanelFacts {
  OnboardingCapabilities capabilities;
  bool supportedAudioDeviceFound = false;
  // The audio step is ready (the controller's onboardingAudioReady).
  bool audioReady = false;
  bool customMappingEnabled = false;
  friend bool operator==(const OnboardingSidePanelFacts&,
                         const OnboardingSidePanelFacts&) = default;
};

struct OnboardingSideCheckLine {
  std::string_view key;
  bool isComplete = false;
  friend bool operator==(const OnboardingSideCheckLine&, const OnboardingSideCheckLine&) = default;
};

struct OnboardingSideStatusPanel {
  std::string_view titleKey;
  std::vector<OnboardingSideCheckLine> lines;
  friend bool operator==(const OnboardingSideStatusPanel&,
                         const OnboardingSideStatusPanel&) = default;
};

// The checklist of the permissions, remote, audio, voice-test and controls steps; none on the
// other steps.
std::optional<OnboardingSideStatusPanel> sideStatusPanel(OnboardingStep step,
                                                         OnboardingControlMethod method,
                                                         OnboardingControlSource source,
                                                         const OnboardingSidePanelFacts& facts);

// The audio line: the output starts when a voice session needs it, or it must be ready now.
std::string_view audioSideCheckKey(OnboardingControlMethod method, OnboardingControlSource source);

}  // namespace kestrune
