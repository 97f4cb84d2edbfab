#pragma once

// The process entry's work, Qt-free: decides what this process is (the agent configuration
// command, the usage or version, a scenario file's check, a screenshot renderer, a later copy of
// the application that hands over to the running one, or the application), and for the application
// takes the single-instance lock, listens for later launches, starts the event loop, builds the
// object graph and its delegate and runs the loop. Main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Foundation/Expected.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/app/CommandLine.h"
#include "Kestrune/hid/HIDReportRunLoop.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/environment/ProcessEnvironment.h"

namespace lumaro {
class Clock;
class MainQueue;
}  // namespace lumaro

namespace lumaro::platform {
class Alerts;
class Pasteboard;
}  // namespace lumaro::platform

namespace kestrune {

class ApplicationShell;
class RunningCopies;
struct Host;

// "offscreen" when the process names no Qt platform and has no display to draw on (neither
// DISPLAY nor WAYLAND_DISPLAY); none otherwise.
std::optional<std::string> qtPlatformOverride(const lumaro::platform::EnvironmentVariables& vars);

// The developer modes that run instead of the application.
class DeveloperModes {
 public:
  virtual ~DeveloperModes() = default;
  // The agent configuration command with the arguments after the executable; its exit status.
  virtual int runAgentConfiguration(const std::vector<std::string>& arguments) = 0;
  // Render every screenshot into the folder; the error's description on failure.
  virtual lumaro::Expected<void, std::string> renderSettingsScreenshots(
      const std::filesystem::path& folder, std::optional<std::string> size,
      std::optional<std::string> appearance, std::optional<std::string> language) = 0;
  virtual lumaro::Expected<void, std::string> renderOnboardingScreenshots(
      const std::filesystem::path& folder, std::optional<std::string> appearance) = 0;
};

// The developer modes of a build that has none of them: each says so and fails.
class UnavailableDeveloperModes final : public DeveloperModes {
 public:
  int runAgentConfiguration(const std::vector<std::string>& arguments) override;
  lumaro::Expected<void, std::string> renderSettingsScreenshots(
      const std::filesystem::path& folder, std::optional<std::string> size,
      std::optional<std::string> appearance, std::optional<std::string> language) override;
  lumaro::Expected<void, std::string> renderOnboardingScreenshots(
      const std::filesystem::path& folder, std::optional<std::string> appearance) override;
};

// The event loop the application runs on, made once the process knows it runs as the
// application: its main queue, a call that runs the loop until it is asked to quit and gives
// the exit status, the call that asks it to quit, the shell's surfaces over it, and the
// toolkit's alerts and pasteboard.
struct EventLoop {
  lumaro::MainQueue& mainQueue;
  std::function<int()> run;
  std::function<void()> quit;
  ApplicationShell& shell;
  // Calls the function each time the application comes to the front.
  std::function<void(std::function<void()> becameActive)> observeActivation;
  // The alerts and alert sound over the loop's toolkit; none keeps the host's simulated ones.
  std::unique_ptr<lumaro::platform::Alerts> alerts;
  // The pasteboard over the loop's toolkit; none keeps the host's simulated one.
  std::unique_ptr<lumaro::platform::Pasteboard> pasteboard;
};

struct ProcessEntry {
  // The time the host reads until its main queue is attached; the same time as that queue's.
  const lumaro::Clock& clock;
  DeveloperModes& developerModes;
  // The running copies of the host's support folder.
  std::function<std::unique_ptr<RunningCopies>(const Host& host)> makeRunningCopies;
  // Starts the event loop (the Qt application object first); called at most once.
  std::function<EventLoop()> startEventLoop;
  // Every serial work queue of the application and its coordinator, and the running system's
  // boot session.
  lumaro::WorkQueueFactory workQueues;
  std::optional<std::string> bootSession;
  // How the HID monitors' report thread starts; none: as the system gives it. A run on virtual
  // time gives none, so that the reports arrive on the main queue.
  HIDReportRunLoop::ThreadHooks hidReportThreads = {};
  // The options the event loop's toolkit takes from the command line, let through to it.
  std::span<const ToolkitOption> toolkitOptions = {};
};

// The whole life of the process: returns its exit status (0 for a copy that handed over to a
// running one, and after "--help" or "--version"; 1 when no host can be made, a developer mode
// failed, the single-instance lock cannot be taken, no running copy took the hand-over or the
// scenario checked is refused, the refusal on standard error; 2 for an option neither the entry
// nor the toolkit takes and for "--check-scenario" without a file, before anything is made).
int runApplication(lumaro::platform::ProcessEnvironment process,
                   lumaro::platform::BundleInformation bundle, const ProcessEntry& entry);

}  // namespace kestrune
