#include "Kestrune/keyboard_output/ScrollRegionPreset.h"

#include "Kestrune/remote_buttons/ButtonAction.h"

namespace kestrune::ScrollRegionPreset {

std::optional<Rule> rule(std::string_view bundleIdentifier) {
  for (const ListedRule& listed : kRules) {
    if (listed.bundleIdentifier == bundleIdentifier) {
      return Rule{std::string(bundleIdentifier), listed.kind};
    }
  }
  for (PresetApplication application : lumaro::allCases<PresetApplication>()) {
    if (kestrune::bundleIdentifier(application) == bundleIdentifier) {
      return Rule{std::string(bundleIdentifier), Kind::windowRect};
    }
  }
  return std::nullopt;
}

}  // namespace kestrune::ScrollRegionPreset
