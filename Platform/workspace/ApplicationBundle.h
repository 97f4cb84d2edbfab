#pragma once

// What an installed application says of itself: its bundle's identifier and names, and its
// icon. Plain values; any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace lumaro::platform {

// The identity an application bundle reports; each field absent when the bundle gives none.
struct ApplicationBundleInformation {
  std::optional<std::string> identifier{};
  // The name the application shows to the user, where it has one apart from its name.
  std::optional<std::string> displayName{};
  std::optional<std::string> name{};

  friend bool operator==(const ApplicationBundleInformation&,
                         const ApplicationBundleInformation&) = default;
};

// An application's icon as an image file.
struct ApplicationIconFile {
  std::filesystem::path path;
  friend bool operator==(const ApplicationIconFile&, const ApplicationIconFile&) = default;
};
// An application's icon as the name of an icon of the desktop's icon theme.
struct ApplicationIconName {
  std::string name;
  friend bool operator==(const ApplicationIconName&, const ApplicationIconName&) = default;
};
using ApplicationIcon = std::variant<ApplicationIconFile, ApplicationIconName>;

}  // namespace lumaro::platform
