#pragma once

// Which application icon the user chose: the text of a selectable icon. Stored and exported as
// the text that was assigned, without checking it; the icon catalogue resolves a text it does
// not have to its own fallback. Its JSON form (a plain string) is in AppIconIdentifierJson.h.
// Plain value; any thread.

#include <compare>
#include <functional>
#include <string>

namespace kestrune {

struct AppIconIdentifier {
  std::string rawValue;

  // The built-in icon, which every catalogue holds.
  static AppIconIdentifier standard() { return {"standard"}; }
  // The icon of the resource folder: the preferred fallback and the stored default.
  static AppIconIdentifier facetedDuck() { return {"faceted-duck"}; }

  friend bool operator==(const AppIconIdentifier&, const AppIconIdentifier&) = default;
  friend auto operator<=>(const AppIconIdentifier&, const AppIconIdentifier&) = default;
};

}  // namespace kestrune

template <>
struct std::hash<kestrune::AppIconIdentifier> {
  std::size_t operator()(const kestrune::AppIconIdentifier& identifier) const noexcept {
    return std::hash<std::string>()(identifier.rawValue);
  }
};
