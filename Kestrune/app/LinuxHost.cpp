#include "Kestrune/app/LinuxHost.h"

#include "AppleRemoteHCIProtocol/AppleRemoteHCIProtocol.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/app/HostFamilies.h"
#include "Kestrune/remote_buttons/HIDKeyMappingService.h"
#include "Platform/accessibility/linux/AtspiAccessibility.h"
#include "Platform/accessibility/linux/AtspiBus.h"
#include "Platform/audio/linux/PulseAudioCaptureSystem.h"
#include "Platform/audio/linux/PulseAudioHardware.h"
#include "Platform/audio/linux/PulseAudioInputEngine.h"
#include "Platform/audio/linux/PulseAudioOutputEngine.h"
#include "Platform/audio/linux/SessionMicrophoneAuthorization.h"
#include "Platform/audio_file/linux/FfmpegAudioFileSystem.h"
#include "Platform/audio_file/linux/FfmpegAudioPlayers.h"
#include "Platform/authorization/linux/PlistFileAuthorizationRights.h"
#include "Platform/bluetooth/linux/BluezBluetoothLowEnergy.h"
#include "Platform/bluetooth/linux/BluezBus.h"
#include "Platform/bluetooth_pairing/linux/BluezPairedBluetoothDevices.h"
#include "Platform/child_process/linux/PosixSpawnChildProcesses.h"
#include "Platform/code_signing/linux/BundleCodeSigning.h"
#include "Platform/dbus/linux/BusEventLoop.h"
#include "Platform/defaults/InMemoryDefaultsBackend.h"
#include "Platform/events/linux/UinputInputSession.h"
#include "Platform/events/linux/X11GlobalEventMonitor.h"
#include "Platform/events/linux/X11InputSession.h"
#include "Platform/events/sim/SimGlobalEventMonitor.h"
#include "Platform/hid_devices/linux/UdevHidDeviceLister.h"
#include "Platform/hid_event_system/linux/EvdevHidEventSystem.h"
#include "Platform/hid_manager/linux/HidrawHidManagerSystem.h"
#include "Platform/hot_keys/linux/X11GlobalHotKeys.h"
#include "Platform/hot_keys/sim/SimGlobalHotKeys.h"
#include "Platform/login_item/linux/XdgAutostartLoginItem.h"
#include "Platform/system_log/linux/SyslogFailureReporter.h"
#include "Platform/trash/Trash.h"
#include "Platform/window_list/linux/EwmhWindowList.h"
#include "Platform/window_list/sim/SimWindowList.h"
#include "Platform/workspace/WorkspaceNoticeSource.h"
#include "Platform/workspace/linux/AtspiDesktopWindows.h"
#include "Platform/workspace/linux/DesktopEntryWorkspace.h"
#include "Platform/workspace/linux/EwmhDesktopWindows.h"
#include "Platform/workspace/linux/GioApplicationLauncher.h"
#include "Platform/workspace/linux/LogindWorkspaceNotices.h"
#include "Platform/xpc/linux/UnixSocketServiceConnector.h"

namespace kestrune {

namespace fs = std::filesystem;
using namespace lumaro::platform;
using namespace host_families;

namespace {

constexpr std::string_view kNoLinuxBackend = "no_linux_backend";
// Where the system bus listens when the environment names no other address.
constexpr const char* kSystemBusAddress = "unix:path=/run/dbus/system_bus_socket";

// The bus connections the Linux families read; the host keeps them, made before those families
// and outliving them.
struct LinuxConnections final : Host::Connections {
  // The thread that the system-bus connections (bluetoothd's, logind's) run on; it outlives them.
  std::unique_ptr<BusEventLoop> systemBus;
  // The desktop's accessibility bus, which the accessibility family and, on Wayland, the
  // workspace's windows read. None where the tree is simulated.
  std::unique_ptr<AtspiBus> atspiBus;
  // bluetoothd, which the Bluetooth families read.
  std::unique_ptr<BluezBus> bluezBus;
  // Where the workspace starts applications and waits for their windows.
  std::unique_ptr<lumaro::WorkQueue> applicationLaunches;
};

// The session's desktop names, in order, from XDG_CURRENT_DESKTOP's ":"-separated list.
std::vector<std::string> currentDesktopNames(const ProcessEnvironment& process) {
  std::vector<std::string> names;
  const std::string variable = process.variable("XDG_CURRENT_DESKTOP").value_or("");
  std::string_view list = variable;
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    if (const auto name = list.substr(0, colon); !name.empty()) {
      names.emplace_back(name);
    }
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
  }
  return names;
}

// The HID families over udev, the remotes' hidraw nodes and the event nodes' keymaps; they stay
// simulated where libudev gives nothing.
void addLinuxHidFamilies(Host& host) {
  std::vector<std::pair<std::int64_t, std::int64_t>> remotes;
  for (const auto& match : {xiaomiRemoteServices(), chromecastRemoteServices()}) {
    for (const std::int64_t product : match.products) {
      remotes.emplace_back(match.vendor, product);
    }
  }
  auto lister = UdevHidDeviceLister::make();
  auto managers = HidrawHidManagerSystem::make({.remotes = std::move(remotes)});
  auto events = EvdevHidEventSystem::make();
  if (!lister || !managers || !events) {
    for (HostFacilityRecord* family : std::initializer_list<HostFacilityRecord*>{
             &host.hidEventSystem, &host.hidDevices, &host.hidManagers}) {
      family->setBackend("sim", "udev_unavailable");
    }
    return;
  }
  // The simulated manager refers to the simulated list: it goes first.
  host.hidManagers.set(std::move(*managers), "hidraw");
  host.hidDevices.set(std::move(*lister), "udev");
  host.hidEventSystem.set(std::move(*events), "evdev");
}

// The input, hot-key and window-list families of the desktop session, over the simulated ones
// that addSimulatedDevices() made. The two events facilities always share a backend name.
void addDesktopInput(Host& host) {
  const std::string display = host.process.variable("DISPLAY").value_or("");
  switch (desktopSessionKind(host.process)) {
    case DesktopSessionKind::x11: {
      auto session = X11InputSession::open(display);
      auto hotKeys = X11GlobalHotKeys::open(host.mainQueue(), display);
      auto windows = EwmhWindowList::open(display);
      if (!session || !hotKeys || !windows) {
        host.globalEvents.setBackend("sim", "x11_unavailable");
        host.inputEvents.setBackend("sim", "x11_unavailable");
        host.hotKeys.setBackend("sim", "x11_unavailable");
        host.windowList.setBackend("sim", "x11_unavailable");
        return;
      }
      host.inputEvents.set(std::move(session), "x11");
      host.globalEvents.set(std::make_unique<X11GlobalEventMonitor>(host.mainQueue(), display),
                            "x11");
      host.hotKeys.set(std::move(hotKeys), "x11");
      host.windowList.set(std::move(windows), "ewmh");
      return;
    }
    case DesktopSessionKind::wayland: {
      auto hotKeys = std::make_unique<SimGlobalHotKeys>();
      hotKeys->refuseRegistrations(X11GlobalHotKeys::kParameterError);
      host.hotKeys.set(std::move(hotKeys), "sim", "wayland");
      auto windows = std::make_unique<SimWindowList>();
      windows->setUnreadable(true);
      host.windowList.set(std::move(windows), "sim", "wayland");
      auto session = UinputInputSession::open(host.uinputDevice);
      if (!session) {
        host.globalEvents.setBackend("sim", "no_uinput");
        host.inputEvents.setBackend("sim", "no_uinput");
        return;
      }
      // The device posts; nothing on Wayland lets a client watch input.
      auto monitor = std::make_unique<SimGlobalEventMonitor>(host.mainQueue());
      monitor->refuseInstallation(true);
      host.globalEvents.set(std::move(monitor), "uinput");
      host.inputEvents.set(std::move(session), "uinput");
      return;
    }
    case DesktopSessionKind::none:
      for (HostFacilityRecord* facility : std::initializer_list<HostFacilityRecord*>{
               &host.globalEvents, &host.inputEvents, &host.hotKeys, &host.windowList}) {
        facility->setBackend("sim", "no_display");
      }
      return;
  }
}

// The accessibility tree over AT-SPI in a desktop session, where the session bus says whether
// accessibility is on; it starts connecting as it is made, here before Qt's loop runs. Where the
// session has no display, or its X server does not answer (the simulated window list then reads the
// simulated tree), the tree stays simulated.
void addDesktopAccessibility(Host& host, LinuxConnections& connections) {
  if (desktopSessionKind(host.process) == DesktopSessionKind::none) {
    host.accessibility.setBackend("sim", "no_display");
    return;
  }
  if (host.windowList.entry().reason == "x11_unavailable") {
    host.accessibility.setBackend("sim", "x11_unavailable");
    return;
  }
  std::optional<std::string> sessionBus = host.process.variable("DBUS_SESSION_BUS_ADDRESS");
  if (!sessionBus || sessionBus->empty()) {
    if (auto runtime = host.process.variable("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) {
      sessionBus = "unix:path=" + *runtime + "/bus";
    }
  }
  connections.atspiBus =
      std::make_unique<AtspiBus>(AtspiBus::Options{.sessionBusAddress = sessionBus});
  host.accessibility.set(std::make_unique<AtspiAccessibility>(*connections.atspiBus), "atspi");
}

void attachLinuxLoopFamilies(Host& host, const lumaro::WorkQueueFactory& workQueues) {
  auto made = std::make_unique<LinuxConnections>();
  LinuxConnections& connections = *made;
  host.connections = std::move(made);
  const auto variable = [&host](const char* name, std::string fallback) {
    const auto found = host.process.variables.find(name);
    return found == host.process.variables.end() || found->second.empty() ? fallback
                                                                          : found->second;
  };
  if (host.paths.preferences) {
    addPreferenceFiles(host, *host.paths.preferences);
  } else {
    host.defaults.set(std::make_unique<InMemoryDefaultsBackend>(), "in_memory",
                      "no_preferences_folder");
  }
  addSimulatedDevices(host, kNoLinuxBackend);
  // bluetoothd, on the system bus: the bus thread is made here, before the families that read it.
  connections.systemBus = std::make_unique<BusEventLoop>();
  connections.bluezBus = std::make_unique<BluezBus>(
      host.mainQueue(), *connections.systemBus,
      BluezBus::Options{.address = variable("DBUS_SYSTEM_BUS_ADDRESS", kSystemBusAddress)});
  host.pairedBluetoothDevices.set(
      std::make_unique<BluezPairedBluetoothDevices>(*connections.bluezBus), "bluez");
  host.bluetooth.set(
      std::make_unique<BluezBluetoothLowEnergy>(host.mainQueue(), *connections.bluezBus), "bluez");
  addLinuxHidFamilies(host);
  addDesktopInput(host);
  addDesktopAccessibility(host, connections);
  // The user's session server.
  auto pulseHardware = std::make_unique<PulseAudioHardware>(PulseAudioHardware::Options{});
  PulseAudioHardware& pulse = *pulseHardware;
  host.audioHardware.set(std::move(pulseHardware), "pulseaudio");
  host.audioOutputEngines.set(
      std::make_unique<PulseAudioOutputEngineFactory>(PulseAudioOutputEngineFactory::Options{}),
      "pulseaudio");
  host.audioInputEngines.set(
      std::make_unique<PulseAudioInputEngineFactory>(PulseAudioInputEngineFactory::Options{}),
      "pulseaudio");
  host.audioCapture.set(
      std::make_unique<PulseAudioCaptureSystem>(pulse, PulseAudioCaptureSystem::Options{}),
      "pulseaudio");
  host.microphoneAuthorization.set(std::make_unique<SessionMicrophoneAuthorization>(), "session");
  host.audioFiles.set(std::make_unique<FfmpegAudioFileSystem>(), "ffmpeg");
  // Recordings play on the session server's default sink.
  host.audioPlayers.set(std::make_unique<FfmpegAudioPlayers>(FfmpegAudioPlayers::Options{}),
                        "ffmpeg_pulseaudio");
  host.loginItem.set(
      std::make_unique<XdgAutostartLoginItem>(
          XdgAutostartLoginItem::Options{host.paths.preferences, host.bundle.identifierOrDefault(),
                                         host.bundle.text("CFBundleName").value_or("Lumaro"),
                                         BundleInformation::currentExecutable()},
          *host.fileWriter),
      "xdg_autostart");
  host.childProcesses.set(std::make_unique<lumaro::platform::PosixSpawnChildProcesses>(),
                          "posix_spawn");
  // Addresses open through the desktop's opener, run as a child process, and applications and
  // settings panes through GIO's launcher; the running applications are those owning the X11
  // desktop's windows, or on Wayland those with windows on the accessibility bus.
  std::unique_ptr<DesktopWindows> desktopWindows;
  if (host.windowList.entry().backend == "ewmh") {
    desktopWindows = EwmhDesktopWindows::open(host.process.variable("DISPLAY").value_or(""));
  } else if (connections.atspiBus &&
             desktopSessionKind(host.process) == DesktopSessionKind::wayland) {
    desktopWindows = std::make_unique<AtspiDesktopWindows>(*connections.atspiBus);
  }
  constexpr std::string_view kLaunchQueueLabel = "workspace.launches";
  connections.applicationLaunches =
      workQueues ? workQueues(kLaunchQueueLabel)
                 : std::make_unique<lumaro::ThreadWorkQueue>(std::string(kLaunchQueueLabel));
  host.workspace.set(
      std::make_unique<DesktopEntryWorkspace>(
          host.paths.applications, &*host.childProcesses,
          DesktopEntryWorkspace::HandlerFolders{host.paths.defaultApplicationListFolders(),
                                                host.paths.programs},
          std::move(desktopWindows),
          DesktopEntryWorkspace::Opening{host.mainQueue(), *connections.applicationLaunches,
                                         std::make_unique<GioApplicationLauncher>(),
                                         currentDesktopNames(host.process)}),
      "desktop_entries");
  // The login manager's sleep and session notices, on the system bus.
  if (auto notices = LogindWorkspaceNotices::start(
          host.workspace->notificationCenter(), *connections.systemBus,
          {.busAddress = variable("DBUS_SYSTEM_BUS_ADDRESS", kSystemBusAddress),
           .sessionID = variable("XDG_SESSION_ID", "auto")})) {
    host.workspaceNotices.set(std::move(*notices), "logind");
  } else {
    host.workspaceNotices.set(nullptr, "none", "logind_unavailable");
  }
  // The installed HCI trace helper's rights database, socket and signing check.
  host.authorization.set(std::make_unique<PlistFileAuthorizationRights>(
                             fs::path(lumaro::hci::AppleRemoteHCIConstants::installedRootFolder) /
                                 lumaro::hci::AppleRemoteHCIConstants::rightsDatabase,
                             *host.fileWriter),
                         "plist_file");
  addSimulatedTrace(host, kNoLinuxBackend);
  host.serviceConnector.set(std::make_unique<UnixSocketServiceConnector>(
                                fs::path(lumaro::hci::AppleRemoteHCIConstants::socketFolder)),
                            "unix_socket");
  host.codeSigning.set(std::make_unique<BundleCodeSigning>(host.bundle), "bundle");
}

}  // namespace

std::unique_ptr<Host> makeLinuxHost(const lumaro::Clock& clock, ProcessEnvironment process,
                                    BundleInformation bundle) {
  auto paths = ApplicationPaths::fromEnvironment(process.variables);
  auto host = std::make_unique<Host>("linux", clock, std::move(process), std::move(bundle),
                                     std::move(paths));
  host->pathsBackend.setBackend("xdg");
  host->uinputDevice = UinputInputSession::kDevicePath;
  host->attachLoopFamilies = attachLinuxLoopFamilies;
  addSystemRandom(*host);
  host->failureReporter.set(std::make_unique<SyslogFailureReporter>(
                                host->bundle.bundleIdentifier().value_or("Lumaro"), "AppLogger"),
                            "syslog");
  if (host->paths.trash) {
    host->trash.set(std::make_unique<Trash>(*host->paths.trash, host->clock), "freedesktop");
  } else {
    host->trash.set(nullptr, "none", "no_data_folder");
  }
  return host;
}

std::string HostSelectionError::description() const {
  if (reason == Reason::missingStateFolder) {
    return std::string(kHostVariable) + "=sim needs a state folder: set HOME or XDG_STATE_HOME";
  }
  return std::string(kHostVariable) + " must be \"sim\" or \"linux\", not \"" + requested + "\"";
}

lumaro::Expected<std::unique_ptr<Host>, HostSelectionError> makeHost(const lumaro::Clock& clock,
                                                                     ProcessEnvironment process,
                                                                     BundleInformation bundle) {
  // A scripted run drives simulated remotes and desktop: it never reaches the real ones.
  const bool scripted = !process.variable(kSimulationScenarioVariable).value_or("").empty();
  const std::string requested = scripted ? "sim" : process.variable(kHostVariable).value_or("");
  if (requested.empty() || requested == "linux") {
    return makeLinuxHost(clock, std::move(process), std::move(bundle));
  }
  if (requested != "sim") {
    return lumaro::unexpected(
        HostSelectionError{HostSelectionError::Reason::unknownHost, requested});
  }
  const auto stateFolder = ApplicationPaths::fromEnvironment(process.variables).logFolder();
  if (!stateFolder) {
    return lumaro::unexpected(
        HostSelectionError{HostSelectionError::Reason::missingStateFolder, {}});
  }
  return makeSimHost(*stateFolder / "sim-host", clock, std::move(process), std::move(bundle));
}

lumaro::Expected<std::unique_ptr<Host>, HostSelectionError> makeHost(lumaro::MainQueue& mainQueue,
                                                                     ProcessEnvironment process,
                                                                     BundleInformation bundle) {
  auto host = makeHost(mainQueue.clock(), std::move(process), std::move(bundle));
  if (host) {
    attachMainQueue(**host, mainQueue);
  }
  return host;
}
}  // namespace kestrune
