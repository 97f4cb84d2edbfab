#pragma once

// The host's registry of installed applications, asked by bundle identifier, and of the running
// ones: the application in front, the application of a process, all of them in the system's
// order; opening an application at its location, bringing one to the front and opening an
// address (a web page, a settings pane); and the desktop's notices (sleep and wake, session
// switches, the application in front, the end of the application), the same for every backend.
// Implementations are safe to call from any thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/SystemError.h"
#include "Platform/workspace/ApplicationBundle.h"
#include "Platform/workspace/WorkspaceNotificationCenter.h"

namespace lumaro::platform {

// Whether an application shows in the Dock and the switcher (regular), only in menus
// (accessory), or never (prohibited); `other` for a policy the workspace does not name.
enum class ApplicationActivationPolicy { regular, accessory, prohibited, other };

// One running application as the workspace describes it.
struct RunningApplication {
  std::int32_t processIdentifier = 0;
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> localizedName;

  friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

// A running application as the system's list of them tells it, with its state.
struct RunningApplicationEntry {
  RunningApplicationEntry() = default;
  // Regular, neither active, hidden nor terminated, at no known location.
  RunningApplicationEntry(RunningApplication application)  // NOLINT: a plain widening
      : application(std::move(application)) {}

  RunningApplication application;
  // It is the application in front.
  bool isActive = false;
  bool isHidden = false;
  bool isTerminated = false;
  ApplicationActivationPolicy activationPolicy = ApplicationActivationPolicy::regular;
  // Where its bundle lies; none when the workspace cannot say.
  std::optional<std::filesystem::path> bundleLocation;

  friend bool operator==(const RunningApplicationEntry&, const RunningApplicationEntry&) = default;
};

struct ApplicationOpenConfiguration {
  // The opened application comes to the front.
  bool activates = true;
  // A running application is started again rather than brought forward.
  bool createsNewApplicationInstance = false;
};

// The scheme of an address ("melra" of "melra://launch"), in lower case: a letter, then
// letters, digits, "+", "-" or ".", before the first ":"; none when the address has no such one.
std::optional<std::string> urlScheme(std::string_view address);

// The address of a local file or folder: "file://" and its absolute path, every byte but the
// letters, digits, "-._~" and "/" written as "%XX", so that no character of a name changes what
// the address names.
std::string fileAddress(const std::filesystem::path& path);

class Workspace {
 public:
  // The opened application's process (none when no application runs), or why it could not be
  // opened, in the system's numbering.
  using OpenCompletion = std::function<void(std::optional<std::int32_t> processIdentifier,
                                            std::optional<SystemError> error)>;

  virtual ~Workspace() = default;

  // Where the application with this bundle identifier is installed; absent when none is.
  virtual std::optional<std::filesystem::path> urlForApplication(
      std::string_view bundleIdentifier) const = 0;
  // Where the application the desktop opens the address with is installed: the default handler
  // of the address's scheme; absent when none is, or the address has no valid scheme.
  virtual std::optional<std::filesystem::path> urlForApplicationToOpen(
      std::string_view address) const = 0;

  // The application whose window has the user's attention; none when the workspace cannot say.
  virtual std::optional<RunningApplication> frontmostApplication() const = 0;
  // The running application of the process; none when no application runs in it.
  virtual std::optional<RunningApplication> runningApplication(
      std::int32_t processIdentifier) const = 0;

  // What the application bundle at this location reports of itself; none when no file is there
  // or no bundle can be read there.
  virtual std::optional<ApplicationBundleInformation> applicationBundleInformation(
      const std::filesystem::path& location) const = 0;
  // The icon of the application at this location; none when it names none or none can be read.
  virtual std::optional<ApplicationIcon> iconForApplication(
      const std::filesystem::path& location) const = 0;

  // Every running application, in the system's order.
  virtual std::vector<RunningApplicationEntry> runningApplications() const = 0;

  // Opens the application at the location; the completion runs later on the workspace's
  // callback queue, never inline.
  virtual void openApplication(const std::filesystem::path& location,
                               ApplicationOpenConfiguration configuration,
                               OpenCompletion completion) const = 0;
  // Brings the running application of the process to the front, with all its windows when
  // asked; false when the workspace refused or no such application runs.
  virtual bool activate(std::int32_t processIdentifier, bool allWindows) const = 0;
  // Hands the address, as written, to the application the desktop opens such addresses with;
  // false when the workspace refused it or none takes it.
  virtual bool openURL(std::string_view address) const = 0;

  // The bundle identifier that the application bundle at this location reports; none when no
  // file is there, no bundle can be read there or the bundle names no identifier.
  std::optional<std::string> bundleIdentifierOfApplication(
      const std::filesystem::path& location) const {
    auto information = applicationBundleInformation(location);
    return information ? std::move(information->identifier) : std::nullopt;
  }

  bool isApplicationInstalled(std::string_view bundleIdentifier) const {
    return urlForApplication(bundleIdentifier).has_value();
  }

  // Where the desktop's notices are observed, and posted by whoever hears them from the host.
  WorkspaceNotificationCenter& notificationCenter() const { return notificationCenter_; }

 private:
  // Mutable: observing and posting leave the registry of applications as it is.
  mutable WorkspaceNotificationCenter notificationCenter_;
};

}  // namespace lumaro::platform
