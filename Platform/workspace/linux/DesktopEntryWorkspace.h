#pragma once

// The workspace of a Linux desktop: an application is installed when a desktop entry named
// "<bundle identifier>.desktop" lies in one of the application folders (ApplicationPaths
// gives the XDG ones). Given the desktop's windows (DesktopWindows.h), the running applications
// are the processes that own them, in the windows' order, each named by the desktop entry that
// its windows' class matches (the entry's file name is the bundle identifier, its Name the
// application's name); the frontmost is the active window's; activating asks for the process's
// frontmost window. Without them no application is known to run and none is activated.
// Applications are opened from their desktop entries through a launcher, off the caller's
// queue, and settings-pane links through the desktop's settings entries; without a launcher
// neither opens. Other addresses are handed to the desktop's opener, xdg-open, as one argument
// of a child process, never through a shell. The entries are read once and again only after a
// folder changed (DesktopEntryIndex.h). Any thread.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Platform/child_process/ChildProcesses.h"
#include "Platform/workspace/Workspace.h"
#include "Platform/workspace/linux/ApplicationLauncher.h"
#include "Platform/workspace/linux/DesktopEntryIndex.h"
#include "Platform/workspace/linux/DesktopWindows.h"

namespace lumaro {
class MainQueue;
class SerialQueue;
class WorkQueue;
}  // namespace lumaro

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

  // How applications are opened: the launcher starts an entry's program on `launches`, where
  // the wait for the application's window runs too, bounded on the main queue's clock; each
  // completion is posted to `mainQueue`. Both queues outlive the workspace.
  struct Opening {
    lumaro::MainQueue& mainQueue;
    lumaro::WorkQueue& launches;
    std::unique_ptr<ApplicationLauncher> launcher;
    // The session's desktop names (XDG_CURRENT_DESKTOP's, in order), which decide the settings
    // entries shown on this desktop.
    std::vector<std::string> desktopNames;
  };

  // How long an opened application has to show a window, how often its windows are read, and
  // how long an application of the entry has to show one after the started program ended (a
  // program that hands over to a running instance, or starts the application and leaves).
  static constexpr lumaro::Duration kWindowWait = std::chrono::seconds(10);
  static constexpr lumaro::Duration kWindowPoll = std::chrono::milliseconds(100);
  static constexpr lumaro::Duration kHandOverWait = std::chrono::seconds(2);

  // Searches the given folders in order; opens addresses through `processes`, which outlives the
  // workspace, or refuses every address without it.
  explicit DesktopEntryWorkspace(std::vector<std::filesystem::path> applicationFolders,
                                 ChildProcesses* processes = nullptr,
                                 HandlerFolders handlerFolders = {},
                                 std::unique_ptr<DesktopWindows> windows = nullptr,
                                 std::optional<Opening> opening = std::nullopt);
  // Opens still waiting are dropped without their completions; a step of one that is running
  // is waited for, but not its launch: the launches under way are abandoned.
  ~DesktopEntryWorkspace() override;

  // The first desktop entry of that name; absent for an identifier that is not a plain file
  // name (empty, ".", "..", or holding a "/" or NUL).
  std::optional<std::filesystem::path> urlForApplication(
      std::string_view bundleIdentifier) const override;

  // The desktop entry of the scheme's handler ("x-scheme-handler/<scheme>"): from the
  // "[Default Applications]" of the first mimeapps.list naming one, its first installed entry
  // (the first application folder holding a desktop file of that name has one that is not
  // hidden, and its program is found); else the first desktop entry of the application folders,
  // in name order, whose MimeType lists it, leaving out the hidden ones and those that a hidden
  // entry of their name in an earlier folder deletes. For a settings-pane link, the first
  // installed entry of the desktop settings that stand for the pane (SettingsPanes.h) that this
  // desktop shows; none without a launcher.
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
  // Unless a new instance is asked for, an application of the entry that runs already is brought
  // to the front (when it activates) and answered. Otherwise the launcher starts the entry's
  // program; once the program's process owns a window (or, after it ended, an application of the
  // entry does within kHandOverWait) that application is answered, brought to the front when
  // it activates; a program that ended without one fails with the system's launch-failed status.
  // After kWindowWait a program still running is answered as it is. Without the desktop's
  // windows the started process is answered at once. Without a launcher the application is not
  // found. The completion runs on the main queue (without a launcher, on a thread of the
  // workspace's own).
  void openApplication(const std::filesystem::path& location,
                       ApplicationOpenConfiguration configuration,
                       OpenCompletion completion) const override;
  // Asks the desktop to activate the process's frontmost window.
  bool activate(std::int32_t processIdentifier, bool allWindows) const override;
  // A settings-pane link starts the entry urlForApplicationToOpen answers for it, and fails
  // without one. Any other address runs the opener with the address and answers whether it
  // succeeded (exit status 0 within a few seconds). Refuses an empty address, one the opener
  // would read as an option (leading "-") or holding a control character.
  bool openURL(std::string_view address) const override;

  const std::vector<std::filesystem::path>& folders() const { return folders_; }

 private:
  // The entry of the desktop-file identifier ("<id>.desktop") that the first folder holding one
  // has, when it is not hidden and its program is found.
  const DesktopEntryIndex::Entry* installedEntry(const DesktopEntryIndex::Entries& entries,
                                                 std::string_view desktopFileIdentifier) const;
  // The first installed entry of the settings standing for the pane that this desktop shows.
  std::optional<std::filesystem::path> settingsPaneEntry(std::string_view address) const;
  bool isProgramFound(const std::string& program) const;
  // The application of the window's process, named by its desktop entry where one matched.
  static RunningApplication applicationOf(const DesktopWindowOwner& owner,
                                          const DesktopEntryIndex::Entry* entry);

  // ---- Opening applications (DesktopEntryWorkspaceOpening.cpp), on the launch queue ----
  struct PendingOpen;
  // The running application whose desktop entry is the one at the location.
  std::optional<std::int32_t> runningInstance(const std::filesystem::path& location) const;
  void startOpen(const std::shared_ptr<PendingOpen>& open) const;
  void watchOpen(const std::shared_ptr<PendingOpen>& open) const;
  // Runs the open's next step after the delay, unless the workspace is ending.
  void scheduleOpenStep(const std::shared_ptr<PendingOpen>& open, lumaro::Duration delay,
                        void (DesktopEntryWorkspace::*step)(const std::shared_ptr<PendingOpen>&)
                            const) const;
  // Activates the application when asked to and posts the completion.
  void finishOpen(const std::shared_ptr<PendingOpen>& open,
                  std::optional<std::int32_t> processIdentifier,
                  std::optional<SystemError> error) const;
  lumaro::MonotonicTime now() const;

  std::vector<std::filesystem::path> folders_;
  std::unique_ptr<DesktopEntryIndex> index_;
  ChildProcesses* processes_;
  HandlerFolders handlerFolders_;
  std::unique_ptr<DesktopWindows> windows_;
  std::optional<Opening> opening_;
  // The next step of every open still waiting, by its number; none once the workspace ends.
  mutable std::mutex opensMutex_;
  mutable bool ending_ = false;
  mutable std::uint64_t nextOpen_ = 0;
  mutable std::map<std::uint64_t, lumaro::WorkItem> openSteps_;
  // Without a launcher: made on the first open; its thread reports that nothing was found.
  mutable std::unique_ptr<lumaro::SerialQueue> callbacks_;
};

}  // namespace lumaro::platform
