#include "Kestrune/keyboard/ScrollPageOutcome.h"

namespace kestrune {

bool wasHandled(ScrollPageOutcome outcome) {
  switch (outcome) {
    case ScrollPageOutcome::scrolledByPageAction:
    case ScrollPageOutcome::scrolledToEdge:
    case ScrollPageOutcome::scrolledByPixelWheel:
    case ScrollPageOutcome::queued:
      return true;
    default:
      return false;
  }
}

std::string_view verifiedMovementText(std::optional<bool> verifiedMovement) {
  if (!verifiedMovement) {
    return "unknown";
  }
  return *verifiedMovement ? "true" : "false";
}

}  // namespace kestrune
