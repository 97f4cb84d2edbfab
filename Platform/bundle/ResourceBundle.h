#pragma once

// A bundle of resources: a folder with plain resources at its top and language folders
// ("<language>.lproj") holding localised resources and string tables ("<table>.strings",
// each an XML property-list dictionary of texts by key). A bundle reads each table once and
// keeps it, and keeps the bundles it opens inside itself, as the platform's bundles do; copies
// share what was read. Main queue only.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::platform {

class ResourceBundle {
 public:
  // A bundle over no folder: it holds nothing.
  ResourceBundle();
  // The bundle of an existing folder; none when the path names no folder.
  static std::optional<ResourceBundle> open(const std::filesystem::path& folder);

  // The folder, empty for a bundle over no folder.
  const std::filesystem::path& folder() const;

  // The names of the language folders ("Base", "en", "zh-Hans"), sorted.
  std::vector<std::string> localizations() const;

  // The path of the resource "<name>.<type>" ("<name>" when the type is empty): at the top of
  // the bundle, or inside the language folder of `localization` when one is given. None when
  // nothing of that name exists there.
  std::optional<std::filesystem::path> pathForResource(
      std::string_view name, std::string_view type,
      std::optional<std::string_view> localization = std::nullopt) const;

  // The bundle of a folder (a language folder, say), opened once through this bundle and kept
  // with the tables it has read. None when the path names no folder.
  std::optional<ResourceBundle> openBundle(const std::filesystem::path& folder) const;

  // The text for the key in the string table "<table>.strings" at the top of this bundle.
  // A missing key gives `value`, or the key itself when `value` is absent or empty. A missing
  // or unreadable table holds no keys; entries whose value is not a text are ignored.
  std::string localizedString(std::string_view key, std::optional<std::string_view> value,
                              std::string_view table) const;

 private:
  struct State;
  explicit ResourceBundle(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;  // shared: copies of a bundle share what it has read
};

}  // namespace lumaro::platform
