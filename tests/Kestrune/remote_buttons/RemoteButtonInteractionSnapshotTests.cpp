#include "Kestrune/remote_buttons/RemoteButtonInteractionSnapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using A = ButtonAction;
using M = RemoteButtonHoldMode;
using Blocker = RemoteButtonHoldBlocker;
using Snapshot = RemoteButtonInteractionSnapshot;

ConfiguredButtonAction configured(ButtonAction action) {
  ConfiguredButtonAction result;
  result.action = action;
  return result;
}

ConfiguredButtonAction shortcut(std::uint16_t keyCode, std::uint64_t flags = 0) {
  return {A::customShortcut, CustomKeyboardShortcut{keyCode, flags, "K"}, std::nullopt,
          std::nullopt};
}

const ConfiguredButtonAction kEmptyShortcut = configured(A::customShortcut);
const ConfiguredButtonAction kCopy = configured(A::commandCopy);  // neither repeats nor holds

// A right-arrow button with valid timing, nothing on double click or long press.
Snapshot arrowButton() {
  Snapshot snapshot;
  snapshot.single = configured(A::arrowRight);
  snapshot.allowsKeyHold = true;
  snapshot.holdableSingle = snapshot.single;
  snapshot.holdableLong = snapshot.longPress;
  return snapshot;
}

Snapshot with(std::function<void(Snapshot&)> change) {
  Snapshot snapshot = arrowButton();
  change(snapshot);
  return snapshot;
}

TEST(ConfiguredButtonAction, AllowsHoldRepeat) {
  struct Case {
    const char* name;
    ConfiguredButtonAction action;
    bool allowed;
  };
  const Case cases[] = {
      {"disabled", configured(A::disabled), false},
      {"application switcher", configured(A::appSwitcher), false},
      {"arrow", configured(A::arrowUp), true},
      {"volume", configured(A::volumeUp), true},
      {"one-shot copy", kCopy, false},
      {"preset application", configured(A::openSafari), false},
      {"custom shortcut without shortcut", kEmptyShortcut, false},
      {"custom shortcut on an arrow", shortcut(126), true},
      {"custom shortcut on Delete", shortcut(51), true},
      {"custom shortcut with Command", shortcut(8, 0x100000), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.action.allowsHoldRepeat(), c.allowed);
  }
}

TEST(RemoteButtonInteractionSnapshot, Blockers) {
  struct Case {
    const char* name;
    Snapshot snapshot;
    M mode;
    std::vector<Blocker> blockers;
  };
  const auto badTiming = [](Snapshot& s) { s.settings.longPressMilliseconds = 275; };
  const Case cases[] = {
      {"once, even with invalid timing", with(badTiming), M::once, {}},
      {"invalid timing", with(badTiming), M::repeatSingle, {Blocker::timingInvalid()}},
      {"hold-down on a button without key holds",
       with([](Snapshot& s) { s.allowsKeyHold = false; }),
       M::singleHold,
       {Blocker::buttonNotHoldable()}},
      {"repeat on a button without key holds",
       with([](Snapshot& s) { s.allowsKeyHold = false; }),
       M::repeatSingle,
       {}},
      {"single hold of an arrow", arrowButton(), M::singleHold, {}},
      {"single hold without a held action",
       with([](Snapshot& s) { s.holdableSingle.reset(); }),
       M::singleHold,
       {Blocker::actionUnset()}},
      {"single hold of an empty shortcut",
       with([](Snapshot& s) { s.holdableSingle = kEmptyShortcut; }),
       M::singleHold,
       {Blocker::actionUnset()}},
      {"single hold of an action without a key",
       with([](Snapshot& s) { s.holdableSingle = kCopy; }),
       M::singleHold,
       {Blocker::actionNotHoldable(kCopy)}},
      {"long hold of a disabled long press", arrowButton(), M::longHold, {Blocker::actionUnset()}},
      {"long hold of an arrow shortcut",
       with([](Snapshot& s) { s.holdableLong = shortcut(123); }),
       M::longHold,
       {}},
      {"repeat long of a repeatable action",
       with([](Snapshot& s) { s.longPress = configured(A::volumeUp); }),
       M::repeatLong,
       {}},
      {"repeat long with a profile binding",
       with([](Snapshot& s) {
         s.longPress = configured(A::volumeUp);
         s.hasOpaqueBinding = true;
         s.opaqueLong = true;
       }),
       M::repeatLong,
       {Blocker::profileOwned()}},
      {"repeat long with a profile-owned long press",
       with([](Snapshot& s) {
         s.longPress = configured(A::volumeUp);
         s.opaqueLong = true;
       }),
       M::repeatLong,
       {Blocker::longPressOwnedByProfile()}},
      {"repeat long of nothing", arrowButton(), M::repeatLong, {Blocker::actionUnset()}},
      {"repeat long of a one-shot action",
       with([](Snapshot& s) { s.longPress = kCopy; }),
       M::repeatLong,
       {Blocker::actionNotRepeatable(kCopy)}},
      {"repeat single of an arrow", arrowButton(), M::repeatSingle, {}},
      {"repeat single with a double click bound",
       with([](Snapshot& s) { s.doubleClick = configured(A::escape); }),
       M::repeatSingle,
       {}},
      {"repeat single with a profile binding",
       with([](Snapshot& s) { s.hasOpaqueBinding = true; }),
       M::repeatSingle,
       {Blocker::profileOwned()}},
      {"repeat single of a one-shot action with a long press",
       with([](Snapshot& s) {
         s.single = kCopy;
         s.longPress = configured(A::escape);
       }),
       M::repeatSingle,
       {Blocker::actionNotRepeatable(kCopy), Blocker::longPressConfigured(configured(A::escape))}},
      {"repeat single with a profile-owned long press",
       with([](Snapshot& s) { s.opaqueLong = true; }),
       M::repeatSingle,
       {Blocker::longPressOwnedByProfile()}},
      {"repeat single with an empty shortcut on the long press",
       with([](Snapshot& s) { s.longPress = kEmptyShortcut; }),
       M::repeatSingle,
       {Blocker::longPressConfigured(kEmptyShortcut)}},
      {"repeat single of nothing",
       with([](Snapshot& s) { s.single = configured(A::disabled); }),
       M::repeatSingle,
       {Blocker::actionUnset()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.snapshot.blockers(c.mode), c.blockers);
  }
}

TEST(RemoteButtonInteractionSnapshot, UnavailableReason) {
  struct Case {
    const char* name;
    std::optional<M> mode;
    std::function<void(Snapshot&)> change;
    std::optional<std::string> reason;
  };
  const auto none = [](Snapshot&) {};
  const Case cases[] = {
      {"once", M::once, none, std::nullopt},
      {"once with invalid timing", M::once,
       [](Snapshot& s) { s.settings.doubleClickMilliseconds = 525; },
       "button_mapping.hold_invalid"},
      {"no mode", std::nullopt, none, "button_mapping.hold_invalid"},
      {"hold-down on a button without key holds", M::longHold,
       [](Snapshot& s) { s.allowsKeyHold = false; }, "button_mapping.hold_button_unavailable"},
      {"repeat long of a repeatable action", M::repeatLong,
       [](Snapshot& s) { s.longPress = configured(A::pageDown); }, std::nullopt},
      // Unlike blockers(), the profile-owned long press is not consulted here.
      {"repeat long with a profile-owned long press", M::repeatLong,
       [](Snapshot& s) {
         s.longPress = configured(A::pageDown);
         s.opaqueLong = true;
       },
       std::nullopt},
      {"repeat long with a profile binding", M::repeatLong,
       [](Snapshot& s) {
         s.longPress = configured(A::pageDown);
         s.hasOpaqueBinding = true;
       },
       "button_mapping.hold_repeat_long_unavailable"},
      {"repeat long of a one-shot action", M::repeatLong, [](Snapshot& s) { s.longPress = kCopy; },
       "button_mapping.hold_repeat_long_unavailable"},
      {"repeat single of an arrow", M::repeatSingle, none, std::nullopt},
      {"repeat single with a long press", M::repeatSingle,
       [](Snapshot& s) { s.longPress = kEmptyShortcut; },
       "button_mapping.hold_repeat_single_unavailable"},
      {"repeat single with a profile-owned long press", M::repeatSingle,
       [](Snapshot& s) { s.opaqueLong = true; }, "button_mapping.hold_repeat_single_unavailable"},
      {"repeat single of a one-shot action", M::repeatSingle, [](Snapshot& s) { s.single = kCopy; },
       "button_mapping.hold_repeat_single_unavailable"},
      {"single hold of an arrow", M::singleHold, none, std::nullopt},
      {"single hold of an action without a key", M::singleHold,
       [](Snapshot& s) { s.holdableSingle = kCopy; },
       "button_mapping.hold_single_hold_unavailable"},
      {"long hold of an arrow", M::longHold,
       [](Snapshot& s) { s.holdableLong = configured(A::arrowDown); }, std::nullopt},
      {"long hold without a held action", M::longHold, [](Snapshot& s) { s.holdableLong.reset(); },
       "button_mapping.hold_long_hold_unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Snapshot snapshot = with(c.change);
    snapshot.mode = c.mode;
    EXPECT_EQ(snapshot.unavailableReason(), c.reason);
  }
}

TEST(RemoteButtonInteractionSnapshot, SameBindingIgnoresTimingAndRepeatFields) {
  const Snapshot base = arrowButton();
  struct Case {
    const char* name;
    std::function<void(Snapshot&)> change;
    bool same;
  };
  const Case cases[] = {
      {"timing",
       [](Snapshot& s) {
         s.settings = {250, 700, {{"up", "once"}}, std::nullopt};
       },
       true},
      {"repeat interval", [](Snapshot& s) { s.repeatInterval = 50; }, true},
      {"repeat start", [](Snapshot& s) { s.repeatSingleStartMilliseconds = 600; }, true},
      {"repeat allowed", [](Snapshot& s) { s.repeatAllowed = false; }, true},
      {"mode", [](Snapshot& s) { s.mode = M::singleHold; }, false},
      {"no mode", [](Snapshot& s) { s.mode.reset(); }, false},
      {"single", [](Snapshot& s) { s.single = configured(A::arrowLeft); }, false},
      {"double", [](Snapshot& s) { s.doubleClick = configured(A::escape); }, false},
      {"long", [](Snapshot& s) { s.longPress = configured(A::escape); }, false},
      {"opaque binding", [](Snapshot& s) { s.hasOpaqueBinding = true; }, false},
      {"opaque double", [](Snapshot& s) { s.opaqueDouble = true; }, false},
      {"opaque long", [](Snapshot& s) { s.opaqueLong = true; }, false},
      {"holdable single", [](Snapshot& s) { s.holdableSingle.reset(); }, false},
      {"holdable long", [](Snapshot& s) { s.holdableLong = configured(A::arrowUp); }, false},
      {"key holds", [](Snapshot& s) { s.allowsKeyHold = false; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Snapshot changed = with(c.change);
    EXPECT_EQ(changed.hasSameBinding(base), c.same);
    EXPECT_EQ(base.hasSameBinding(changed), c.same);
  }
  Snapshot noModes = base;
  noModes.mode.reset();
  Snapshot alsoNoMode = base;
  alsoNoMode.mode.reset();
  EXPECT_TRUE(noModes.hasSameBinding(alsoNoMode));
}

TEST(RemoteButtonInteractionSnapshot, ShouldClearHoldAfterChangingATrigger) {
  using T = ButtonTrigger;
  // A snapshot on which every mode except longHold and repeatLong can run.
  const Snapshot runnable = arrowButton();
  // A profile now binds one of the triggers: every repeat mode is blocked.
  const Snapshot profileBound = with([](Snapshot& s) {
    s.hasOpaqueBinding = true;
    s.opaqueDouble = true;
  });
  struct Case {
    const char* name;
    const Snapshot& snapshot;
    T changed;
    M previous;
    bool clear;
  };
  const Case cases[] = {
      {"once is never cleared", profileBound, T::singleClick, M::once, false},
      {"once is never cleared by a long press", profileBound, T::longPress, M::once, false},
      {"single click clears repeatSingle", runnable, T::singleClick, M::repeatSingle, true},
      {"single click clears singleHold", runnable, T::singleClick, M::singleHold, true},
      {"long press clears repeatLong", runnable, T::longPress, M::repeatLong, true},
      {"long press clears longHold", runnable, T::longPress, M::longHold, true},
      {"long press keeps a runnable singleHold", runnable, T::longPress, M::singleHold, false},
      {"single click clears a blocked repeatLong", runnable, T::singleClick, M::repeatLong, true},
      {"double click keeps a runnable mode", runnable, T::doubleClick, M::repeatSingle, false},
      {"double click keeps singleHold", runnable, T::doubleClick, M::singleHold, false},
      {"double click clears a blocked mode", profileBound, T::doubleClick, M::repeatSingle, true},
      {"double click clears blocked longHold", runnable, T::doubleClick, M::longHold, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.snapshot.shouldClearHold(c.changed, c.previous), c.clear);
  }
}

TEST(RemoteButtonHoldModeDefault, StoredMode) {
  const auto arrowUp = [](Snapshot& s) {
    s.single = configured(A::arrowUp);
    s.allowsKeyHold = false;
  };
  struct Case {
    const char* name;
    std::optional<M> explicitMode;
    std::function<void(Snapshot&)> change;
    std::optional<M> stored;
  };
  const Case cases[] = {
      {"repeatable single, nothing else bound", std::nullopt, arrowUp, M::repeatSingle},
      {"a double click does not prevent it", std::nullopt,
       [&](Snapshot& s) {
         arrowUp(s);
         s.doubleClick = configured(A::escape);
       },
       M::repeatSingle},
      {"a long press does", std::nullopt,
       [&](Snapshot& s) {
         arrowUp(s);
         s.longPress = configured(A::escape);
       },
       std::nullopt},
      {"an explicit mode stores nothing", M::once, arrowUp, std::nullopt},
      {"a one-shot single action", std::nullopt, [](Snapshot& s) { s.single = kCopy; },
       std::nullopt},
      {"invalid timing", std::nullopt,
       [&](Snapshot& s) {
         arrowUp(s);
         s.settings.doubleClickMilliseconds = 0;
       },
       std::nullopt},
      {"snapshot mode other than once", std::nullopt,
       [&](Snapshot& s) {
         arrowUp(s);
         s.mode = M::repeatLong;
       },
       std::nullopt},
      {"snapshot without a mode", std::nullopt,
       [&](Snapshot& s) {
         arrowUp(s);
         s.mode.reset();
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RemoteButtonHoldModeDefault::storedMode(c.explicitMode, with(c.change)), c.stored);
  }
}

}  // namespace
}  // namespace kestrune
