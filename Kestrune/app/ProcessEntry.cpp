#include "Kestrune/app/ProcessEntry.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/app/Application.h"
#include "Kestrune/app/ApplicationInstanceLock.h"
#include "Kestrune/app/ApplicationShell.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/app/KestruneAppDelegate.h"
#include "Kestrune/app/LinuxHost.h"
#include "Kestrune/app/RunningCopies.h"
#include "Kestrune/app/SimulationScenarioRunner.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/alerts/Alerts.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/pasteboard/Pasteboard.h"

namespace kestrune {

namespace {

constexpr std::string_view kSettingsScreenshotFolder = "KESTRUNE_SETTINGS_SCREENSHOT_DIR";
constexpr std::string_view kOnboardingScreenshotFolder = "KESTRUNE_ONBOARDING_SCREENSHOT_DIR";

std::optional<std::string> variableOf(const lumaro::platform::EnvironmentVariables& variables,
                                      std::string_view name) {
  const auto found = variables.find(std::string(name));
  if (found == variables.end()) {
    return std::nullopt;
  }
  return found->second;
}

// Without the lock a second copy could run as the application beside this one, both writing
// the same settings and stores: the process says why and ends (status 1).
int refuseWithoutLock(const std::string& reason) {
  lumaro::writeLog("APP INSTANCE phase=blocked result=lock_unavailable reason=" + reason);
  std::fprintf(stderr, "Single-instance lock unavailable: %s\n", reason.c_str());
  std::fprintf(stderr,
               "Kestrune: not starting without it, so that no second copy runs beside "
               "this one\n");
  return 1;
}

// The exit status of a later copy: 0 once a running copy took its addresses and files, else
// 1, said in the log and on standard error, since they would be lost.
int handOverResult(bool handedOver) {
  if (handedOver) {
    return 0;
  }
  lumaro::writeLog("APP INSTANCE phase=handover result=failed");
  std::fprintf(stderr, "Kestrune: the running copy could not be reached to take this launch\n");
  return 1;
}

// Brings the first running copy other than this process that can be reached forward.
bool activateFirstOtherCopy(RunningCopies& copies, std::int32_t self,
                            const std::vector<std::string>& items) {
  for (const RunningCopy& copy : copies.runningCopies()) {
    if (copy.processIdentifier != self && copies.activate(copy, items)) {
      return true;
    }
  }
  return false;
}

// Reads the scenario file named after "--check-scenario" as a scripted run would, without its
// WAV files, and says only what is wrong with it.
int checkScenario(const std::optional<std::string>& file) {
  if (!file) {
    std::fprintf(stderr, "Kestrune: --check-scenario needs the scenario file\n");
    return 2;
  }
  if (auto scenario = readSimulationScenario(*file); !scenario) {
    std::fprintf(stderr, "Kestrune: %s\n", scenario.error().c_str());
    return 1;
  }
  return 0;
}

// What the arguments ask for other than a launch, done; none for a launch.
std::optional<int> runCommandLineRequest(const CommandLineRequest& request,
                                         std::span<const std::string> arguments,
                                         const lumaro::platform::BundleInformation& bundle,
                                         DeveloperModes& modes) {
  using namespace command_line;
  if (std::holds_alternative<RunAgentConfiguration>(request)) {
    return modes.runAgentConfiguration({arguments.begin(), arguments.end()});
  }
  if (std::holds_alternative<ShowHelp>(request)) {
    std::fputs(std::string(commandLineHelp()).c_str(), stdout);
    return 0;
  }
  if (std::holds_alternative<ShowVersion>(request)) {
    std::fputs(versionText(bundle).c_str(), stdout);
    return 0;
  }
  if (const auto* refused = std::get_if<Refuse>(&request)) {
    std::fprintf(stderr, "Kestrune: %s\n", refused->reason.c_str());
    return 2;
  }
  if (const auto* check = std::get_if<CheckScenario>(&request)) {
    return checkScenario(check->file);
  }
  return std::nullopt;
}

// The screenshot mode the environment asks for, run; none when it asks for none. Its folder's
// mere presence counts, and the settings mode wins over the onboarding mode.
std::optional<int> runScreenshotMode(const lumaro::platform::EnvironmentVariables& variables,
                                     DeveloperModes& modes) {
  if (const auto folder = variableOf(variables, kSettingsScreenshotFolder)) {
    auto rendered = modes.renderSettingsScreenshots(
        *folder, variableOf(variables, "KESTRUNE_SETTINGS_SCREENSHOT_SIZE"),
        variableOf(variables, "KESTRUNE_SETTINGS_SCREENSHOT_APPEARANCE"),
        variableOf(variables, "KESTRUNE_SETTINGS_SCREENSHOT_LANGUAGE"));
    if (!rendered) {
      std::fprintf(stderr, "Settings screenshot rendering failed: %s\n", rendered.error().c_str());
      return 1;
    }
    return 0;
  }
  if (const auto folder = variableOf(variables, kOnboardingScreenshotFolder)) {
    auto rendered = modes.renderOnboardingScreenshots(
        *folder, variableOf(variables, "KESTRUNE_ONBOARDING_SCREENSHOT_APPEARANCE"));
    if (!rendered) {
      std::fprintf(stderr, "Onboarding screenshot rendering failed: %s\n",
                   rendered.error().c_str());
      return 1;
    }
    return 0;
  }
  return std::nullopt;
}

// A scenario played against the application: its runner, fed the log's lines while it lives.
struct ScriptedRun {
  ScriptedRun(PreparedScenario scenario, SimulationScenarioRunner::Devices devices,
              lumaro::MainQueue& queue, std::filesystem::path reportFolder, ScenarioLogTee& log)
      : runner(std::move(scenario), devices, queue,
               {std::move(reportFolder),
                [](const std::string& line) {
                  std::printf("%s\n", line.c_str());
                  std::fflush(stdout);
                },
                // The same end as the user's own SIGTERM.
                [] { std::raise(SIGTERM); }}),
        log(log) {
    log.attach(runner);
  }
  ~ScriptedRun() { log.detach(); }
  ScriptedRun(const ScriptedRun&) = delete;
  ScriptedRun& operator=(const ScriptedRun&) = delete;

  SimulationScenarioRunner runner;
  ScenarioLogTee& log;
};

// Seeds the scenario's remotes into the loaded settings and makes its runner; the report goes
// to "scenario" in the log folder.
std::unique_ptr<ScriptedRun> startScriptedRun(PreparedScenario scenario, Application& application,
                                              ScenarioLogTee& log) {
  const auto devices = SimulationScenarioRunner::Devices::of(application.host());
  const auto logFolder = application.host().paths.logFolder();
  if (!devices || !logFolder) {
    std::fprintf(stderr, "Kestrune: a scripted run needs the simulated host and its log folder\n");
    return nullptr;
  }
  std::printf(
      "SCENARIO every peer is simulated: the remotes, the desktop, the audio devices and the "
      "voice tool; the phrase the voice tool types is a stand-in's, not a transcription\n");
  seedScenarioRemotes(scenario.scenario, application.settings().profiles());
  return std::make_unique<ScriptedRun>(
      std::move(scenario), *devices, application.host().mainQueue(), *logFolder / "scenario", log);
}

}  // namespace

std::optional<std::string> qtPlatformOverride(const lumaro::platform::EnvironmentVariables& vars) {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    if (auto value = variableOf(vars, name); value && !value->empty()) {
      return std::nullopt;
    }
  }
  return "offscreen";
}

int UnavailableDeveloperModes::runAgentConfiguration(const std::vector<std::string>&) {
  std::fprintf(stderr, "Kestrune: the agent configuration command is not part of this build\n");
  return 1;
}

lumaro::Expected<void, std::string> UnavailableDeveloperModes::renderSettingsScreenshots(
    const std::filesystem::path&, std::optional<std::string>, std::optional<std::string>,
    std::optional<std::string>) {
  return lumaro::unexpected(std::string("the settings screenshots are not part of this build"));
}

lumaro::Expected<void, std::string> UnavailableDeveloperModes::renderOnboardingScreenshots(
    const std::filesystem::path&, std::optional<std::string>) {
  return lumaro::unexpected(std::string("the onboarding screenshots are not part of this build"));
}

int runApplication(lumaro::platform::ProcessEnvironment process,
                   lumaro::platform::BundleInformation bundle, const ProcessEntry& entry) {
  const std::span<const std::string> arguments =
      process.arguments.empty() ? std::span<const std::string>()
                                : std::span<const std::string>(process.arguments).subspan(1);
  const CommandLineRequest request = readCommandLine(arguments, entry.toolkitOptions);
  if (const auto status = runCommandLineRequest(request, arguments, bundle, entry.developerModes)) {
    return *status;
  }
  if (const auto status = runScreenshotMode(process.variables, entry.developerModes)) {
    return *status;
  }
  const std::vector<std::string>& items = std::get<command_line::Launch>(request).items;
  // A scripted run is read whole, voice files included, before anything starts.
  std::optional<PreparedScenario> scenario;
  if (const auto file = variableOf(process.variables, kSimulationScenarioVariable);
      file && !file->empty()) {
    auto prepared = prepareSimulationScenario(*file);
    if (!prepared) {
      std::fprintf(stderr, "Kestrune: %s\n", prepared.error().c_str());
      return 1;
    }
    scenario = std::move(*prepared);
  }
  auto made = makeHost(entry.clock, std::move(process), std::move(bundle));
  if (!made) {
    std::fprintf(stderr, "Kestrune: %s\n", made.error().description().c_str());
    return 1;
  }
  std::unique_ptr<Host> host = std::move(*made);
  const auto logFolder = host->paths.logFolder();
  std::fprintf(stderr, "Kestrune: running on the %s host; log folder: %s\n", host->name.c_str(),
               logFolder ? logFolder->c_str() : "none");
  // A scripted run echoes the log to standard error and checks its lines.
  ScenarioLogTee* scenarioLog = nullptr;
  auto log = std::make_unique<ApplicationLog>(
      *host, entry.workQueues,
      scenario ? ApplicationLog::SinkWrapper([&scenarioLog](lumaro::LogSink& logger) {
        auto tee = std::make_unique<ScenarioLogTee>(logger);
        scenarioLog = tee.get();
        return std::unique_ptr<lumaro::LogSink>(std::move(tee));
      })
               : ApplicationLog::SinkWrapper());
  if (const auto& link = log->logger->setAsideLogLink()) {
    std::fprintf(stderr,
                 "Kestrune: the log file was a symbolic link, which the log never writes "
                 "through; the link was moved to %s and the log goes to a new file\n",
                 link->c_str());
  }

  // Who else runs this application over the same support folder.
  const std::int32_t self = host->process.processId;
  auto copies = entry.makeRunningCopies(*host);
  copies->registerLaunch();
  const auto census = static_cast<long>(copies->runningCopies().size());
  lumaro::writeLog("APP INSTANCE phase=launch bundle_id=" + host->bundle.identifierOrDefault() +
                   " pid=" + std::to_string(self) +
                   " existing_instances=" + std::to_string(census) +
                   " other_instances=" + std::to_string(std::max(census - 1, 0L)));

  const auto lockFile = ApplicationInstanceLock::defaultLockURL(host->paths);
  if (!lockFile) {
    return refuseWithoutLock("application_support_missing");
  }
  auto acquisition = ApplicationInstanceLock::acquire(*lockFile);
  if (const auto* unavailable = std::get_if<ApplicationInstanceLock::Unavailable>(&acquisition)) {
    return refuseWithoutLock(unavailable->reason);
  }
  if (std::holds_alternative<ApplicationInstanceLock::HeldByAnotherInstance>(acquisition)) {
    lumaro::writeLog("APP INSTANCE phase=blocked result=existing_instance reason=lock_held");
    return handOverResult(activateFirstOtherCopy(*copies, self, items));
  }
  ApplicationInstanceLock lock = std::move(std::get<ApplicationInstanceLock>(acquisition));
  for (const RunningCopy& copy : copies->runningCopies()) {
    if (copy.processIdentifier != self && copy.finishedLaunching) {
      lumaro::writeLog(
          "APP INSTANCE phase=blocked result=existing_instance reason=finished_launch");
      return handOverResult(copies->activate(copy, items));
    }
  }

  // This process is the application: later launches reach it from now on, also while the
  // rest of its start-up runs.
  copies->startListening();
  EventLoop loop = entry.startEventLoop();
  attachMainQueue(*host, loop.mainQueue, std::move(loop.alerts), std::move(loop.pasteboard),
                  entry.workQueues);
  for (auto& line : hostBackendLines(*host)) {
    lumaro::writeLog(std::move(line));
  }
  if (scenario) {
    // The scenario's settings, written before the settings store reads them.
    lumaro::platform::UserDefaults defaults(*host->defaults, host->bundle.identifierOrDefault());
    writeScenarioDefaults(scenario->scenario, defaults);
  }
  Application application(std::move(host), std::move(log), entry.workQueues, loop.quit);
  std::unique_ptr<ScriptedRun> scripted;
  if (scenario) {
    scripted = startScriptedRun(std::move(*scenario), application, *scenarioLog);
    if (!scripted) {
      return 1;
    }
  }
  KestruneAppDelegate delegate(application, loop.shell, entry.workQueues, entry.bootSession,
                               entry.hidReportThreads);
  loop.shell.attach(application, delegate.model(), delegate.buttonProfileImportRequests(),
                    [&delegate](std::string_view reason) { delegate.terminate(reason); });
  loop.shell.updateDockActivationPolicy("launch");
  // What the launch hands the event loop ends before the delegate does.
  lumaro::MainQueueScope launching(loop.mainQueue);
  loop.observeActivation(launching.hop<>([&delegate] { delegate.applicationDidBecomeActive(); }));
  launching.post([&] {
    delegate.applicationDidFinishLaunching();
    if (scripted) {
      scripted->runner.start();
    }
    copies->announceFinishedLaunching(loop.mainQueue,
                                      launching.hop<std::vector<std::string>>(
                                          [&delegate](std::vector<std::string> activationItems) {
                                            delegate.handleActivation(activationItems);
                                          }));
    if (!items.empty()) {
      delegate.openURLs(items);
    }
  });
  const int status = loop.run();
  delegate.applicationWillTerminate();
  scripted.reset();
  launching.end();
  copies.reset();
  return status;
}

}  // namespace kestrune
