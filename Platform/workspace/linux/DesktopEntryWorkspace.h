#pragma once

// The workspace of a Linux desktop: an application is installed when a desktop entry named
// "<bundle identifier>.desktop" lies in one of the application folders (ApplicationPaths
// gives the XDG ones). Given the desktop's windows (DesktopWindows.h), the running applications
// are the processes that own them, in the windows' order, each named by the desktop entry that
// its windows' class matches (the entry's file name is the bundle identifier, its Name the
// application's name); the frontmost is the active window's; activating asks for the process's
// frontmost window. Without them no application is known to run and none is activated. It opens
// no application (the completion reports that no application was found, on a callback queue of
// its own). Addresses are handed to the desktop's opener, xdg-open, as one argument of a child
// process, never through a shell. Any thread; reads the file system on every lookup.

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "Foundation/dispatch/SerialQueue.h"
#include "Platform/child_process/ChildProcesses.h"
#include "Platform/workspace/Workspace.h"
#include "Platform/workspace/linux/DesktopWindows.h"

namespace lumaro::platform {

class DesktopEntryWorkspace final : public Workspace {
 public:
  static constexpr std::string_view kOpenerPath = "/usr/bin/xdg-open";

  // Where the default handler of an address scheme is looked up.
  struct HandlerFolders {
    // Folders that may hold a mimeapps.list, most important first.
    std::vector<std::filesystem::path> defaultApplicationLists;
    // Where the program of a desktop entry is found when it names no folder.
    std::vector<std::filesystem::path> programs;
  };

  // Searches the given folders in order; opens addresses through `processes`, which outlives the
  // workspace, or refuses every address without it.
  explicit DesktopEntryWorkspace(std::vector<std::filesystem::path> applicationFolders,
                                 ChildProcesses* processes = nullptr,
                                 HandlerFolders handlerFolders = {},
                                 std::unique_ptr<DesktopWindows> windows = nullptr);
  ~DesktopEntryWorkspace() override;

  // The first desktop entry of that name; absent for an identifier that is not a plain file
  // name (empty, ".", "..", or holding a "/" or NUL).
  std::optional<std::filesystem::path> urlForApplication(
      std::string_view bundleIdentifier) const override;

  // The desktop entry of the scheme's handler ("x-scheme-handler/<scheme>"): from the
  // "[Default Applications]" of the first mimeapps.list naming one, its first installed entry
  // (the desktop file lies in an application folder and its program is found); else the first
  // desktop entry of the application folders, in name order, whose MimeType lists it.
  std::optional<std::filesystem::path> urlForApplicationToOpen(
      std::string_view address) const override;

  // For a desktop entry "<id>.desktop" (a file of at most 1 MiB with a "[Desktop Entry]"
  // group): the id, as urlForApplication names entries, and its Name. Otherwise reads
  // "<location>/Contents/Info.plist" (an XML property list of at most 1 MiB) and answers its
  // "CFBundleIdentifier", "CFBundleDisplayName" and "CFBundleName" texts.
  std::optional<ApplicationBundleInformation> applicationBundleInformation(
      const std::filesystem::path& location) const override;
  // A desktop entry's Icon (an image file or a theme's icon name); none for anything else.
  std::optional<ApplicationIcon> iconForApplication(
      const std::filesystem::path& location) const override;

  // The process of the active window; none without the desktop's windows.
  std::optional<RunningApplication> frontmostApplication() const override;
  std::optional<RunningApplication> runningApplication(
      std::int32_t processIdentifier) const override;

  // One entry per process that owns a window, regular, hidden when all its windows are, active
  // when it owns the active window, at its desktop entry when one matches.
  std::vector<RunningApplicationEntry> runningApplications() const override;
  void openApplication(const std::filesystem::path& location,
                       ApplicationOpenConfiguration configuration,
                       OpenCompletion completion) const override;
  // Asks the desktop to activate the process's frontmost window.
  bool activate(std::int32_t processIdentifier, bool allWindows) const override;
  // Runs the opener with the address and answers whether it succeeded (exit status 0 within
  // a few seconds). Refuses an empty address, one the opener would read as an option (leading
  // "-") or holding a control character, and the macOS settings panes
  // ("x-apple.systempreferences:"), which the desktop does not have.
  bool openURL(std::string_view address) const override;

  const std::vector<std::filesystem::path>& folders() const { return folders_; }

 private:
  // The desktop entry with this identifier when it is installed and its program is found.
  std::optional<std::filesystem::path> installedEntry(std::string_view desktopFileIdentifier) const;
  bool isProgramFound(const std::string& program) const;
  // The desktop entry whose StartupWMClass, file name or Name matches the window's class name
  // (then its instance name), ignoring ASCII case.
  std::optional<std::filesystem::path> entryForWindow(const DesktopWindowOwner& owner) const;
  // The application of the window's process, named by its desktop entry where one matched.
  RunningApplication applicationOf(const DesktopWindowOwner& owner,
                                   const std::optional<std::filesystem::path>& entry) const;

  std::vector<std::filesystem::path> folders_;
  ChildProcesses* processes_;
  HandlerFolders handlerFolders_;
  std::unique_ptr<DesktopWindows> windows_;
  // Made on the first open; its thread runs the open completions.
  mutable std::mutex callbacksMutex_;
  mutable std::unique_ptr<lumaro::SerialQueue> callbacks_;
};

}  // namespace lumaro::platform
