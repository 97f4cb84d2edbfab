#pragma once

// The plain key posters of the keyboard output, over the event services: each makes its own
// event source from the HID system state, marks every event as the application's own and posts
// at the HID level. Any thread.

#include <cstdint>

namespace lumaro::platform {
class InputSession;
}

namespace kestrune {

// A key press: key down then key up, back to back, both with exactly the given flags. Posts
// nothing unless the source and both events could be made; true only when both posts succeeded.
bool postKeyPress(lumaro::platform::InputSession& events, std::uint16_t keyCode,
                  std::uint64_t flags);

// One key edge with exactly the given flags; false, posting nothing, when the source or the
// event cannot be made, and false when the post fails.
bool postKeyState(lumaro::platform::InputSession& events, std::uint16_t keyCode, bool keyDown,
                  std::uint64_t flags);

// One key edge as a held key posts it: as postKeyState, with the auto-repeat field set to 1
// on a repeat.
bool postHeldKeyState(lumaro::platform::InputSession& events, std::uint16_t keyCode, bool keyDown,
                      std::uint64_t flags, bool autorepeat);

// A modifier key going down or up, as the keyboard reports it: a flags-changed event for the key
// with exactly the given flags. False, posting nothing, when the source or the event cannot be
// made, and false when the post fails.
bool postModifierKeyState(lumaro::platform::InputSession& events, std::uint16_t keyCode,
                          bool keyDown, std::uint64_t flags);

// The Fn key going down or up, as the keyboard reports it: a flags-changed event for key 63 with
// the secondary-Fn flag while pressed and no flag once released. False, posting nothing, when
// the source or the event cannot be made, and false when the post fails.
bool postFunctionKeyState(lumaro::platform::InputSession& events, bool pressed);

// A held modifier key let go, as the keyboard reports it: a flags-changed event for the key with
// no flag. False, posting nothing, when the source or the event cannot be made; once made, the
// event counts as submitted whatever the post answers, as a lost release is not retried.
bool postModifierKeyRelease(lumaro::platform::InputSession& events, std::uint16_t keyCode);

}  // namespace kestrune
