#include "Kestrune/app/views/StatusItemLook.h"

namespace kestrune {

StatusItemLook statusItemLook(StatusItemPresentation presentation) {
  using lumaro::viewkit::SystemColor;
  constexpr std::string_view idleImage = "StatusIconTemplate";
  constexpr std::string_view idleSymbol = "dot.radiowaves.left.and.right";
  constexpr std::string_view activeImage = "StatusIconActiveTemplate";
  constexpr std::string_view activeSymbol = "mic.fill";
  switch (presentation) {
    case StatusItemPresentation::disconnected:
      return {idleImage, idleSymbol, std::nullopt, true};
    case StatusItemPresentation::connected:
      return {idleImage, idleSymbol, std::nullopt, false};
    case StatusItemPresentation::streaming:
      return {activeImage, activeSymbol, std::nullopt, false};
    case StatusItemPresentation::streamingWarning:
      return {activeImage, activeSymbol, SystemColor::yellow, false};
    case StatusItemPresentation::streamingCritical:
      return {activeImage, activeSymbol, SystemColor::red, false};
  }
  return {idleImage, idleSymbol, std::nullopt, true};
}

}  // namespace kestrune
