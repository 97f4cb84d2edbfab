#include "Kestrune/app/Host.h"

#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/app/HostFamilies.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/alerts/sim/SimAlerts.h"
#include "Platform/audio/DunsaloDevice.h"
#include "Platform/audio/sim/SimAudioCaptureSystem.h"
#include "Platform/audio/sim/SimAudioHardware.h"
#include "Platform/audio/sim/SimAudioInputEngine.h"
#include "Platform/audio/sim/SimAudioOutputEngine.h"
#include "Platform/audio/sim/SimMicrophoneAuthorization.h"
#include "Platform/audio_file/sim/SimAudioFileSystem.h"
#include "Platform/audio_file/sim/SimAudioPlayers.h"
#include "Platform/authorization/sim/SimAuthorizationRights.h"
#include "Platform/bluetooth/sim/SimBluetoothLowEnergy.h"
#include "Platform/bluetooth_pairing/sim/SimPairedBluetoothDevices.h"
#include "Platform/child_process/sim/SimChildProcesses.h"
#include "Platform/code_signing/sim/SimCodeSigning.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/defaults/linux/PlistFileDefaultsBackend.h"
#include "Platform/events/sim/SimGlobalEventMonitor.h"
#include "Platform/events/sim/SimInputSession.h"
#include "Platform/hid_devices/sim/SimHidDeviceLister.h"
#include "Platform/hid_event_system/sim/SimHidEventSystem.h"
#include "Platform/hid_manager/sim/SimHidManagerSystem.h"
#include "Platform/hot_keys/sim/SimGlobalHotKeys.h"
#include "Platform/input_sources/sim/SimInputSources.h"
#include "Platform/login_item/sim/SimLoginItem.h"
#include "Platform/packet_logger/sim/SimPacketLoggerService.h"
#include "Platform/pasteboard/sim/SimPasteboard.h"
#include "Platform/system_log/sim/CollectingFailureReporter.h"
#include "Platform/trash/Trash.h"
#include "Platform/window_list/sim/SimWindowList.h"
#include "Platform/workspace/WorkspaceNoticeSource.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "Platform/xpc/sim/SimServiceConnector.h"

namespace kestrune {

namespace fs = std::filesystem;
using namespace lumaro::platform;

namespace host_families {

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

void addSimulatedTrace(Host& host, std::string_view reason) {
  host.packetLogger.set(std::make_unique<SimPacketLoggerService>(*host.authorization), "sim",
                        std::string(reason));
}

void addSystemRandom(Host& host) {
  host.random.set(std::make_unique<SystemRandomSource>(), "system");
}

void addPreferenceFiles(Host& host, const fs::path& folder) {
  host.defaults.set(
      std::make_unique<PlistFileDefaultsBackend>(
          folder, *host.fileWriter,
          PlistFileDefaultsBackend::WriteBehind(host.mainQueue(), host.preferenceWrites.get())),
      "plist_files");
}

}  // namespace host_families

namespace {

using namespace host_families;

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

namespace {

void attachSimulatedLoopFamilies(Host& host, const lumaro::WorkQueueFactory& workQueues) {
  addPreferenceFiles(host, *host.paths.preferences);
  host.workspace.set(std::make_unique<SimWorkspace>(), "sim");
  host.workspaceNotices.set(nullptr, "none");
  addSimulatedDevices(host, "");
  addSimulatedBluetooth(host);
  host.audioHardware.set(makeSimulatedAudioHardware(), "sim");
  host.audioPlayerCallbacks =
      workQueues ? workQueues(SimAudioOutputEngineFactory::kCallbackQueueLabel)
                 : std::make_unique<lumaro::ThreadWorkQueue>(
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

}  // namespace

std::unique_ptr<Host> makeSimHost(const fs::path& root, const lumaro::Clock& clock,
                                  ProcessEnvironment process, BundleInformation bundle) {
  auto host = std::make_unique<Host>("sim", clock, std::move(process), std::move(bundle),
                                     ApplicationPaths::underRoot(root));
  host->pathsBackend.setBackend("sim_root");
  host->systemRoot = root / "System";
  host->attachLoopFamilies = attachSimulatedLoopFamilies;
  addSystemRandom(*host);
  host->failureReporter.set(std::make_unique<CollectingFailureReporter>(), "sim");
  host->trash.set(std::make_unique<Trash>(*host->paths.trash, host->clock), "freedesktop");
  return host;
}

void attachMainQueue(Host& host, lumaro::MainQueue& mainQueue,
                     std::unique_ptr<lumaro::platform::Alerts> alerts,
                     std::unique_ptr<lumaro::platform::Pasteboard> pasteboard,
                     const lumaro::WorkQueueFactory& workQueues) {
  host.mainQueue_ = &mainQueue;
  if (workQueues) {
    host.preferenceWrites = workQueues("preferences");
  }
  host.attachLoopFamilies(host, workQueues);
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
