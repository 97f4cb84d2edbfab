#include "Kestrune/keyboard_output/ShortcutHardwareModifierState.h"

#include "Kestrune/keyboard/ModifierFlags.h"
#include "Kestrune/keyboard_output/ApplicationEventMarker.h"

namespace kestrune {

namespace {

constexpr std::uint16_t kObservedFunctionKeyCode = 63;

}  // namespace

void ShortcutHardwareModifierState::observe(std::uint32_t type,
                                            const lumaro::platform::InputEvent& event) {
  if (type != lumaro::platform::EventType::flagsChanged ||
      event.keyCode() != kObservedFunctionKeyCode || isApplicationEvent(event)) {
    return;
  }
  const bool pressed = (event.flags & ModifierFlags::function.rawValue) != 0;
  const auto now = clock_.uptime();
  std::lock_guard lock(mutex_);
  functionKeyPressed_ = pressed;
  (pressed ? edges_.lastDown : edges_.lastUp) = now;
}

ShortcutHardwareModifierState::Snapshot ShortcutHardwareModifierState::snapshot(
    std::uint64_t hardwareFlags) const {
  std::optional<bool> pressed;
  {
    std::lock_guard lock(mutex_);
    pressed = functionKeyPressed_;
  }
  const std::uint64_t function = ModifierFlags::function.rawValue;
  const bool hardwareHasFunction = (hardwareFlags & function) != 0;
  Snapshot snapshot;
  if (pressed) {
    snapshot.flags = *pressed ? (hardwareFlags | function) : (hardwareFlags & ~function);
    snapshot.functionState = *pressed ? "pressed" : "released";
  } else {
    const bool numericPad = (hardwareFlags & ModifierFlags::numericPad.rawValue) != 0;
    snapshot.flags = numericPad ? (hardwareFlags & ~function) : hardwareFlags;
    snapshot.functionState = "unobserved";
    snapshot.functionFlagUnverified = hardwareHasFunction;
  }
  snapshot.removedFunctionFlag = hardwareHasFunction && (snapshot.flags & function) == 0;
  return snapshot;
}

void ShortcutHardwareModifierState::reset() {
  std::lock_guard lock(mutex_);
  functionKeyPressed_.reset();
}

ShortcutHardwareModifierState::FunctionKeyEdges ShortcutHardwareModifierState::functionKeyEdges()
    const {
  std::lock_guard lock(mutex_);
  return edges_;
}

}  // namespace kestrune
