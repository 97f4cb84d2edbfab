#include "Kestrune/keyboard_output/KeyboardInjector.h"

#include <string>
#include <utility>

#include "Foundation/Log.h"
#include "Kestrune/keyboard/KeyboardModifiers.h"
#include "Kestrune/keyboard_output/ApplicationEventMarker.h"
#include "Kestrune/keyboard_output/ApplicationLauncher.h"
#include "Kestrune/keyboard_output/ApplicationOpening.h"
#include "Kestrune/keyboard_output/ComposerFocusAccess.h"
#include "Kestrune/keyboard_output/KeyEventPoster.h"
#include "Kestrune/keyboard_output/KeyboardActionTables.h"
#include "Kestrune/keyboard_output/KeyboardContext.h"
#include "Kestrune/keyboard_output/KeyboardScroller.h"
#include "Kestrune/keyboard_output/ShortcutEventSequence.h"
#include "Kestrune/keyboard_output/ThreadPause.h"
#include "Platform/events/InputSession.h"

namespace kestrune {

namespace {

using lumaro::platform::EventSourceState;
using lumaro::platform::EventTapLocation;
using lumaro::platform::InputEvent;

const char* injectorBool(bool value) {
  return value ? "true" : "false";
}

}  // namespace

KeyboardInjector::KeyboardInjector(Dependencies dependencies)
    : keyboard_(dependencies.keyboard),
      opening_(dependencies.opening),
      launcher_(dependencies.launcher),
      focuser_(dependencies.focuser),
      composerFocus_(dependencies.composerFocus),
      keys_(dependencies.keys),
      scroller_(dependencies.scroller),
      pause_(dependencies.pause) {}

bool KeyboardInjector::send(ButtonAction action,
                            const std::optional<CustomKeyboardShortcut>& shortcut,
                            const std::optional<CustomApplicationProfile>& applicationProfile,
                            bool focusCustomApplication) {
  switch (action) {
    case ButtonAction::disabled:
      return true;
    case ButtonAction::toggleLongRecording:
    case ButtonAction::openCommonPhrases:
      // The coordinator performs these itself.
      lumaro::writeLog("INTERNAL ACTION ignored_by_keyboard action=" +
                       std::string(lumaro::toRaw(action)));
      return true;
    case ButtonAction::openCustomApplication: {
      if (!applicationProfile) {
        lumaro::writeLog("APP ACTION custom unavailable reason=profile_missing");
        return true;
      }
      const auto requestID = keyboard_.focusRequests().nextRequestID();
      opening_.open(*applicationProfile, requestID, launcher_, focuser_, focusCustomApplication);
      return true;
    }
    case ButtonAction::focusInput:
      if (!composerFocus_.isAccessibilityTrusted()) {
        return false;
      }
      return composerFocus_.focusFrontmostComposer([](bool) {});
    default:
      break;
  }
  if (auto application = presetApplication(action)) {
    const auto requestID = keyboard_.focusRequests().nextRequestID();
    opening_.open(*application, requestID, launcher_, focuser_);
    return true;
  }
  if (action == ButtonAction::customShortcut) {
    if (!shortcut) {
      lumaro::writeLog("SHORTCUT ACTION ignored reason=not_configured");
      return true;
    }
    if (auto standalone = matching(*shortcut)) {
      return pressStandaloneModifier(*shortcut,
                                     deviceBit(*standalone).value_or(ModifierFlags{}).rawValue);
    }
  }

  if (!composerFocus_.isAccessibilityTrusted()) {
    return false;
  }
  if (auto row = keyActionRow(action)) {
    return keys_.postKeyPress(row->keyCode, row->flags.rawValue);
  }
  if (auto row = chordRow(action)) {
    return postChord(*row);
  }
  if (auto row = mediaKeyRow(action)) {
    return keys_.postSystemKey(row->keyType);
  }
  switch (action) {
    case ButtonAction::scrollUp:
      scroller_.scrollLines(kScrollLines);
      return true;
    case ButtonAction::scrollDown:
      scroller_.scrollLines(-kScrollLines);
      return true;
    case ButtonAction::pageUp:
      return wasHandled(scroller_.scrollPage(ScrollPageDirection::up));
    case ButtonAction::pageDown:
      return wasHandled(scroller_.scrollPage(ScrollPageDirection::down));
    case ButtonAction::scrollToTop:
      return wasHandled(scroller_.scrollToEdge(ScrollEdge::top));
    case ButtonAction::scrollToBottom:
      return wasHandled(scroller_.scrollToEdge(ScrollEdge::bottom));
    case ButtonAction::customShortcut:
      return sendCustomShortcut(*shortcut);
    default:
      // A combination action is a macro of the coordinator's; nothing is posted for it.
      return false;
  }
}

bool KeyboardInjector::postChord(const ChordRow& row) {
  bool allPosted = true;
  std::uint64_t held = 0;
  for (const auto& modifier : row.modifiers) {
    held |= modifier.flag.rawValue;
    allPosted = keys_.postKeyEdge(modifier.keyCode, true, held) && allPosted;
  }
  pause_.pause(kChordPause);
  allPosted = keys_.postKeyEdge(row.keyCode, true, row.keyFlags.rawValue) && allPosted;
  allPosted = keys_.postKeyEdge(row.keyCode, false, row.keyFlags.rawValue) && allPosted;
  pause_.pause(kChordPause);
  // Every release runs, posted or not, so that no modifier is left held.
  for (auto modifier = row.modifiers.rbegin(); modifier != row.modifiers.rend(); ++modifier) {
    held &= ~modifier->flag.rawValue;
    allPosted = keys_.postKeyEdge(modifier->keyCode, false, held) && allPosted;
  }
  return allPosted;
}

bool KeyboardInjector::pressStandaloneModifier(const CustomKeyboardShortcut& shortcut,
                                               std::uint64_t deviceBit) {
  const auto services = keyboard_.shortcutServices();
  const std::string operationID = services.newOperationID().uuidString();
  const auto start = services.clock.uptime();
  const std::string prefix = "SHORTCUT ACTION operation_id=" + operationID;
  const auto elapsedMs = [&] {
    return std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(services.clock.uptime() - start)
            .count());
  };
  lumaro::writeLog(prefix + " phase=requested standalone=true");
  if (!composerFocus_.isAccessibilityTrusted()) {
    lumaro::writeLog(prefix +
                     " phase=completed result=rejected reason=accessibility_denied "
                     "standalone=true elapsed_ms=" +
                     elapsedMs() + " user_visible_result=unknown");
    return false;
  }
  auto& events = keyboard_.events();
  // An edge counts as submitted only when it was made and the system took it.
  const auto postEdge = [&](bool keyDown, std::uint64_t flags) {
    const auto source = events.createSource(EventSourceState::hidSystemState);
    if (!source) {
      return false;
    }
    auto event = events.createKeyboardEvent(&*source, shortcut.keyCode, keyDown);
    if (!event) {
      return false;
    }
    event->flags = flags;
    markAsApplicationEvent(*event);
    return events.post(EventTapLocation::hid, *event);
  };
  const bool pressSubmitted = postEdge(true, shortcut.cgEventFlags() | deviceBit);
  const bool releaseSubmitted = postEdge(false, 0);
  const char* result = pressSubmitted && releaseSubmitted ? "submitted" : "failed";
  const char* reason = !pressSubmitted     ? "press_not_submitted"
                       : !releaseSubmitted ? "release_not_submitted"
                                           : "none";
  lumaro::writeLog(prefix + " phase=completed result=" + result + " reason=" + reason +
                   " standalone=true press_submitted=" + injectorBool(pressSubmitted) +
                   " release_submitted=" + injectorBool(releaseSubmitted) +
                   " elapsed_ms=" + elapsedMs() + " user_visible_result=unknown");
  return pressSubmitted && releaseSubmitted;
}

bool KeyboardInjector::sendCustomShortcut(const CustomKeyboardShortcut& shortcut) {
  const auto defaults = keyboard_.shortcutServices();
  const ShortcutSequenceServices services{
      defaults.events,
      [this] { return keys_.hardwareFlags(); },
      defaults.modifierState,
      defaults.observation,
      [this](const InputEvent& event) { return keys_.postShortcutEvent(event); },
      defaults.lock,
      defaults.clock,
      defaults.newOperationID};
  return ShortcutEventSequence::send(shortcut.keyCode, ModifierFlags{shortcut.cgEventFlags()},
                                     services);
}

}  // namespace kestrune
