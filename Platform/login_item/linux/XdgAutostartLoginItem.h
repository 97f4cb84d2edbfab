#pragma once

// The login item as an XDG autostart entry: "<bundle identifier>.desktop" in the "autostart"
// folder of the XDG config home, which desktop sessions read at login. Registered while the
// entry exists and is not hidden; not found while the application's executable is unknown.
// Main queue only.

#include <filesystem>
#include <optional>
#include <string>

#include "Foundation/files/Files.h"
#include "Platform/login_item/LoginItem.h"

namespace lumaro::platform {

class XdgAutostartLoginItem final : public LoginItem {
 public:
  struct Options {
    // The XDG config home; none when the user has none.
    std::optional<std::filesystem::path> configHome;
    std::string bundleIdentifier;
    std::string applicationName;
    // The absolute path of the executable the session starts.
    std::optional<std::filesystem::path> executable;
  };
  // `writer` outlives the item.
  XdgAutostartLoginItem(Options options, FileWriter& writer);

  LoginItemStatus status() const override;
  Expected<void, LoginItemError> registerItem() override;
  Expected<void, LoginItemError> unregisterItem() override;
  // Desktop sessions keep no settings pane of autostart entries: false. An entry is never left
  // waiting for approval either.
  bool openSettings() override { return false; }

  // The entry's path; none without a config home.
  std::optional<std::filesystem::path> entryPath() const;
  // The entry registerItem() writes.
  std::string entryText() const;

 private:
  Options options_;
  FileWriter& writer_;
};

}  // namespace lumaro::platform
