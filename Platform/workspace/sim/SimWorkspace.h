#pragma once

// A scripted workspace: tests install and remove applications by bundle identifier and read
// back which identifiers were asked for, in order; they launch and quit running applications
// and bring one to the front, and read back the addresses it was asked to open. With
// SimAccessibility it is the scripted desktop. Applications may be registered as the handlers of
// address schemes; the system's settings open the settings-pane links
// ("x-apple.systempreferences:") until that handler is removed. Any thread.

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Platform/workspace/Workspace.h"

namespace lumaro::platform {

class SimWorkspace final : public Workspace {
 public:
  std::optional<std::filesystem::path> urlForApplication(
      std::string_view bundleIdentifier) const override;
  std::optional<std::filesystem::path> urlForApplicationToOpen(
      std::string_view address) const override;

  std::optional<RunningApplication> frontmostApplication() const override;
  std::optional<RunningApplication> runningApplication(
      std::int32_t processIdentifier) const override;

  // What a placed bundle reports; only placed bundles are found.
  std::optional<ApplicationBundleInformation> applicationBundleInformation(
      const std::filesystem::path& location) const override;
  // The icon set for the location.
  std::optional<ApplicationIcon> iconForApplication(
      const std::filesystem::path& location) const override;

  std::vector<RunningApplicationEntry> runningApplications() const override;
  void openApplication(const std::filesystem::path& location,
                       ApplicationOpenConfiguration configuration,
                       OpenCompletion completion) const override;
  bool activate(std::int32_t processIdentifier, bool allWindows) const override;
  // Takes every address but those of a scheme whose handler was removed.
  bool openURL(std::string_view address) const override;

  // Every address opened so far, in order.
  std::vector<std::string> openedURLs() const;

  // One call of openApplication or activate, as asked.
  struct OpenRequest {
    std::filesystem::path location;
    bool activates = false;
    bool createsNewApplicationInstance = false;
  };
  struct ActivationRequest {
    std::int32_t processIdentifier = 0;
    bool allWindows = false;
    friend bool operator==(const ActivationRequest&, const ActivationRequest&) = default;
  };
  std::vector<OpenRequest> openRequests() const;
  std::vector<ActivationRequest> activationRequests() const;
  // The next open fails with the error and opens nothing.
  void failNextOpen(SystemError error);
  // The next open succeeds but reports no running application.
  void openNextWithoutApplication();
  // Activating the process is accepted but leaves the front as it is.
  void keepBehindOnActivation(std::int32_t processIdentifier);
  // Where open completions are posted from now on; without one they wait for
  // deliverCallbacks().
  void setCallbackQueue(std::function<void(std::function<void()>)> post);
  // Runs the open completions that are waiting, in order; how many ran.
  std::size_t deliverCallbacks();

  void installApplication(std::string bundleIdentifier, std::filesystem::path location);
  // A bundle lies at the location and reports the identifier (none: it reports no identifier).
  // Only placed bundles are found; the host's file system is never asked.
  void placeApplicationBundle(std::filesystem::path location,
                              std::optional<std::string> bundleIdentifier);
  // A bundle lies at the location and reports the information.
  void placeApplicationBundle(std::filesystem::path location,
                              ApplicationBundleInformation information);
  // The application at the location has the icon from now on.
  void setApplicationIcon(std::filesystem::path location, ApplicationIcon icon);
  // Every location whose bundle information was asked for so far, in order.
  std::vector<std::filesystem::path> bundleInformationLookups() const;
  void removeApplication(const std::string& bundleIdentifier);
  // The application at the location opens addresses of the scheme (any case) from now on.
  void registerURLHandler(std::string_view scheme, std::filesystem::path location);
  // No application opens addresses of the scheme from now on: none is found for them and
  // openURL refuses them, as on a desktop without such settings.
  void removeURLHandler(std::string_view scheme);
  // Every bundle identifier looked up so far, in order.
  std::vector<std::string> lookups() const;

  // The application starts running (in the background), or its description changes.
  void launchApplication(RunningApplication application);
  // The same with its state (its activity follows the front whatever the entry says).
  void launchApplication(RunningApplicationEntry entry);
  // The application stops running; when it was in front, no application is.
  void quitApplication(std::int32_t processIdentifier);
  // The running application of the process comes to the front; does nothing for another process.
  void activateApplication(std::int32_t processIdentifier);
  // No application is in front.
  void clearFrontmostApplication();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::filesystem::path, std::less<>> applications_;
  mutable std::vector<std::string> lookups_;
  std::map<std::filesystem::path, ApplicationBundleInformation> bundles_;
  std::map<std::filesystem::path, ApplicationIcon> icons_;
  mutable std::vector<std::filesystem::path> bundleInformationLookups_;
  // By lower-case scheme.
  std::map<std::string, std::filesystem::path, std::less<>> urlHandlers_{
      {"x-apple.systempreferences", "/System/Applications/System Settings.app"}};
  std::set<std::string, std::less<>> refusedSchemes_;
  RunningApplicationEntry describeLocked(const RunningApplicationEntry& entry) const;
  std::optional<std::string> bundleAtLocked(const std::filesystem::path& location) const;

  // Mutable: the desktop changes when the const interface opens or activates an application.
  mutable std::map<std::int32_t, RunningApplicationEntry> running_;
  mutable std::vector<std::int32_t> order_;
  mutable std::optional<std::int32_t> frontmost_;
  mutable std::int32_t nextProcessIdentifier_ = 70000;
  mutable std::vector<OpenRequest> opens_;
  mutable std::vector<ActivationRequest> activations_;
  mutable std::vector<std::string> openedURLs_;
  mutable std::optional<SystemError> nextOpenFailure_;
  mutable bool nextOpenWithoutApplication_ = false;
  std::set<std::int32_t> keptBehind_;
  std::function<void(std::function<void()>)> callbackQueue_;
  mutable std::vector<std::function<void()>> waitingCallbacks_;
};

}  // namespace lumaro::platform
