#pragma once

// Where one press of a remote button goes, decided apart from going there. The HID remote monitor
// reads what the decision needs (the button's bindings, its own state, the coordinator's answers),
// these functions choose, and the monitor carries the choice out. Pure; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "Kestrune/keyboard_output/AppSwitcherRecords.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSnapshot.h"

namespace kestrune {

// How a press's bindings look to the state machine for one profile.
struct HIDPressBinding {
  // The double click or the long press is bound, by the settings or by a button profile.
  bool hasDouble = false;
  bool hasLong = false;
  ButtonAction single = ButtonAction::disabled;
  // A button profile answers for the single click.
  bool singleOverridePresent = false;

  friend bool operator==(const HIDPressBinding&, const HIDPressBinding&) = default;
};

// What the monitor reads as a press arrives, before the coordinator is asked about it.
struct HIDPressOpening {
  RemoteButton button = RemoteButton::ok;
  HIDPressBinding binding{};
  std::optional<std::string> frontmost{};
  bool profileKnown = false;
  // Read only with a profile: the button's interaction mode is implicit (none stored, or one the
  // repeat migration stored), an override sets a mode, the coordinator owns the button.
  bool modeImplicit = false;
  bool modeOverridden = false;
  bool claimedByCoordinator = false;
  bool nativeKeysNeutralized = false;
  bool deviceSeized = false;
  bool switcherActive = false;
  // The monitor swallows this button's native key events.
  bool swallowsNativeKey = false;
};

// What a press does before the coordinator is asked.
struct HIDPressStart {
  // The remote's own left or right arrow key may reach the system untouched: nothing else wants
  // the button.
  bool nativePassthrough = false;
  // The native key-down is swallowed now; the volume keys and TV are armed on the report path.
  bool armsNativeDown = false;

  friend bool operator==(const HIDPressStart&, const HIDPressStart&) = default;
};

HIDPressStart startHIDPress(const HIDPressOpening& opening);

// What the coordinator made of the press.
enum class HIDPressCoordinatorAnswer {
  // No profile owns the press, or its action must not run.
  unclaimed,
  // A runtime binding consumed it.
  takenByRuntime,
  letThrough,
};

// The window layer left open over the application chosen in the switcher, which a press took,
// with the frontmost application then.
struct HIDPressLayerClose {
  AppSwitcherSelection pending{};
  std::optional<std::int32_t> frontmostProcess{};
  std::optional<std::string> frontmostBundle{};
};

// What the monitor reads once the coordinator has let a press through, which may have adopted a
// profile or changed the bindings.
struct HIDPressRouting {
  HIDPressBinding binding{};
  bool switcherActive = false;
  // Taken by Back, Up and Down while the switcher is closed (takesPendingLayerClose).
  std::optional<HIDPressLayerClose> layerClose{};
  // What the interaction controller would work from.
  RemoteButtonInteractionSnapshot snapshot{};
  // A button profile answers for the double click or the long press.
  bool overrideAnswersDoubleOrLong = false;
  bool rapidPressAllowed = false;
  // The press latch holds the button: pressed, and not yet stably released.
  bool latched = false;
};

struct HIDPressFacts {
  HIDPressOpening opening{};
  HIDPressCoordinatorAnswer coordinator = HIDPressCoordinatorAnswer::letThrough;
  // Read after the coordinator answered.
  bool deviceSeized = false;
  // Read only when the coordinator let the press through; ignored otherwise.
  HIDPressRouting routing{};
};

namespace hid_press_route {

// The coordinator kept the press. A passthrough key goes no further, so its down is swallowed.
struct Unclaimed {
  bool armsNativeDown = false;
  friend bool operator==(const Unclaimed&, const Unclaimed&) = default;
};
struct TakenByRuntime {
  bool armsNativeDown = false;
  friend bool operator==(const TakenByRuntime&, const TakenByRuntime&) = default;
};
// Back closes the window layer left open over the application chosen in the switcher.
struct EscapesLayer {
  AppSwitcherSelection pending{};
  friend bool operator==(const EscapesLayer&, const EscapesLayer&) = default;
};
// Up or Down reopens the switcher over that layer and re-enters its window picker. When the
// switcher cannot be reopened, the press is routed again as if no layer were left.
struct ReentersPicker {
  friend bool operator==(const ReentersPicker&, const ReentersPicker&) = default;
};
// One of the open switcher's own buttons: it navigates, picks a window, confirms or closes.
struct ControlsSwitcher {
  friend bool operator==(const ControlsSwitcher&, const ControlsSwitcher&) = default;
};
// Any other button while the switcher is open, unless it is the switcher's button with nothing
// but its single click bound.
struct SwallowedBySwitcher {
  friend bool operator==(const SwallowedBySwitcher&, const SwallowedBySwitcher&) = default;
};
// The switcher's button with nothing but its single click bound moves the open switcher on.
struct AdvancesSwitcher {
  friend bool operator==(const AdvancesSwitcher&, const AdvancesSwitcher&) = default;
};
// The remote's own arrow key reaches the system.
struct PassesThrough {
  ButtonAction single = ButtonAction::disabled;
  friend bool operator==(const PassesThrough&, const PassesThrough&) = default;
};
// The press latch holds the button until it has been released for a while.
struct RejectedByLatch {
  ButtonAction single = ButtonAction::disabled;
  friend bool operator==(const RejectedByLatch&, const RejectedByLatch&) = default;
};
// What a press that reaches the interaction controller does to the press latch first.
enum class Latch {
  // The latch does not apply, or the single click repeats.
  untouched,
  // Exempt from it: the button leaves the latch.
  exempted,
  // The button enters the latch.
  entered,
};
// The interaction controller recognises the gesture.
struct ToInteraction {
  Latch latch = Latch::untouched;
  // Logged first: a button profile answers for the single click.
  bool singleClickOverride = false;
  friend bool operator==(const ToInteraction&, const ToInteraction&) = default;
};

}  // namespace hid_press_route

using HIDPressRoute =
    std::variant<hid_press_route::Unclaimed, hid_press_route::TakenByRuntime,
                 hid_press_route::EscapesLayer, hid_press_route::ReentersPicker,
                 hid_press_route::ControlsSwitcher, hid_press_route::SwallowedBySwitcher,
                 hid_press_route::AdvancesSwitcher, hid_press_route::PassesThrough,
                 hid_press_route::RejectedByLatch, hid_press_route::ToInteraction>;

HIDPressRoute routeHIDPress(const HIDPressFacts& facts);

// A press of Back, Up or Down that the coordinator let through while the switcher is closed takes
// the window layer left pending after a confirmed choice: the layer is offered to that one press.
bool takesPendingLayerClose(RemoteButton button, bool switcherActive);

// Up, Down, Left, Right, OK and Back: the buttons that drive an open switcher.
bool isSwitcherControlButton(RemoteButton button);

// Whether a hold may repeat the action with this frontmost application: a repeatable action
// repeats, except an arrow inside this application.
bool heldActionRepeats(ButtonAction action, const std::optional<std::string>& frontmost);

}  // namespace kestrune
