#pragma once

// The workspace of a Linux desktop: an application is installed when a desktop entry named
// "<bundle identifier>.desktop" lies in one of the application folders (ApplicationPaths
// gives the XDG ones). Running applications are not known: it answers none, opens nothing (the
// completion reports that no application was found, on a callback queue of its own) and
// activates nothing. Any thread; reads the file system on every lookup.

#include <memory>
#include <mutex>
#include <vector>

#include "Foundation/dispatch/SerialQueue.h"
#include "Platform/workspace/Workspace.h"

namespace lumaro::platform {

class DesktopEntryWorkspace final : public Workspace {
 public:
  // Searches the given folders in order.
  explicit DesktopEntryWorkspace(std::vector<std::filesystem::path> applicationFolders);
  ~DesktopEntryWorkspace() override;

  // The first desktop entry of that name; absent for an identifier that is not a plain file
  // name (empty, ".", "..", or holding a "/" or NUL).
  std::optional<std::filesystem::path> urlForApplication(
      std::string_view bundleIdentifier) const override;

  // Reads "<location>/Contents/Info.plist" (an XML property list of at most 1 MiB) and answers
  // its "CFBundleIdentifier" text.
  std::optional<std::string> bundleIdentifierOfApplication(
      const std::filesystem::path& location) const override;

  // Running applications are not known yet: none.
  std::optional<RunningApplication> frontmostApplication() const override;
  std::optional<RunningApplication> runningApplication(
      std::int32_t processIdentifier) const override;

  std::vector<RunningApplicationEntry> runningApplications() const override;
  void openApplication(const std::filesystem::path& location,
                       ApplicationOpenConfiguration configuration,
                       OpenCompletion completion) const override;
  bool activate(std::int32_t processIdentifier, bool allWindows) const override;
  // Refuses every address: no opener is wired to the desktop yet, and the desktop has none of
  // the macOS settings panes ("x-apple.systempreferences:") at all.
  bool openURL(std::string_view address) const override;

  const std::vector<std::filesystem::path>& folders() const { return folders_; }

 private:
  std::vector<std::filesystem::path> folders_;
  // Made on the first open; its thread runs the open completions.
  mutable std::mutex callbacksMutex_;
  mutable std::unique_ptr<lumaro::SerialQueue> callbacks_;
};

}  // namespace lumaro::platform
