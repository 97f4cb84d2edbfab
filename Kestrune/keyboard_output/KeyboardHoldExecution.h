#pragma once

// Keeps one key pressed in the system while a remote button bound to it is held, repeating it
// like a held keyboard key: the key down at once, auto-repeat key downs after 350 ms and then
// every 60 ms, and the key up when the hold ends (by the caller, a replacing hold, a failed
// repeat, or by itself after a minute). At most one hold at a time. begin and release run on
// the main queue, ticks on the hold timer queue; one lock serialises all three, posting
// included, so a key up never overtakes a repeat of its hold.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Foundation/dispatch/WorkQueue.h"

namespace kestrune {

class KeyboardHoldExecution final {
 public:
  struct Target {
    std::uint16_t keyCode = 0;
    // The exact flags of every event of the hold.
    std::uint64_t flags = 0;
    friend bool operator==(const Target&, const Target&) = default;
  };

  // Posts one key event (key code, down, flags, auto-repeat); true when it was posted.
  using Poster = std::function<bool(std::uint16_t keyCode, bool keyDown, std::uint64_t flags,
                                    bool autorepeat)>;
  struct Configuration {
    Poster poster;
    // Wall time; must outlive the execution.
    const lumaro::Clock& clock;
    // Where the repeats tick; must outlive the execution.
    lumaro::WorkQueue& queue;
    std::function<lumaro::Uuid()> newIdentifier;
    std::int64_t initialRepeatDelayMilliseconds = 350;
    std::int64_t repeatIntervalMilliseconds = 60;
  };

  // A hold ends by itself once it has lasted this long.
  static constexpr std::int64_t kMaximumDurationMilliseconds = 60'000;

  explicit KeyboardHoldExecution(Configuration configuration);
  KeyboardHoldExecution(const KeyboardHoldExecution&) = delete;
  KeyboardHoldExecution& operator=(const KeyboardHoldExecution&) = delete;
  // Cancels the repeat timer; a running hold is left as it is (the owner releases it first).
  ~KeyboardHoldExecution();

  // Starts a hold, ending a running one first ("replaced"); true when the key down was posted.
  bool begin(Target target);
  // Ends the running hold, if any, with the caller's reason.
  void release(std::string_view reason);
  bool isHolding() const;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace kestrune
