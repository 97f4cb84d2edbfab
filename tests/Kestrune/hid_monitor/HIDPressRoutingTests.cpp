// Where a press goes, as tables of what the monitor read and the route chosen: every way a press
// can go has its rows, and the start of a press (the passthrough of the remote's own arrow keys
// and the native key-down swallowed before the coordinator is asked) has a table of its own. The
// monitor's timelines and golden files show the routes carried out.

#include "Kestrune/hid_monitor/HIDPressRouting.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <variant>
#include <vector>

#include "Platform/bundle/BundleInformation.h"

namespace kestrune {
namespace {

using A = ButtonAction;
using B = RemoteButton;
using Coordinator = HIDPressCoordinatorAnswer;
namespace route = hid_press_route;

constexpr const char* kRoutingOtherApplication = "com.example.editor";
const AppSwitcherSelection kChosenMail{501, "com.example.mail"};

// A press of `button`, its single click bound to `single` in the once mode and nothing else
// bound, with a profile, in another application, let through by the coordinator.
HIDPressFacts pressOf(B button, A single) {
  HIDPressFacts facts;
  facts.opening = {.button = button,
                   .binding = {.single = single},
                   .frontmost = kRoutingOtherApplication,
                   .profileKnown = true,
                   .modeImplicit = true,
                   .swallowsNativeKey = true};
  facts.routing.binding = facts.opening.binding;
  facts.routing.snapshot.mode = RemoteButtonHoldMode::once;
  facts.routing.snapshot.single.action = single;
  return facts;
}

template <class Change>
HIDPressFacts with(HIDPressFacts facts, Change change) {
  change(facts);
  return facts;
}

// The remote's own left arrow key, bound to the left arrow and wanted by nothing else.
HIDPressFacts ownLeftArrow() {
  return pressOf(B::left, A::arrowLeft);
}

// A press with the coordinator's answer.
HIDPressFacts answered(HIDPressFacts facts, Coordinator answer) {
  facts.coordinator = answer;
  return facts;
}

// A press that took the layer left over Mail, with this application in front.
HIDPressFacts overLayer(HIDPressFacts facts, std::optional<std::int32_t> frontmostProcess,
                        std::optional<std::string> frontmostBundle) {
  facts.routing.layerClose = HIDPressLayerClose{.pending = kChosenMail,
                                                .frontmostProcess = frontmostProcess,
                                                .frontmostBundle = std::move(frontmostBundle)};
  return facts;
}

HIDPressFacts inOpenSwitcher(HIDPressFacts facts) {
  facts.routing.switcherActive = true;
  return facts;
}

// A once-mode press whose button the latch holds.
HIDPressFacts latched(HIDPressFacts facts) {
  facts.routing.latched = true;
  return facts;
}

struct RouteRow {
  const char* name;
  HIDPressFacts facts;
  HIDPressRoute expected;
};

std::vector<RouteRow> routeRows() {
  using route::Latch;
  const route::ToInteraction entersLatch{.latch = Latch::entered};
  const route::ToInteraction exemptFromLatch{.latch = Latch::exempted};
  const route::ToInteraction latchUntouched{.latch = Latch::untouched};
  return {
      // The coordinator keeps the press; the own arrow key's down is swallowed after all.
      {"unclaimed own arrow key", answered(ownLeftArrow(), Coordinator::unclaimed),
       route::Unclaimed{.armsNativeDown = true}},
      {"unclaimed own arrow key of a seized remote",
       with(answered(ownLeftArrow(), Coordinator::unclaimed),
            [](HIDPressFacts& f) { f.deviceSeized = true; }),
       route::Unclaimed{.armsNativeDown = false}},
      {"unclaimed OK", answered(pressOf(B::ok, A::commandCopy), Coordinator::unclaimed),
       route::Unclaimed{.armsNativeDown = false}},
      {"runtime binding takes the own arrow key",
       answered(ownLeftArrow(), Coordinator::takenByRuntime),
       route::TakenByRuntime{.armsNativeDown = true}},
      {"runtime binding takes OK",
       answered(pressOf(B::ok, A::commandCopy), Coordinator::takenByRuntime),
       route::TakenByRuntime{.armsNativeDown = false}},
      // A layer left over the chosen application.
      {"Back over the layer", overLayer(pressOf(B::back, A::commandCopy), 400, "com.example.x"),
       route::EscapesLayer{kChosenMail}},
      {"Back over the layer, front unknown",
       overLayer(pressOf(B::back, A::commandCopy), std::nullopt, std::nullopt),
       route::EscapesLayer{kChosenMail}},
      {"Back with the chosen process in front",
       overLayer(pressOf(B::back, A::commandCopy), 501, "com.example.x"), entersLatch},
      {"Back with the chosen bundle in front",
       overLayer(pressOf(B::back, A::commandCopy), 400, "com.example.mail"), entersLatch},
      {"Down over the layer", overLayer(pressOf(B::down, A::commandCopy), 400, "com.example.mail"),
       route::ReentersPicker{}},
      {"Up over the layer", overLayer(pressOf(B::up, A::arrowUp), std::nullopt, std::nullopt),
       route::ReentersPicker{}},
      {"Down with the chosen process in front",
       overLayer(pressOf(B::down, A::commandCopy), 501, std::nullopt), entersLatch},
      // The open switcher.
      {"switcher open: Left", inOpenSwitcher(ownLeftArrow()), route::ControlsSwitcher{}},
      {"switcher open: Back", inOpenSwitcher(pressOf(B::back, A::commandCopy)),
       route::ControlsSwitcher{}},
      {"switcher open: OK bound to the switcher", inOpenSwitcher(pressOf(B::ok, A::appSwitcher)),
       route::ControlsSwitcher{}},
      {"switcher open: another button", inOpenSwitcher(pressOf(B::volumeUp, A::commandCopy)),
       route::SwallowedBySwitcher{}},
      {"switcher open: an unbound button", inOpenSwitcher(pressOf(B::home, A::disabled)),
       route::SwallowedBySwitcher{}},
      {"switcher open: its button", inOpenSwitcher(pressOf(B::menu, A::appSwitcher)),
       route::AdvancesSwitcher{}},
      {"switcher open: its button with a double click",
       with(inOpenSwitcher(pressOf(B::menu, A::appSwitcher)),
            [](HIDPressFacts& f) { f.routing.binding.hasDouble = true; }),
       route::SwallowedBySwitcher{}},
      {"switcher open: its button with a long press",
       with(inOpenSwitcher(pressOf(B::menu, A::appSwitcher)),
            [](HIDPressFacts& f) { f.routing.binding.hasLong = true; }),
       route::SwallowedBySwitcher{}},
      // The remote's own arrow keys.
      {"own left arrow key", ownLeftArrow(), route::PassesThrough{A::arrowLeft}},
      {"own right arrow key", pressOf(B::right, A::arrowRight),
       route::PassesThrough{A::arrowRight}},
      {"own arrow key logs the binding read after the coordinator",
       with(ownLeftArrow(), [](HIDPressFacts& f) { f.routing.binding.single = A::commandCopy; }),
       route::PassesThrough{A::commandCopy}},
      // The press latch.
      {"once press", pressOf(B::ok, A::commandCopy), entersLatch},
      {"once press held by the latch", latched(pressOf(B::ok, A::commandCopy)),
       route::RejectedByLatch{A::commandCopy}},
      {"single-click override",
       with(latched(pressOf(B::ok, A::commandCopy)),
            [](HIDPressFacts& f) { f.routing.binding.singleOverridePresent = true; }),
       route::ToInteraction{.latch = Latch::exempted, .singleClickOverride = true}},
      {"double-click or long-press override",
       with(latched(pressOf(B::ok, A::commandCopy)),
            [](HIDPressFacts& f) { f.routing.overrideAnswersDoubleOrLong = true; }),
       exemptFromLatch},
      {"rapid press allowed",
       with(latched(pressOf(B::ok, A::commandCopy)),
            [](HIDPressFacts& f) { f.routing.rapidPressAllowed = true; }),
       exemptFromLatch},
      {"custom shortcut on Delete",
       with(latched(pressOf(B::ok, A::customShortcut)),
            [](HIDPressFacts& f) {
              f.routing.snapshot.single.shortcut =
                  CustomKeyboardShortcut{.keyCode = 51, .keyLabel = "delete"};
            }),
       exemptFromLatch},
      {"custom shortcut on a letter",
       with(latched(pressOf(B::ok, A::customShortcut)),
            [](HIDPressFacts& f) {
              f.routing.snapshot.single.shortcut =
                  CustomKeyboardShortcut{.keyCode = 8, .keyLabel = "c"};
            }),
       route::RejectedByLatch{A::customShortcut}},
      {"repeating single", latched(pressOf(B::up, A::arrowUp)), latchUntouched},
      {"arrow inside this application",
       with(latched(pressOf(B::up, A::arrowUp)),
            [](HIDPressFacts& f) {
              f.opening.frontmost = lumaro::platform::kDefaultBundleIdentifier;
            }),
       exemptFromLatch},
      {"double click bound",
       with(latched(pressOf(B::ok, A::commandCopy)),
            [](HIDPressFacts& f) { f.routing.snapshot.doubleClick.action = A::commandPaste; }),
       latchUntouched},
      {"long press bound by a button profile",
       with(latched(pressOf(B::ok, A::commandCopy)),
            [](HIDPressFacts& f) { f.routing.snapshot.opaqueLong = true; }),
       latchUntouched},
      {"repeat mode",
       with(latched(pressOf(B::ok, A::commandCopy)),
            [](HIDPressFacts& f) { f.routing.snapshot.mode = RemoteButtonHoldMode::repeatSingle; }),
       latchUntouched},
      {"unreadable mode",
       with(latched(pressOf(B::ok, A::commandCopy)),
            [](HIDPressFacts& f) { f.routing.snapshot.mode = std::nullopt; }),
       latchUntouched},
  };
}

std::string routeText(const HIDPressRoute& route) {
  return std::visit(
      [](const auto& chosen) {
        using Chosen = std::decay_t<decltype(chosen)>;
        if constexpr (std::is_same_v<Chosen, route::ToInteraction>) {
          return "ToInteraction latch=" + std::to_string(static_cast<int>(chosen.latch)) +
                 " override=" + std::to_string(chosen.singleClickOverride);
        } else {
          return "alternative " + std::to_string(HIDPressRoute(chosen).index());
        }
      },
      route);
}

TEST(HIDPressRoutingTest, EachPressGoesWhereItsRowSaysAndEveryRouteHasARow) {
  std::array<bool, std::variant_size_v<HIDPressRoute>> routed{};
  for (const RouteRow& row : routeRows()) {
    SCOPED_TRACE(row.name);
    const HIDPressRoute chosen = routeHIDPress(row.facts);
    EXPECT_EQ(chosen, row.expected)
        << routeText(chosen) << " instead of " << routeText(row.expected);
    routed[chosen.index()] = true;
  }
  for (std::size_t index = 0; index < routed.size(); ++index) {
    EXPECT_TRUE(routed[index]) << "no row routes a press to alternative " << index;
  }
}

// Only a press the coordinator let through reads the rest: the same press kept by the coordinator
// goes nowhere else, whatever was read for it.
TEST(HIDPressRoutingTest, APressTheCoordinatorKeepsGoesNoFurther) {
  for (const RouteRow& row : routeRows()) {
    SCOPED_TRACE(row.name);
    const HIDPressRoute kept = routeHIDPress(answered(row.facts, Coordinator::unclaimed));
    ASSERT_TRUE(std::holds_alternative<route::Unclaimed>(kept));
    const HIDPressRoute taken = routeHIDPress(answered(row.facts, Coordinator::takenByRuntime));
    ASSERT_TRUE(std::holds_alternative<route::TakenByRuntime>(taken));
    EXPECT_EQ(std::get<route::Unclaimed>(kept).armsNativeDown,
              std::get<route::TakenByRuntime>(taken).armsNativeDown);
  }
}

struct StartRow {
  const char* name;
  HIDPressFacts facts;
  HIDPressStart expected;
};

TEST(HIDPressRoutingTest, OnlyAnOwnArrowKeyNothingElseWantsReachesTheSystem) {
  const HIDPressStart passes{.nativePassthrough = true, .armsNativeDown = false};
  const HIDPressStart swallowed{.nativePassthrough = false, .armsNativeDown = true};
  const HIDPressStart leftAlone{.nativePassthrough = false, .armsNativeDown = false};
  const auto blocked = [](void (*change)(HIDPressOpening&)) {
    HIDPressFacts facts = ownLeftArrow();
    change(facts.opening);
    return facts;
  };
  const StartRow rows[] = {
      {"own left arrow key", ownLeftArrow(), passes},
      {"own right arrow key", pressOf(B::right, A::arrowRight), passes},
      {"left bound to the right arrow", pressOf(B::left, A::arrowRight), swallowed},
      {"left bound to another action", pressOf(B::left, A::commandCopy), swallowed},
      {"up bound to the up arrow", pressOf(B::up, A::arrowUp), swallowed},
      {"no profile", blocked([](HIDPressOpening& o) { o.profileKnown = false; }), swallowed},
      {"mode chosen", blocked([](HIDPressOpening& o) { o.modeImplicit = false; }), swallowed},
      {"mode overridden", blocked([](HIDPressOpening& o) { o.modeOverridden = true; }), swallowed},
      {"single-click override",
       blocked([](HIDPressOpening& o) { o.binding.singleOverridePresent = true; }), swallowed},
      {"claimed by the coordinator",
       blocked([](HIDPressOpening& o) { o.claimedByCoordinator = true; }), swallowed},
      {"device seized", blocked([](HIDPressOpening& o) { o.deviceSeized = true; }), swallowed},
      {"double click bound", blocked([](HIDPressOpening& o) { o.binding.hasDouble = true; }),
       swallowed},
      {"long press bound", blocked([](HIDPressOpening& o) { o.binding.hasLong = true; }),
       swallowed},
      {"switcher open", blocked([](HIDPressOpening& o) { o.switcherActive = true; }), swallowed},
      {"this application in front", blocked([](HIDPressOpening& o) {
         o.frontmost = lumaro::platform::kDefaultBundleIdentifier;
       }),
       swallowed},
      {"native keys neutralised", blocked([](HIDPressOpening& o) {
         o.nativeKeysNeutralized = true;
         o.swallowsNativeKey = false;
       }),
       leftAlone},
      // The volume keys and TV are armed on the report path.
      {"volume up", pressOf(B::volumeUp, A::commandCopy), leftAlone},
      {"TV bound to the switcher", pressOf(B::tv, A::appSwitcher), leftAlone},
      // The switcher's button is swallowed even where native keys are let be.
      {"switcher button with neutralised keys",
       with(pressOf(B::menu, A::appSwitcher),
            [](HIDPressFacts& f) { f.opening.swallowsNativeKey = false; }),
       swallowed},
      {"another button with neutralised keys",
       with(pressOf(B::menu, A::commandCopy),
            [](HIDPressFacts& f) { f.opening.swallowsNativeKey = false; }),
       leftAlone},
  };
  for (const StartRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(startHIDPress(row.facts.opening), row.expected);
  }
}

TEST(HIDPressRoutingTest, BackUpAndDownTakeAPendingLayerOnlyWhileTheSwitcherIsClosed) {
  for (const B button : lumaro::allCases<B>()) {
    SCOPED_TRACE(std::string(lumaro::toRaw(button)));
    const bool layerButton = button == B::back || button == B::up || button == B::down;
    EXPECT_EQ(takesPendingLayerClose(button, false), layerButton);
    EXPECT_FALSE(takesPendingLayerClose(button, true));
  }
}

}  // namespace
}  // namespace kestrune
