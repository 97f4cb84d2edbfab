#pragma once

// The two looks of the touch feedback overlay: a ring while the pointer moves, and a ring open on
// its right with one to three chevrons while the page scrolls. Plain values; any thread.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>

#include "Foundation/EnumTable.h"

namespace kestrune {

// Names the presentations; the type itself carries nothing, so every two values are equal.
struct SiriRemoteCursorFeedbackState {
  enum class PageDirection { up, down };

  struct Pointer {
    double scale = 1.0;
    friend bool operator==(const Pointer&, const Pointer&) = default;
  };
  struct Scroll {
    PageDirection direction = PageDirection::up;
    std::int64_t arrowCount = 1;  // drawn as 1 to 3 chevrons
    double scale = 1.0;
    friend bool operator==(const Scroll&, const Scroll&) = default;
  };
  // A pointer presentation never equals a scroll presentation.
  using Presentation = std::variant<Pointer, Scroll>;

  static Presentation pointer(double scale) { return Pointer{scale}; }
  static Presentation scroll(PageDirection direction, std::int64_t arrowCount, double scale) {
    return Scroll{direction, arrowCount, scale};
  }

  friend bool operator==(const SiriRemoteCursorFeedbackState&,
                         const SiriRemoteCursorFeedbackState&) = default;
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::SiriRemoteCursorFeedbackState::PageDirection> {
  using D = kestrune::SiriRemoteCursorFeedbackState::PageDirection;
  static constexpr std::array entries{std::pair{D::up, std::string_view("up")},
                                      std::pair{D::down, std::string_view("down")}};
};
