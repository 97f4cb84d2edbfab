#pragma once

// The application icons the user can choose among: the standard icon, always there, and the
// icons of the resource folder whose image could be loaded. A choice the catalogue does not hold
// resolves to the resource icon "faceted-duck", else to the standard one. The catalogue holds
// its images as the drawing layer's image type; which images exist is decided here. A plain
// value, built once by its owner; main queue only.

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Kestrune/settings/AppIconIdentifier.h"

namespace kestrune {

// An icon of the resource folder "AppIcons": its PNG file's name (without extension), the text
// key of its name, and the fraction of the icon's canvas its drawing fills.
struct AppIconDefinition {
  AppIconIdentifier identifier;
  std::string_view resourceName;
  std::string_view titleKey;
  double contentScale = 1;
};

inline constexpr std::string_view kAppIconResourceFolder = "AppIcons";
inline constexpr std::string_view kStandardAppIconResourceName = "standard";
inline constexpr std::string_view kStandardAppIconTitleKey = "about.preferences.app_icon_standard";

// The resource icons, in catalogue order.
std::span<const AppIconDefinition> bundledAppIconDefinitions();

// The scale an icon is drawn at: at least 0.1, at most 1.
double clampedAppIconContentScale(double scale);

// The identifier a choice resolves to among the available ones: the choice itself, else
// "faceted-duck", else "standard".
AppIconIdentifier resolvedAppIconIdentifier(const AppIconIdentifier& requested,
                                            std::span<const AppIconIdentifier> available);

template <class Image>
struct AppIconOption {
  AppIconIdentifier id;
  std::string titleKey;
  Image image;
};

template <class Image>
class AppIconCatalog {
 public:
  // The standard option with its image, then the given options in order, leaving out any that
  // claims the standard identifier.
  AppIconCatalog(Image standardImage, std::vector<AppIconOption<Image>> additionalOptions) {
    options_.push_back({AppIconIdentifier::standard(), std::string(kStandardAppIconTitleKey),
                        std::move(standardImage)});
    for (auto& option : additionalOptions) {
      if (option.id != AppIconIdentifier::standard()) {
        options_.push_back(std::move(option));
      }
    }
  }

  // The catalogue of the resource folder. `load(resourceName)` gives a PNG's image or none when
  // it is missing or unreadable; the standard image falls back to `fallbackStandardImage()`, a
  // resource icon without an image is left out, and one that loads is drawn through
  // `scaled(image, contentScale)`.
  template <class Load, class Fallback, class Scale>
  static AppIconCatalog live(Load&& load, Fallback&& fallbackStandardImage, Scale&& scaled) {
    std::optional<Image> standard = load(kStandardAppIconResourceName);
    std::vector<AppIconOption<Image>> options;
    for (const auto& definition : bundledAppIconDefinitions()) {
      if (std::optional<Image> image = load(definition.resourceName)) {
        options.push_back({definition.identifier, std::string(definition.titleKey),
                           scaled(std::move(*image), definition.contentScale)});
      }
    }
    return AppIconCatalog(standard ? std::move(*standard) : fallbackStandardImage(),
                          std::move(options));
  }

  const std::vector<AppIconOption<Image>>& options() const { return options_; }

  AppIconIdentifier resolvedIdentifier(const AppIconIdentifier& requested) const {
    std::vector<AppIconIdentifier> available;
    for (const auto& option : options_) {
      available.push_back(option.id);
    }
    return resolvedAppIconIdentifier(requested, available);
  }

  // The image of the option the choice resolves to.
  const Image& image(const AppIconIdentifier& requested) const {
    const AppIconIdentifier resolved = resolvedIdentifier(requested);
    const auto found =
        std::find_if(options_.begin(), options_.end(),
                     [&resolved](const auto& option) { return option.id == resolved; });
    return found == options_.end() ? options_.front().image : found->image;
  }

 private:
  std::vector<AppIconOption<Image>> options_;
};

}  // namespace kestrune
