#pragma once

// What a page or edge scroll of the frontmost application came to, and the directions it takes.
// Plain values; any thread.

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"

namespace kestrune {

enum class ScrollPageOutcome {
  scrolledByPageAction,
  scrolledToEdge,
  scrolledByPixelWheel,
  queued,
  cancelled,
  accessibilityUnavailable,
  noFrontmostApplication,
  needsCalibration,
  regionUnavailable,
  regionMismatch,
  ambiguous,
  eventFailed,
};

// True for the four outcomes that scrolled or will scroll; the action dispatch answers it as the
// success of the scroll actions.
bool wasHandled(ScrollPageOutcome outcome);

struct ScrollPageResult {
  ScrollPageOutcome outcome = ScrollPageOutcome::cancelled;
  // None when movement was not checked; otherwise whether the area's content was seen to move.
  std::optional<bool> verifiedMovement;
  friend bool operator==(const ScrollPageResult&, const ScrollPageResult&) = default;
};

// "unknown", "true" or "false".
std::string_view verifiedMovementText(std::optional<bool> verifiedMovement);

enum class ScrollPageDirection { up, down };
enum class ScrollEdge { top, bottom };

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::ScrollPageOutcome> {
  using O = kestrune::ScrollPageOutcome;
  static constexpr std::array entries{
      std::pair{O::scrolledByPageAction, std::string_view("scrolledByPageAction")},
      std::pair{O::scrolledToEdge, std::string_view("scrolledToEdge")},
      std::pair{O::scrolledByPixelWheel, std::string_view("scrolledByPixelWheel")},
      std::pair{O::queued, std::string_view("queued")},
      std::pair{O::cancelled, std::string_view("cancelled")},
      std::pair{O::accessibilityUnavailable, std::string_view("accessibilityUnavailable")},
      std::pair{O::noFrontmostApplication, std::string_view("noFrontmostApplication")},
      std::pair{O::needsCalibration, std::string_view("needsCalibration")},
      std::pair{O::regionUnavailable, std::string_view("regionUnavailable")},
      std::pair{O::regionMismatch, std::string_view("regionMismatch")},
      std::pair{O::ambiguous, std::string_view("ambiguous")},
      std::pair{O::eventFailed, std::string_view("eventFailed")}};
};

template <>
struct lumaro::EnumTable<kestrune::ScrollPageDirection> {
  using D = kestrune::ScrollPageDirection;
  static constexpr std::array entries{std::pair{D::up, std::string_view("up")},
                                      std::pair{D::down, std::string_view("down")}};
};

template <>
struct lumaro::EnumTable<kestrune::ScrollEdge> {
  using E = kestrune::ScrollEdge;
  static constexpr std::array entries{std::pair{E::top, std::string_view("top")},
                                      std::pair{E::bottom, std::string_view("bottom")}};
};
