#pragma once

// Turns one button action into its output: a key press, a held-modifier chord, a media key, a
// line, page or edge scroll, a configured shortcut or a lone modifier key, the opening of an
// application, or the focus of the frontmost composer; and answers whether it was handled.
// Every outward call goes through an interface it is built over (the launcher and focuser of
// applications, the composer focus and trust, the key posters, the scroller, the pause between
// a chord's edges). Keeps no state between calls. Built over the keyboard context and the
// opening it shares. Runs on the caller's thread and blocks it for the pauses of a chord.

#include <cstdint>
#include <optional>

#include "Foundation/Time.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"

namespace kestrune {

class ApplicationFocuser;
class ApplicationLauncher;
class ApplicationOpening;
struct ChordRow;
class ComposerFocusAccess;
class KeyEventPoster;
class KeyboardContext;
class KeyboardScroller;
class ThreadPause;

class KeyboardInjector final {
 public:
  static constexpr lumaro::Duration kChordPause = std::chrono::milliseconds(12);
  static constexpr std::int32_t kScrollLines = 3;

  // Everything here must outlive the injector.
  struct Dependencies {
    KeyboardContext& keyboard;
    ApplicationOpening& opening;
    // Finds and opens the applications of the open actions.
    ApplicationLauncher& launcher;
    // Brings an opened application's input forward; also outlives every open it started.
    ApplicationFocuser& focuser;
    ComposerFocusAccess& composerFocus;
    KeyEventPoster& keys;
    KeyboardScroller& scroller;
    // Holds the calling thread between the edges of a chord.
    ThreadPause& pause;
  };

  explicit KeyboardInjector(Dependencies dependencies);
  KeyboardInjector(const KeyboardInjector&) = delete;
  KeyboardInjector& operator=(const KeyboardInjector&) = delete;

  // Performs the action. True when it was handled (also for actions that need no output); false
  // without accessibility trust for a posting action, when its events could not be posted, when
  // a scroll found nothing to do, and for a combination action.
  bool send(ButtonAction action, const std::optional<CustomKeyboardShortcut>& shortcut,
            const std::optional<CustomApplicationProfile>& applicationProfile,
            bool focusCustomApplication);

 private:
  bool postChord(const ChordRow& row);
  bool pressStandaloneModifier(const CustomKeyboardShortcut& shortcut, std::uint64_t deviceBit);
  bool sendCustomShortcut(const CustomKeyboardShortcut& shortcut);

  KeyboardContext& keyboard_;
  ApplicationOpening& opening_;
  ApplicationLauncher& launcher_;
  ApplicationFocuser& focuser_;
  ComposerFocusAccess& composerFocus_;
  KeyEventPoster& keys_;
  KeyboardScroller& scroller_;
  ThreadPause& pause_;
};

}  // namespace kestrune
