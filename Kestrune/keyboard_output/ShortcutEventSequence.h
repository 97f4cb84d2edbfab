#pragma once

// Performs a keyboard shortcut as an ordered burst of synthetic events at the HID level: a
// flags-changed press for each modifier the user is not already holding, the key down and up,
// and the modifier releases in reverse order, each marked as the application's own. It
// reconciles the request with the physically held modifiers (Fn from the observed Fn state),
// and writes one "SHORTCUT SEQUENCE" line per phase. Stateless: the lock that keeps two
// shortcuts from interleaving, the Fn state and the observation come from the keyboard context.
// Runs synchronously on the caller's thread, never on the event-tap thread.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Kestrune/keyboard/ModifierFlags.h"
#include "Platform/events/InputEvent.h"

namespace lumaro::platform {
class InputSession;
}

namespace kestrune {

class ShortcutHardwareModifierState;
class ShortcutSessionObservation;

// The held-key flags and side bits of the modifier keys, with caps lock and help.
inline constexpr std::uint64_t kHardwareModifierMask =
    (ModifierFlags::shift | ModifierFlags::control | ModifierFlags::option |
     ModifierFlags::command | ModifierFlags::function | ModifierFlags::capsLock |
     ModifierFlags::help | ModifierFlags::leftControl | ModifierFlags::rightControl |
     ModifierFlags::leftShift | ModifierFlags::rightShift | ModifierFlags::leftOption |
     ModifierFlags::rightOption | ModifierFlags::leftCommand | ModifierFlags::rightCommand)
        .rawValue;
static_assert(kHardwareModifierMask == 0xDF207F);
// The physically held flags that posted events carry along: all of those but help.
inline constexpr std::uint64_t kPreservedModifierMask =
    kHardwareModifierMask & ~ModifierFlags::help.rawValue;
static_assert(kPreservedModifierMask == 0x9F207F);
// What every flag value in a shortcut log line is masked with: those and the numeric pad.
inline constexpr std::uint64_t kDiagnosticFlagMask =
    kHardwareModifierMask | ModifierFlags::numericPad.rawValue;
static_assert(kDiagnosticFlagMask == 0xFF207F);

// One modifier of a request: the side chosen and whether the request named it.
struct SelectedModifier {
  ModifierFlags flag;
  std::uint16_t key = 0;
  ModifierFlags deviceBit;
  bool sideSpecific = false;
  friend bool operator==(const SelectedModifier&, const SelectedModifier&) = default;
};

// What a sequence needs around it. Every member must outlive the call.
struct ShortcutSequenceServices {
  // Makes the source and the events.
  lumaro::platform::InputSession& events;
  // The modifier flags the hardware holds now.
  std::function<std::uint64_t()> hardwareFlags;
  ShortcutHardwareModifierState& modifierState;
  ShortcutSessionObservation& observation;
  // Posts one event; true when it was posted.
  std::function<bool(const lumaro::platform::InputEvent&)> eventPoster;
  // Serialises whole sequences; taken before the observation's lock.
  std::mutex& lock;
  // Uptime for the events' timestamps and the elapsed time.
  const lumaro::Clock& clock;
  std::function<lumaro::Uuid()> newOperationID;
};

class ShortcutEventSequence {
 public:
  // Posts the shortcut; true exactly when the completed line says "result=submitted".
  static bool send(std::uint16_t keyCode, ModifierFlags modifiers,
                   const ShortcutSequenceServices& services);

  // The modifiers of a request in press order (control, option, shift, command, Fn), each with
  // its side: the right one when the request holds its right side bit, else the left one.
  static std::vector<SelectedModifier> selectedModifiers(ModifierFlags modifiers);

  // The shortcuts whose events are logged one by one and observed coming back: control with an
  // arrow ("arrow_left", ...), anything with command ("command_shortcut"), and the help, home,
  // page, forward-delete and end keys.
  static std::optional<std::string_view> diagnosticKind(std::uint16_t keyCode,
                                                        ModifierFlags modifiers);
};

}  // namespace kestrune
