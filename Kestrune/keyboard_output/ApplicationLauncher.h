#pragma once

// The outward steps of opening an application for a button: finding a preset's or a custom
// profile's application, opening it, reading what is in front (ApplicationLauncher), and bringing
// the input of an opened application forward (ApplicationFocuser, which ApplicationOpening
// implements). ApplicationOpening decides when each step runs; the injector hands it both.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

class ApplicationOpening;

// Any thread; an open's completion arrives on the workspace's callback queue.
class ApplicationLauncher {
 public:
  using URL = std::filesystem::path;
  using OpenCompletion = lumaro::platform::Workspace::OpenCompletion;

  virtual ~ApplicationLauncher() = default;

  // The location of the installed application of a preset's bundle identifier; none when there
  // is none.
  virtual std::optional<URL> presetApplicationURL(std::string_view bundleIdentifier) = 0;
  // Opens the preset's application at the location; the completion gets its process or the error.
  virtual void openPresetApplication(const URL& url, PresetApplication application,
                                     OpenCompletion completion) = 0;
  // The location of the profile's application; none when it cannot be found.
  virtual std::optional<URL> customApplicationURL(const CustomApplicationProfile& profile) = 0;
  // Opens the profile's application at the location, likewise.
  virtual void openCustomApplication(const URL& url, const CustomApplicationProfile& profile,
                                     OpenCompletion completion) = 0;
  // The application in front; none when there is none.
  virtual std::optional<lumaro::platform::RunningApplication> frontmostApplication() = 0;
};

// Starts bringing an opened application's input forward for a focus request; a request that is
// no longer the newest does nothing. Any thread.
class ApplicationFocuser {
 public:
  using URL = std::filesystem::path;

  virtual ~ApplicationFocuser() = default;

  // The composer or terminal focus of a preset that has one, in the process.
  virtual void focusApplication(const URL& url, PresetApplication application,
                                std::int32_t processIdentifier, std::uint64_t requestID) = 0;
  // The profile's focus strategy in the process.
  virtual void focusCustomApplication(const CustomApplicationProfile& profile,
                                      std::int32_t processIdentifier, std::uint64_t requestID) = 0;
};

// The host's launcher: the workspace's installed applications and frontmost application, a
// custom profile's path when its bundle matches, opening activated and never as a new instance,
// and this application's own bundle for its own bundle identifier. Built by whoever builds the
// injector; the workspace and the opening outlive it. Any thread.
class WorkspaceApplicationLauncher final : public ApplicationLauncher {
 public:
  // `ownBundleURL`: this application's own bundle; none: found like any other.
  WorkspaceApplicationLauncher(const lumaro::platform::Workspace& workspace,
                               const ApplicationOpening& opening, std::optional<URL> ownBundleURL);

  std::optional<URL> presetApplicationURL(std::string_view bundleIdentifier) override;
  void openPresetApplication(const URL& url, PresetApplication application,
                             OpenCompletion completion) override;
  std::optional<URL> customApplicationURL(const CustomApplicationProfile& profile) override;
  void openCustomApplication(const URL& url, const CustomApplicationProfile& profile,
                             OpenCompletion completion) override;
  std::optional<lumaro::platform::RunningApplication> frontmostApplication() override;

 private:
  const lumaro::platform::Workspace& workspace_;
  const ApplicationOpening& opening_;
  std::optional<URL> ownBundleURL_;
};

}  // namespace kestrune
