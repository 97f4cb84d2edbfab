#pragma once

// The state of the touch feedback overlay, owned by the coordinator for its whole life. It holds
// the overlay's view state (from which whoever shows a panel makes the widget) and the fields of
// showing, hiding and hover tracking at their initial values; nothing drives them yet, so they
// keep those values. Main queue only.

#include <cstdint>
#include <optional>

#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/siri_remote/SiriRemoteCursorFeedbackState.h"
#include "Platform/accessibility/Accessibility.h"

namespace kestrune {

struct SiriRemoteCursorFeedbackInteractionState {
  bool canConsumeOK = false;
  friend bool operator==(const SiriRemoteCursorFeedbackInteractionState&,
                         const SiriRemoteCursorFeedbackInteractionState&) = default;
};

// What the overlay's view draws and where: its frame in points, y upwards, and its presentation.
struct SiriRemoteCursorFeedbackViewState {
  struct Frame {
    double x = 0;
    double y = 0;
    double width = 104;
    double height = 104;
    friend bool operator==(const Frame&, const Frame&) = default;
  };

  Frame frame;
  SiriRemoteCursorFeedbackState::Presentation presentation =
      SiriRemoteCursorFeedbackState::pointer(1.0);

  friend bool operator==(const SiriRemoteCursorFeedbackViewState&,
                         const SiriRemoteCursorFeedbackViewState&) = default;
};

class SiriRemoteCursorFeedbackController final {
 public:
  SiriRemoteCursorFeedbackController() = default;
  SiriRemoteCursorFeedbackController(const SiriRemoteCursorFeedbackController&) = delete;
  SiriRemoteCursorFeedbackController& operator=(const SiriRemoteCursorFeedbackController&) = delete;

  const SiriRemoteCursorFeedbackViewState& view() const { return view_; }
  const std::optional<lumaro::WorkItem>& hideWorkItem() const { return hideWorkItem_; }
  lumaro::MonotonicTime lastRenderUptime() const { return lastRenderUptime_; }
  bool isFeedbackVisible() const { return isFeedbackVisible_; }
  const SiriRemoteCursorFeedbackInteractionState& interactionState() const {
    return interactionState_;
  }
  const std::optional<lumaro::platform::AccessibilityElement>& hoveredElement() const {
    return hoveredElement_;
  }
  std::int64_t hoveredElementDepth() const { return hoveredElementDepth_; }
  bool hoveredOwnWindow() const { return hoveredOwnWindow_; }
  const std::optional<lumaro::platform::AccessibilityPoint>& hoveredCursorLocation() const {
    return hoveredCursorLocation_;
  }

 private:
  SiriRemoteCursorFeedbackViewState view_;
  std::optional<lumaro::WorkItem> hideWorkItem_;
  lumaro::MonotonicTime lastRenderUptime_{};
  bool isFeedbackVisible_ = false;
  SiriRemoteCursorFeedbackInteractionState interactionState_;
  std::optional<lumaro::platform::AccessibilityElement> hoveredElement_;
  std::int64_t hoveredElementDepth_ = 0;
  bool hoveredOwnWindow_ = false;
  std::optional<lumaro::platform::AccessibilityPoint> hoveredCursorLocation_;
};

}  // namespace kestrune
