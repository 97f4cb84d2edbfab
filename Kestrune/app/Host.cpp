#include "Kestrune/app/Host.h"

#include "AppleRemoteHCIProtocol/AppleRemoteHCIProtocol.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/remote_buttons/HIDKeyMappingService.h"
#include "Platform/accessibility/linux/AtspiAccessibility.h"
#include "Platform/accessibility/linux/AtspiBus.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/alerts/sim/SimAlerts.h"
#include "Platform/audio/DunsaloDevice.h"
#include "Platform/audio/linux/PulseAudioCaptureSystem.h"
#include "Platform/audio/linux/PulseAudioHardware.h"
#include "Platform/audio/linux/PulseAudioInputEngine.h"
#include "Platform/audio/linux/PulseAudioOutputEngine.h"
#include "Platform/audio/linux/SessionMicrophoneAuthorization.h"
#include "Platform/audio/sim/SimAudioCaptureSystem.h"
#include "Platform/audio/sim/SimAudioHardware.h"
#include "Platform/audio/sim/SimAudioInputEngine.h"
#include "Platform/audio/sim/SimAudioOutputEngine.h"
#include "Platform/audio/sim/SimMicrophoneAuthorization.h"
#include "Platform/audio_file/linux/FfmpegAudioFileSystem.h"
#include "Platform/audio_file/linux/FfmpegAudioPlayers.h"
#include "Platform/audio_file/sim/SimAudioFileSystem.h"
#include "Platform/audio_file/sim/SimAudioPlayers.h"
#include "Platform/authorization/linux/PlistFileAuthorizationRights.h"
#include "Platform/authorization/sim/SimAuthorizationRights.h"
#include "Platform/bluetooth/linux/BluezBluetoothLowEnergy.h"
#include "Platform/bluetooth/linux/BluezBus.h"
#include "Platform/bluetooth/sim/SimBluetoothLowEnergy.h"
#include "Platform/bluetooth_pairing/linux/BluezPairedBluetoothDevices.h"
#include "Platform/bluetooth_pairing/sim/SimPairedBluetoothDevices.h"
#include "Platform/child_process/linux/PosixSpawnChildProcesses.h"
#include "Platform/child_process/sim/SimChildProcesses.h"
#include "Platform/code_signing/linux/BundleCodeSigning.h"
#include "Platform/code_signing/sim/SimCodeSigning.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/defaults/InMemoryDefaultsBackend.h"
#include "Platform/defaults/linux/PlistFileDefaultsBackend.h"
#include "Platform/events/linux/UinputInputSession.h"
#include "Platform/events/linux/X11GlobalEventMonitor.h"
#include "Platform/events/linux/X11InputSession.h"
#include "Platform/events/sim/SimGlobalEventMonitor.h"
#include "Platform/events/sim/SimInputSession.h"
#include "Platform/hid_devices/linux/UdevHidDeviceLister.h"
#include "Platform/hid_devices/sim/SimHidDeviceLister.h"
#include "Platform/hid_event_system/linux/EvdevHidEventSystem.h"
#include "Platform/hid_event_system/sim/SimHidEventSystem.h"
#include "Platform/hid_manager/linux/HidrawHidManagerSystem.h"
#include "Platform/hid_manager/sim/SimHidManagerSystem.h"
#include "Platform/hot_keys/linux/X11GlobalHotKeys.h"
#include "Platform/hot_keys/sim/SimGlobalHotKeys.h"
#include "Platform/input_sources/sim/SimInputSources.h"
#include "Platform/login_item/linux/XdgAutostartLoginItem.h"
#include "Platform/login_item/sim/SimLoginItem.h"
#include "Platform/packet_logger/sim/SimPacketLoggerService.h"
#include "Platform/pasteboard/sim/SimPasteboard.h"
#include "Platform/system_log/linux/SyslogFailureReporter.h"
#include "Platform/system_log/sim/CollectingFailureReporter.h"
#include "Platform/trash/Trash.h"
#include "Platform/window_list/linux/EwmhWindowList.h"
#include "Platform/window_list/sim/SimWindowList.h"
#include "Platform/workspace/WorkspaceNoticeSource.h"
#include "Platform/workspace/linux/AtspiDesktopWindows.h"
#include "Platform/workspace/linux/DesktopEntryWorkspace.h"
#include "Platform/workspace/linux/EwmhDesktopWindows.h"
#include "Platform/workspace/linux/LogindWorkspaceNotices.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "Platform/xpc/linux/UnixSocketServiceConnector.h"
#include "Platform/xpc/sim/SimServiceConnector.h"

namespace kestrune {

namespace fs = std::filesystem;
using namespace lumaro::platform;

namespace {

constexpr std::string_view kNoLinuxBackend = "no_linux_backend";
// Where the system bus listens when the environment names no other address.
constexpr const char* kSystemBusAddress = "unix:path=/run/dbus/system_bus_socket";

// The families that have no Linux backend yet run simulated on either host.
void addSimulatedDevices(Host& host, std::string_view reason) {
  const std::string why(reason);
  host.hidEventSystem.set(std::make_unique<SimHidEventSystem>(), "sim", why);
  auto hidDevices = std::make_unique<SimHidDeviceLister>();
  // Remotes attached to the simulated HID manager are listed as attached devices too.
  host.hidManagers.set(std::make_unique<SimHidManagerSystem>(*hidDevices), "sim", why);
  host.hidDevices.set(std::move(hidDevices), "sim", why);
  host.inputSources.set(std::make_unique<SimInputSources>(host.mainQueue()), "sim", why);
  host.globalEvents.set(std::make_unique<SimGlobalEventMonitor>(host.mainQueue()), "sim", why);
  host.inputEvents.set(std::make_unique<SimInputSession>(), "sim", why);
  host.accessibility.set(std::make_unique<SimAccessibility>(), "sim", why);
  // The simulated window list follows the simulated accessibility tree's minimised windows.
  host.windowList.set(std::make_unique<SimWindowList>(host.accessibility.get()), "sim", why);
  host.hotKeys.set(std::make_unique<SimGlobalHotKeys>(), "sim", why);
  host.alerts.set(std::make_unique<SimAlerts>(), "sim", why);
  host.pasteboard.set(std::make_unique<SimPasteboard>(), "sim", why);
}

void addSimulatedBluetooth(Host& host) {
  host.pairedBluetoothDevices.set(std::make_unique<SimPairedBluetoothDevices>(), "sim");
  host.bluetooth.set(std::make_unique<SimBluetoothLowEnergy>(host.mainQueue()), "sim");
}

// Simulated audio hardware with the virtual two-channel device the voice is played into,
// audible on both sides.
std::unique_ptr<AudioHardware> makeSimulatedAudioHardware() {
  SimAudioDeviceSide side;
  side.streams = {2};
  side.muted = false;
  side.volumeScalar = 1.0F;
  auto hardware = std::make_unique<SimAudioHardware>();
  hardware->addDevice({.uid = std::string(kDunsaloDeviceUID),
                       .name = std::string(kDunsaloDeviceName),
                       .transportType = AudioTransportType::virtualDevice,
                       .input = side,
                       .output = side});
  return hardware;
}

// Simulated engines over the host's audio hardware, and a simulated capture system.
void addSimulatedAudioInput(Host& host, std::string_view reason) {
  host.audioInputEngines.set(std::make_unique<SimAudioInputEngineFactory>(*host.audioHardware),
                             "sim", std::string(reason));
  host.audioCapture.set(std::make_unique<SimAudioCaptureSystem>(), "sim", std::string(reason));
}

// The trace service over the host's rights database; no host reaches the kernel's HCI monitor
// channel, which needs a Bluetooth kernel and CAP_NET_RAW.
void addSimulatedTrace(Host& host, std::string_view reason) {
  host.packetLogger.set(std::make_unique<SimPacketLoggerService>(*host.authorization), "sim",
                        std::string(reason));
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

void addSystemRandom(Host& host) {
  host.random.set(std::make_unique<SystemRandomSource>(), "system");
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
// accessibility is on; it connects on first use. Where the session has no display, or its X
// server does not answer (the simulated window list then reads the simulated tree), the tree
// stays simulated.
void addDesktopAccessibility(Host& host) {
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
  host.atspiBus = std::make_unique<AtspiBus>(AtspiBus::Options{.sessionBusAddress = sessionBus});
  host.accessibility.set(std::make_unique<AtspiAccessibility>(*host.atspiBus), "atspi");
}

void addPreferenceFiles(Host& host, const fs::path& folder) {
  host.defaults.set(
      std::make_unique<PlistFileDefaultsBackend>(
          folder, *host.fileWriter,
          PlistFileDefaultsBackend::WriteBehind(host.mainQueue(), host.preferenceWrites.get())),
      "plist_files");
}

}  // namespace

// Names each facility for its family, in the order the list of backends and the log give them.
Host::Host(std::string name, const lumaro::Clock& clock, ProcessEnvironment process,
           BundleInformation bundle, ApplicationPaths paths)
    : name(std::move(name)),
      clock(clock),
      process(std::move(process)),
      bundle(std::move(bundle)),
      paths(std::move(paths)),
      pathsBackend(facilities_, "paths"),
      random(facilities_, "random"),
      fileWriter(std::make_unique<lumaro::AtomicFileWriter>()),
      defaults(facilities_, "defaults"),
      workspace(facilities_, "workspace"),
      workspaceNotices(facilities_, "workspace_notices"),
      hidEventSystem(facilities_, "hid_event_system"),
      hidDevices(facilities_, "hid_devices"),
      hidManagers(facilities_, "hid_manager"),
      pairedBluetoothDevices(facilities_, "bluetooth_pairing"),
      bluetooth(facilities_, "bluetooth"),
      inputSources(facilities_, "input_sources"),
      globalEvents(facilities_, "events"),
      inputEvents(facilities_, "events"),
      accessibility(facilities_, "accessibility"),
      windowList(facilities_, "window_list"),
      hotKeys(facilities_, "hot_keys"),
      alerts(facilities_, "alerts"),
      pasteboard(facilities_, "pasteboard"),
      audioHardware(facilities_, "audio_hardware"),
      audioOutputEngines(facilities_, "audio_output_engine"),
      audioInputEngines(facilities_, "audio_input_engine"),
      audioCapture(facilities_, "audio_capture"),
      microphoneAuthorization(facilities_, "microphone_authorization"),
      audioFiles(facilities_, "audio_file"),
      audioPlayers(facilities_, "audio_player"),
      failureReporter(facilities_, "system_log"),
      trash(facilities_, "trash"),
      loginItem(facilities_, "login_item"),
      childProcesses(facilities_, "child_process"),
      authorization(facilities_, "authorization"),
      packetLogger(facilities_, "packet_logger"),
      serviceConnector(facilities_, "xpc"),
      codeSigning(facilities_, "code_signing") {}

Host::~Host() = default;

lumaro::MainQueue& Host::mainQueue() const {
  return *mainQueue_;
}

std::vector<HostBackend> Host::backends() const {
  std::vector<HostBackend> entries;
  for (const HostFacilityRecord* facility : facilities_) {
    if (entries.empty() || entries.back() != facility->entry()) {
      entries.push_back(facility->entry());
    }
  }
  return entries;
}

std::unique_ptr<Host> makeSimHost(const fs::path& root, const lumaro::Clock& clock,
                                  ProcessEnvironment process, BundleInformation bundle) {
  auto host = std::make_unique<Host>("sim", clock, std::move(process), std::move(bundle),
                                     ApplicationPaths::underRoot(root));
  host->pathsBackend.setBackend("sim_root");
  host->systemRoot = root / "System";
  addSystemRandom(*host);
  host->failureReporter.set(std::make_unique<CollectingFailureReporter>(), "sim");
  host->trash.set(std::make_unique<Trash>(*host->paths.trash, host->clock), "freedesktop");
  return host;
}

std::unique_ptr<Host> makeLinuxHost(const lumaro::Clock& clock, ProcessEnvironment process,
                                    BundleInformation bundle) {
  auto paths = ApplicationPaths::fromEnvironment(process.variables);
  auto host = std::make_unique<Host>("linux", clock, std::move(process), std::move(bundle),
                                     std::move(paths));
  host->pathsBackend.setBackend("xdg");
  host->uinputDevice = UinputInputSession::kDevicePath;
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

namespace {

void attachSimulatedLoopFamilies(Host& host) {
  addPreferenceFiles(host, *host.paths.preferences);
  host.workspace.set(std::make_unique<SimWorkspace>(), "sim");
  host.workspaceNotices.set(nullptr, "none");
  addSimulatedDevices(host, "");
  addSimulatedBluetooth(host);
  host.audioHardware.set(makeSimulatedAudioHardware(), "sim");
  host.audioPlayerCallbacks = std::make_unique<lumaro::ThreadWorkQueue>(
      std::string(SimAudioOutputEngineFactory::kCallbackQueueLabel));
  host.audioOutputEngines.set(
      std::make_unique<SimAudioOutputEngineFactory>(*host.audioHardware, host.mainQueue(),
                                                    *host.audioPlayerCallbacks),
      "sim");
  addSimulatedAudioInput(host, "");
  host.microphoneAuthorization.set(std::make_unique<SimMicrophoneAuthorization>(), "sim");
  host.audioFiles.set(std::make_unique<SimAudioFileSystem>(), "sim");
  host.audioPlayers.set(std::make_unique<SimAudioPlayers>(), "sim");
  host.loginItem.set(std::make_unique<SimLoginItem>(), "sim");
  host.childProcesses.set(std::make_unique<SimChildProcesses>(), "sim");
  host.authorization.set(std::make_unique<SimAuthorizationRights>(), "sim");
  addSimulatedTrace(host, "");
  // No helper answers, and the process carries no signing information.
  host.serviceConnector.set(std::make_unique<SimServiceConnector>(), "sim");
  host.codeSigning.set(std::make_unique<SimCodeSigning>(), "sim");
}

void attachLinuxLoopFamilies(Host& host) {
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
  // bluetoothd, on the system bus: its thread is made here, before the families that read it.
  host.bluezBus = std::make_unique<BluezBus>(
      host.mainQueue(),
      BluezBus::Options{.address = variable("DBUS_SYSTEM_BUS_ADDRESS", kSystemBusAddress)});
  host.pairedBluetoothDevices.set(std::make_unique<BluezPairedBluetoothDevices>(*host.bluezBus),
                                  "bluez");
  host.bluetooth.set(std::make_unique<BluezBluetoothLowEnergy>(host.mainQueue(), *host.bluezBus),
                     "bluez");
  addLinuxHidFamilies(host);
  addDesktopInput(host);
  addDesktopAccessibility(host);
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
  // Addresses open through the desktop's opener, run as a child process; the running
  // applications are those owning the X11 desktop's windows, or on Wayland those with windows
  // on the accessibility bus.
  std::unique_ptr<DesktopWindows> desktopWindows;
  if (host.windowList.entry().backend == "ewmh") {
    desktopWindows = EwmhDesktopWindows::open(host.process.variable("DISPLAY").value_or(""));
  } else if (host.atspiBus && desktopSessionKind(host.process) == DesktopSessionKind::wayland) {
    desktopWindows = std::make_unique<AtspiDesktopWindows>(*host.atspiBus);
  }
  host.workspace.set(std::make_unique<DesktopEntryWorkspace>(
                         host.paths.applications, &*host.childProcesses,
                         DesktopEntryWorkspace::HandlerFolders{
                             host.paths.defaultApplicationListFolders(), host.paths.programs},
                         std::move(desktopWindows)),
                     "desktop_entries");
  // The login manager's sleep and session notices, on the system bus.
  if (auto notices = LogindWorkspaceNotices::start(
          host.workspace->notificationCenter(),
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

void attachMainQueue(Host& host, lumaro::MainQueue& mainQueue,
                     std::unique_ptr<lumaro::platform::Alerts> alerts,
                     std::unique_ptr<lumaro::platform::Pasteboard> pasteboard,
                     const lumaro::WorkQueueFactory& workQueues) {
  host.mainQueue_ = &mainQueue;
  if (workQueues) {
    host.preferenceWrites = workQueues("preferences");
  }
  if (host.name == "sim") {
    attachSimulatedLoopFamilies(host);
  } else {
    attachLinuxLoopFamilies(host);
  }
  if (alerts) {
    host.alerts.set(std::move(alerts), "qt");
  }
  if (pasteboard) {
    host.pasteboard.set(std::move(pasteboard), "qt");
  }
}

std::unique_ptr<Host> makeSimHost(const fs::path& root, lumaro::MainQueue& mainQueue,
                                  ProcessEnvironment process, BundleInformation bundle,
                                  const lumaro::WorkQueueFactory& workQueues) {
  auto host = makeSimHost(root, mainQueue.clock(), std::move(process), std::move(bundle));
  attachMainQueue(*host, mainQueue, nullptr, nullptr, workQueues);
  return host;
}

DesktopSessionKind desktopSessionKind(const ProcessEnvironment& process) {
  const auto set = [&process](std::string_view name) {
    return !process.variable(name).value_or("").empty();
  };
  if (process.variable("XDG_SESSION_TYPE") == "wayland" || set("WAYLAND_DISPLAY")) {
    return DesktopSessionKind::wayland;
  }
  return set("DISPLAY") ? DesktopSessionKind::x11 : DesktopSessionKind::none;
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

std::vector<std::string> hostBackendLines(const Host& host) {
  std::vector<std::string> lines;
  for (const auto& entry : host.backends()) {
    std::string line =
        "HOST BACKEND host=" + host.name + " family=" + entry.family + " backend=" + entry.backend;
    if (!entry.reason.empty()) {
      line += " reason=" + entry.reason;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace kestrune
