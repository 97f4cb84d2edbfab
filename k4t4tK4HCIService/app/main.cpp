// The helper's process entry and its composition root: it picks the Linux backends, checks that
// it may run, restores what an earlier run left, and serves its clients on a Unix socket until
// SIGTERM or SIGINT stops it, when it gives back a lease still held. The environment may move its
// root folder, socket, client group, client program and idle time-out (tests do); unset, the
// installed values hold. "--print-paths" prints the values in force and touches nothing.

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "AppleRemoteHCIProtocol/AppleRemoteHCIProtocol.h"
#include "Foundation/dispatch/EventLoopMainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Foundation/files/HeldFolder.h"
#include "Platform/authorization/linux/PlistFileAuthorizationRights.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/child_process/linux/PosixSpawnChildProcesses.h"
#include "Platform/code_signing/linux/BundleCodeSigning.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/environment/ProcessEnvironment.h"
#include "Platform/signals/SignalSources.h"
#include "Platform/system_preferences/linux/PlistFileSystemPreferences.h"
#include "Platform/xpc/linux/UnixSocketServiceListener.h"
#include "k4t4tK4HCIService/HCIClientTrust.h"
#include "k4t4tK4HCIService/HCIConfigurationStore.h"
#include "k4t4tK4HCIService/HCIService.h"
#include "k4t4tK4HCIService/HCIServiceCoordinator.h"
#include "k4t4tK4HCIService/HCIServiceFolders.h"
#include "k4t4tK4HCIService/HCIServiceStartup.h"

namespace {

namespace fs = std::filesystem;
using namespace lumaro;
using namespace lumaro::hci;

// The installed values, and the environment variables that replace them.
constexpr const char* kRootVariable = "K4T4T_HCI_SERVICE_ROOT";
constexpr const char* kSocketVariable = "K4T4T_HCI_SERVICE_SOCKET";
constexpr const char* kGroupVariable = "K4T4T_HCI_SERVICE_GROUP";
constexpr const char* kClientVariable = "K4T4T_HCI_SERVICE_CLIENT";
constexpr const char* kIdleTimeoutVariable = "K4T4T_HCI_SERVICE_IDLE_TIMEOUT";
constexpr const char* kReloadVariable = "K4T4T_HCI_SERVICE_BLUETOOTH_RELOAD";
constexpr const char* kInstalledGroup = "k4t4t";
constexpr const char* kInstalledClient = "/usr/bin/Kestrune";
// Longer than a lease lasts without a request, so a peer dropped for silence holds nothing.
constexpr std::chrono::seconds kInstalledIdleTimeout(150);
constexpr auto kReloadTimeout = std::chrono::seconds(10);
constexpr std::string_view kPrintPathsArgument = "--print-paths";

std::string fromEnvironment(const platform::ProcessEnvironment& environment, const char* name,
                            std::string_view installed) {
  auto value = environment.variable(name);
  return value && !value->empty() ? *value : std::string(installed);
}

// Where the helper keeps its files and whom it serves.
struct ServiceSettings {
  fs::path root;
  fs::path socket;
  std::string group;
  fs::path client;
  std::optional<std::chrono::seconds> idleTimeout;  // none: not a whole number of seconds >= 1

  static ServiceSettings of(const platform::ProcessEnvironment& environment) {
    const std::string socket = platform::serviceSocketPath(
        AppleRemoteHCIConstants::socketFolder, AppleRemoteHCIConstants::machServiceName);
    const std::string idle = fromEnvironment(environment, kIdleTimeoutVariable,
                                             std::to_string(kInstalledIdleTimeout.count()));
    std::optional<std::chrono::seconds> idleTimeout;
    long long seconds = 0;
    if (const auto parsed = std::from_chars(idle.data(), idle.data() + idle.size(), seconds);
        parsed.ec == std::errc() && parsed.ptr == idle.data() + idle.size() && seconds >= 1) {
      idleTimeout = std::chrono::seconds(seconds);
    }
    return ServiceSettings{
        .root = fromEnvironment(environment, kRootVariable,
                                AppleRemoteHCIConstants::installedRootFolder),
        .socket = fromEnvironment(environment, kSocketVariable, socket),
        .group = fromEnvironment(environment, kGroupVariable, kInstalledGroup),
        .client = fromEnvironment(environment, kClientVariable, kInstalledClient),
        .idleTimeout = idleTimeout,
    };
  }

  void print() const {
    std::printf("root=%s\nsocket=%s\ngroup=%s\nclient=%s\nidle_timeout=%s\n", root.c_str(),
                socket.c_str(), group.c_str(), client.c_str(),
                idleTimeout ? std::to_string(idleTimeout->count()).c_str() : "invalid");
  }
};

std::optional<gid_t> groupNamed(const std::string& name) {
  struct group entry {};
  struct group* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
    return std::nullopt;
  }
  return found->gr_gid;
}

// Each line to standard output (flushed) and to the system log at the informational level.
void writeServiceLine(std::string_view event) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  const std::string line = serviceLogLine(event) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  const std::string text(event);
  ::syslog(LOG_INFO, "K4T4T_K4_HCI_SERVICE %s", text.c_str());
}

// The machinery the store works through, built once for either mode over the checked folders.
struct Backends {
  Backends(const fs::path& root, HeldFolders held)
      : folders(std::move(held)),
        preferences(root / "Library/Preferences", folders, folders),
        rights(root / AppleRemoteHCIConstants::rightsDatabase, folders, folders) {}

  // Every file of the helper is read and written through them.
  HeldFolders folders;
  platform::PlistFileSystemPreferences preferences;
  platform::PlistFileAuthorizationRights rights;
  platform::PosixSpawnChildProcesses processes;
  platform::SystemRandomSource random;
};

HCIConfigurationStoreSettings storeSettings(const platform::ProcessEnvironment& environment,
                                            const fs::path& root, uid_t user,
                                            std::optional<std::string> requirement) {
  // Linux's Bluetooth daemon reads none of these preferences, so the installed helper reloads
  // nothing unless a program is named.
  std::optional<BluetoothReloadCommand> reload;
  if (auto program = environment.variable(kReloadVariable); program && !program->empty()) {
    reload = BluetoothReloadCommand{*program, {}, kReloadTimeout};
  }
  return HCIConfigurationStoreSettings{
      .rootFolder = root,
      .effectiveUserId = user,
      .clientRequirement = std::move(requirement),
      .preferredLanguages = environment.preferredLanguages,
      .bluetoothReload = std::move(reload),
  };
}

}  // namespace

int main(int argc, char** argv) {
  // A client or a reader of the output that has gone must not end the helper mid-request: a write
  // to it fails instead.
  ::signal(SIGPIPE, SIG_IGN);
  ::openlog(std::string(AppleRemoteHCIConstants::machServiceName).c_str(), LOG_PID, LOG_DAEMON);
  const HCIServiceLog log = writeServiceLine;
  const auto environment = platform::ProcessEnvironment::current(argc, argv);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const ServiceSettings settings = ServiceSettings::of(environment);
  const fs::path root = serviceRootPath(settings.root);
  const uid_t user = ::geteuid();

  if (std::ranges::find(arguments, kPrintPathsArgument) != arguments.end()) {
    settings.print();
    return settings.idleTimeout ? 0 : 1;
  }

  if (isRestoreCommand(arguments)) {
    auto folders = holdServiceFolders(root, false, user);
    if (!folders) {
      log(folders.error());
      log("restore_command result=failed");
      return 1;
    }
    Backends backends(root, std::move(*folders));
    HCIConfigurationStore store(storeSettings(environment, root, user, std::nullopt),
                                backends.folders, backends.preferences, backends.rights,
                                backends.processes, backends.folders, backends.random);
    return runRestoreCommand(store, log);
  }

  const auto executable = platform::BundleInformation::currentExecutable();
  platform::BundleCodeSigning signing(executable
                                          ? platform::BundleInformation::forExecutable(*executable)
                                          : platform::BundleInformation());
  HCIClientTrust trust(signing);
  auto requirement = checkServiceStartup(user, trust, log);
  if (!requirement) {
    return 1;
  }
  auto folders = holdServiceFolders(root, true, user);
  if (!folders) {
    log(folders.error());
    return 1;
  }
  Backends backends(root, std::move(*folders));
  HCIConfigurationStore store(storeSettings(environment, root, user, requirement), backends.folders,
                              backends.preferences, backends.rights, backends.processes,
                              backends.folders, backends.random);
  ThreadWorkQueue expiries(std::string(AppleRemoteHCIConstants::machServiceName) + ".expiry");
  HCIServiceCoordinator coordinator(store, expiries, user, log);
  if (!restoreLeftoverConfiguration(store, log)) {
    return 1;
  }
  HCIService service(coordinator, *requirement, backends.random);
  // Whom the socket admits: without its group, only root could reach the helper.
  const auto group = groupNamed(settings.group);
  if (!group) {
    log("startup_failed reason=client_group_missing group=" + settings.group);
    return 1;
  }
  if (!settings.idleTimeout) {
    log(std::string("startup_failed reason=invalid_setting name=") + kIdleTimeoutVariable);
    return 1;
  }
  // SIGTERM and SIGINT end the serving loop below; a second one does not cut the stop short.
  EventLoopMainQueue mainQueue;
  platform::SignalSources stopSignals({SIGTERM, SIGINT}, mainQueue,
                                      [&mainQueue](int) { mainQueue.quit(); });
  log(startupEvent());

  auto listener = platform::UnixSocketServiceListener::open(platform::UnixSocketServiceSettings{
      .socketPath = settings.socket,
      .socketMode = 0660,
      .clientGroup = *group,
      .clientExecutable = settings.client,
      .idleTimeout = *settings.idleTimeout,
  });
  if (!listener) {
    log("startup_failed reason=listener_failed code=" + std::to_string(listener.error().code));
    return 1;
  }
  (*listener)->setDelegate(service);
  (*listener)->resume();
  if (auto published = (*listener)->publish(); !published) {
    log("startup_failed reason=listener_failed code=" + std::to_string(published.error().code));
    return 1;
  }
  mainQueue.run();
  // Stopped: the lease goes back before the sessions end, so none takes it again, and the
  // sessions' own release then finds it free.
  const bool restored = coordinator.stop();
  listener->reset();
  return restored ? 0 : 1;
}
