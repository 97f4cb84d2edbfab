#pragma once

// The Fn key as the user physically holds it, learnt from the Fn flags-changed events that the
// native key suppressor's tap sees; the flags the hardware reports cannot tell a held Fn from
// the Fn bit that arrow and function keys carry. Also keeps when Fn last went down and up.
// One instance, in the keyboard context. Any thread; its lock guards its state alone and is
// never held while calling out.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

#include "Foundation/Time.h"
#include "Platform/events/InputEvent.h"

namespace kestrune {

class ShortcutHardwareModifierState final {
 public:
  struct Snapshot {
    // The hardware flags with Fn corrected by what was observed.
    std::uint64_t flags = 0;
    // "pressed", "released" or "unobserved".
    std::string_view functionState;
    // The hardware flags had Fn and `flags` has not.
    bool removedFunctionFlag = false;
    // Nothing observed, and the hardware flags had Fn.
    bool functionFlagUnverified = false;
  };

  // The uptimes of the last physical Fn down and up, each absent until first seen.
  struct FunctionKeyEdges {
    std::optional<lumaro::MonotonicTime> lastDown;
    std::optional<lumaro::MonotonicTime> lastUp;
    friend bool operator==(const FunctionKeyEdges&, const FunctionKeyEdges&) = default;
  };

  // The clock stamps the Fn edges; it must outlive this object.
  explicit ShortcutHardwareModifierState(const lumaro::Clock& clock) : clock_(clock) {}
  ShortcutHardwareModifierState(const ShortcutHardwareModifierState&) = delete;
  ShortcutHardwareModifierState& operator=(const ShortcutHardwareModifierState&) = delete;

  // Follows a physical Fn flags-changed event (key code 63); ignores every other event and
  // every event of the application's own.
  void observe(std::uint32_t type, const lumaro::platform::InputEvent& event);
  Snapshot snapshot(std::uint64_t hardwareFlags) const;
  // Forgets whether Fn is held (back to unobserved); the edge times stay.
  void reset();
  FunctionKeyEdges functionKeyEdges() const;

 private:
  const lumaro::Clock& clock_;
  mutable std::mutex mutex_;
  std::optional<bool> functionKeyPressed_;
  FunctionKeyEdges edges_;
};

}  // namespace kestrune
