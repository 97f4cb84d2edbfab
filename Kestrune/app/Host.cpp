#include "Kestrune/app/Host.h"

#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/audio/DunsaloDevice.h"
#include "Platform/audio/linux/PulseAudioCaptureSystem.h"
#include "Platform/audio/linux/PulseAudioHardware.h"
#include "Platform/audio/linux/PulseAudioInputEngine.h"
#include "Platform/audio/linux/PulseAudioOutputEngine.h"
#include "Platform/audio/sim/SimAudioCaptureSystem.h"
#include "Platform/audio/sim/SimAudioHardware.h"
#include "Platform/audio/sim/SimAudioInputEngine.h"
#include "Platform/audio/sim/SimAudioOutputEngine.h"
#include "Platform/bluetooth/sim/SimBluetoothLowEnergy.h"
#include "Platform/bluetooth_pairing/sim/SimPairedBluetoothDevices.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/defaults/InMemoryDefaultsBackend.h"
#include "Platform/defaults/linux/PlistFileDefaultsBackend.h"
#include "Platform/events/sim/SimGlobalEventMonitor.h"
#include "Platform/events/sim/SimInputSession.h"
#include "Platform/hid_devices/sim/SimHidDeviceLister.h"
#include "Platform/hid_event_system/sim/SimHidEventSystem.h"
#include "Platform/hid_manager/sim/SimHidManagerSystem.h"
#include "Platform/hot_keys/sim/SimGlobalHotKeys.h"
#include "Platform/input_sources/sim/SimInputSources.h"
#include "Platform/login_item/linux/XdgAutostartLoginItem.h"
#include "Platform/login_item/sim/SimLoginItem.h"
#include "Platform/system_log/linux/SyslogFailureReporter.h"
#include "Platform/system_log/sim/CollectingFailureReporter.h"
#include "Platform/trash/Trash.h"
#include "Platform/window_list/sim/SimWindowList.h"
#include "Platform/workspace/linux/DesktopEntryWorkspace.h"
#include "Platform/workspace/sim/SimWorkspace.h"

namespace kestrune {

namespace fs = std::filesystem;
using namespace lumaro::platform;

namespace {

constexpr std::string_view kNoLinuxBackend = "no_linux_backend";

// The families that have no Linux backend yet run simulated on either host.
void addSimulatedDevices(Host& host, std::string_view reason) {
  host.hidEventSystem = std::make_unique<SimHidEventSystem>();
  host.backends.push_back({"hid_event_system", "sim", std::string(reason)});
  auto hidDevices = std::make_unique<SimHidDeviceLister>();
  // Remotes attached to the simulated HID manager are listed as attached devices too.
  host.hidManagers = std::make_unique<SimHidManagerSystem>(*hidDevices);
  host.hidDevices = std::move(hidDevices);
  host.backends.push_back({"hid_devices", "sim", std::string(reason)});
  host.backends.push_back({"hid_manager", "sim", std::string(reason)});
  host.pairedBluetoothDevices = std::make_unique<SimPairedBluetoothDevices>();
  host.backends.push_back({"bluetooth_pairing", "sim", std::string(reason)});
  host.bluetooth = std::make_unique<SimBluetoothLowEnergy>(host.mainQueue);
  host.backends.push_back({"bluetooth", "sim", std::string(reason)});
  host.inputSources = std::make_unique<SimInputSources>(host.mainQueue);
  host.backends.push_back({"input_sources", "sim", std::string(reason)});
  host.globalEvents = std::make_unique<SimGlobalEventMonitor>(host.mainQueue);
  host.inputEvents = std::make_unique<SimInputSession>();
  host.backends.push_back({"events", "sim", std::string(reason)});
  host.accessibility = std::make_unique<SimAccessibility>();
  host.backends.push_back({"accessibility", "sim", std::string(reason)});
  // The simulated window list follows the simulated accessibility tree's minimised windows.
  host.windowList = std::make_unique<SimWindowList>(host.accessibility.get());
  host.backends.push_back({"window_list", "sim", std::string(reason)});
  host.hotKeys = std::make_unique<SimGlobalHotKeys>();
  host.backends.push_back({"hot_keys", "sim", std::string(reason)});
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
  host.audioInputEngines = std::make_unique<SimAudioInputEngineFactory>(*host.audioHardware);
  host.backends.push_back({"audio_input_engine", "sim", std::string(reason)});
  host.audioCapture = std::make_unique<SimAudioCaptureSystem>();
  host.backends.push_back({"audio_capture", "sim", std::string(reason)});
}

void addSystemRandom(Host& host) {
  host.random = std::make_unique<SystemRandomSource>();
  host.backends.push_back({"random", "system", ""});
}

void addPreferenceFiles(Host& host, const fs::path& folder) {
  host.defaults =
      std::make_unique<PlistFileDefaultsBackend>(folder, *host.fileWriter, &host.mainQueue);
  host.backends.push_back({"defaults", "plist_files", ""});
}

}  // namespace

Host::Host(std::string name, lumaro::MainQueue& mainQueue, ProcessEnvironment process,
           BundleInformation bundle, ApplicationPaths paths)
    : name(std::move(name)),
      mainQueue(mainQueue),
      clock(mainQueue.clock()),
      process(std::move(process)),
      bundle(std::move(bundle)),
      paths(std::move(paths)),
      fileWriter(std::make_unique<lumaro::AtomicFileWriter>()) {}

Host::~Host() = default;

std::unique_ptr<Host> makeSimHost(const fs::path& root, lumaro::MainQueue& mainQueue,
                                  ProcessEnvironment process, BundleInformation bundle) {
  auto host = std::make_unique<Host>("sim", mainQueue, std::move(process), std::move(bundle),
                                     ApplicationPaths::underRoot(root));
  host->backends.push_back({"paths", "sim_root", ""});
  addSystemRandom(*host);
  addPreferenceFiles(*host, *host->paths.preferences);
  host->workspace = std::make_unique<SimWorkspace>();
  host->backends.push_back({"workspace", "sim", ""});
  addSimulatedDevices(*host, "");
  host->audioHardware = makeSimulatedAudioHardware();
  host->backends.push_back({"audio_hardware", "sim", ""});
  host->audioPlayerCallbacks = std::make_unique<lumaro::ThreadWorkQueue>(
      std::string(SimAudioOutputEngineFactory::kCallbackQueueLabel));
  host->audioOutputEngines = std::make_unique<SimAudioOutputEngineFactory>(
      *host->audioHardware, host->mainQueue, *host->audioPlayerCallbacks);
  host->backends.push_back({"audio_output_engine", "sim", ""});
  addSimulatedAudioInput(*host, "");
  host->failureReporter = std::make_unique<CollectingFailureReporter>();
  host->backends.push_back({"system_log", "sim", ""});
  host->trash = std::make_unique<Trash>(*host->paths.trash, host->clock);
  host->backends.push_back({"trash", "freedesktop", ""});
  host->loginItem = std::make_unique<SimLoginItem>();
  host->backends.push_back({"login_item", "sim", ""});
  return host;
}

std::unique_ptr<Host> makeLinuxHost(lumaro::MainQueue& mainQueue, ProcessEnvironment process,
                                    BundleInformation bundle) {
  auto paths = ApplicationPaths::fromEnvironment(process.variables);
  auto host = std::make_unique<Host>("linux", mainQueue, std::move(process), std::move(bundle),
                                     std::move(paths));
  host->backends.push_back({"paths", "xdg", ""});
  addSystemRandom(*host);
  if (host->paths.preferences) {
    addPreferenceFiles(*host, *host->paths.preferences);
  } else {
    host->defaults = std::make_unique<InMemoryDefaultsBackend>();
    host->backends.push_back({"defaults", "in_memory", "no_preferences_folder"});
  }
  host->workspace = std::make_unique<DesktopEntryWorkspace>(host->paths.applications);
  host->backends.push_back({"workspace", "desktop_entries", ""});
  addSimulatedDevices(*host, kNoLinuxBackend);
  // The user's session server.
  auto pulseHardware = std::make_unique<PulseAudioHardware>(PulseAudioHardware::Options{});
  PulseAudioHardware& pulse = *pulseHardware;
  host->audioHardware = std::move(pulseHardware);
  host->backends.push_back({"audio_hardware", "pulseaudio", ""});
  host->audioOutputEngines =
      std::make_unique<PulseAudioOutputEngineFactory>(PulseAudioOutputEngineFactory::Options{});
  host->backends.push_back({"audio_output_engine", "pulseaudio", ""});
  host->audioInputEngines =
      std::make_unique<PulseAudioInputEngineFactory>(PulseAudioInputEngineFactory::Options{});
  host->backends.push_back({"audio_input_engine", "pulseaudio", ""});
  host->audioCapture =
      std::make_unique<PulseAudioCaptureSystem>(pulse, PulseAudioCaptureSystem::Options{});
  host->backends.push_back({"audio_capture", "pulseaudio", ""});
  host->failureReporter = std::make_unique<SyslogFailureReporter>(
      host->bundle.bundleIdentifier().value_or("Lumaro"), "AppLogger");
  host->backends.push_back({"system_log", "syslog", ""});
  if (host->paths.trash) {
    host->trash = std::make_unique<Trash>(*host->paths.trash, host->clock);
    host->backends.push_back({"trash", "freedesktop", ""});
  } else {
    host->backends.push_back({"trash", "none", "no_data_folder"});
  }
  host->loginItem = std::make_unique<XdgAutostartLoginItem>(
      XdgAutostartLoginItem::Options{host->paths.preferences, host->bundle.identifierOrDefault(),
                                     host->bundle.text("CFBundleName").value_or("Lumaro"),
                                     BundleInformation::currentExecutable()},
      *host->fileWriter);
  host->backends.push_back({"login_item", "xdg_autostart", ""});
  return host;
}

lumaro::Expected<std::unique_ptr<Host>, std::string> makeHost(lumaro::MainQueue& mainQueue,
                                                              ProcessEnvironment process,
                                                              BundleInformation bundle) {
  const std::string requested = process.variable(kHostVariable).value_or("");
  if (requested.empty() || requested == "linux") {
    return makeLinuxHost(mainQueue, std::move(process), std::move(bundle));
  }
  if (requested != "sim") {
    return lumaro::unexpected(std::string(kHostVariable) + " must be \"sim\" or \"linux\", not \"" +
                              requested + "\"");
  }
  const auto stateFolder = ApplicationPaths::fromEnvironment(process.variables).logFolder();
  if (!stateFolder) {
    return lumaro::unexpected(std::string(kHostVariable) +
                              "=sim needs a state folder: set HOME or XDG_STATE_HOME");
  }
  return makeSimHost(*stateFolder / "sim-host", mainQueue, std::move(process), std::move(bundle));
}

std::vector<std::string> hostBackendLines(const Host& host) {
  std::vector<std::string> lines;
  for (const auto& entry : host.backends) {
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
