#pragma once

// Puts the chosen application icon into effect: resolves the choice in its catalogue, hands the
// resolved option's image to its applier and logs the change as a numbered operation
// ("APP_ICON CHANGE"). The shell owns one over its drawing layer's images; main queue only.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/Log.h"
#include "Kestrune/settings/AppIconCatalog.h"

namespace kestrune {

template <class Image>
class AppIconController {
 public:
  AppIconController(AppIconCatalog<Image> catalog, std::function<void(const Image&)> applyImage)
      : catalog_(std::move(catalog)), applyImage_(std::move(applyImage)) {}

  // Applies the choice, or its fallback when the catalogue does not hold it; `source` names
  // what caused the change, for the log. Returns the identifier applied.
  AppIconIdentifier apply(const AppIconIdentifier& requested, std::string_view source) {
    const std::string operation = std::to_string(++operationID_);
    const AppIconIdentifier resolved = catalog_.resolvedIdentifier(requested);
    const bool available = resolved == requested;
    lumaro::writeLog("APP_ICON CHANGE operation_id=" + operation +
                     " phase=requested source=" + std::string(source) +
                     " requested=" + (available ? requested.rawValue : "unavailable"));
    applyImage_(catalog_.image(resolved));
    lumaro::writeLog("APP_ICON CHANGE operation_id=" + operation + " phase=completed result=" +
                     (available ? "applied reason=selection_available"
                                : "fallback reason=resource_unavailable") +
                     " applied=" + resolved.rawValue);
    return resolved;
  }

  const AppIconCatalog<Image>& catalog() const { return catalog_; }
  // The number of the last change; 0 before the first, wrapping at the top.
  std::uint64_t operationID() const { return operationID_; }

 private:
  AppIconCatalog<Image> catalog_;
  std::function<void(const Image&)> applyImage_;
  std::uint64_t operationID_ = 0;
};

}  // namespace kestrune
