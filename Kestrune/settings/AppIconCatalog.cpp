#include "Kestrune/settings/AppIconCatalog.h"

namespace kestrune {

namespace {

const AppIconDefinition kBundledAppIcons[] = {
    {AppIconIdentifier::facetedDuck(), "faceted-duck", "about.preferences.app_icon_faceted_duck",
     0.92},
};

}  // namespace

std::span<const AppIconDefinition> bundledAppIconDefinitions() {
  return kBundledAppIcons;
}

double clampedAppIconContentScale(double scale) {
  // NaN is no scale either; it is drawn at the smallest.
  if (!(scale > 0.1)) {
    return 0.1;
  }
  return std::min(scale, 1.0);
}

AppIconIdentifier resolvedAppIconIdentifier(const AppIconIdentifier& requested,
                                            std::span<const AppIconIdentifier> available) {
  for (const auto& candidate : {requested, AppIconIdentifier::facetedDuck()}) {
    if (std::find(available.begin(), available.end(), candidate) != available.end()) {
      return candidate;
    }
  }
  return AppIconIdentifier::standard();
}

}  // namespace kestrune
