#pragma once

// A coordinator on the simulated host, on virtual time: the application's object graph over
// makeSimHost in a temporary folder, driven by a VirtualMainQueue, with the application's and the
// coordinator's work queues made virtual by label (no thread of their own), a scriptable Chromecast
// facade and the user defaults in memory behind a recorder of the keys read and written. A test
// arranges the settings and the user defaults first, then makes the coordinator with the boot
// session and audio devices it wants.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/app/Application.h"
#include "Kestrune/app/CoordinatorDependencies.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Kestrune/diagnostics/LogSegmentFiles.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/BridgeAppModelRoles.h"
#include "Kestrune/model/CoordinatorAssembly.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/alerts/sim/SimAlerts.h"
#include "Platform/audio/sim/SimAudioHardware.h"
#include "Platform/audio/sim/SimAudioOutputEngine.h"
#include "Platform/audio/sim/SimMicrophoneAuthorization.h"
#include "Platform/audio_file/sim/SimAudioFileSystem.h"
#include "Platform/audio_file/sim/SimAudioPlayers.h"
#include "Platform/bluetooth/sim/SimBluetoothLowEnergy.h"
#include "Platform/bluetooth_pairing/sim/SimPairedBluetoothDevices.h"
#include "Platform/defaults/InMemoryDefaultsBackend.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/events/sim/SimInputSession.h"
#include "Platform/hid_devices/sim/SimHidDeviceLister.h"
#include "Platform/hid_event_system/sim/SimHidEventSystem.h"
#include "Platform/hid_manager/sim/SimHidManagerSystem.h"
#include "Platform/window_list/sim/SimWindowList.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "tests/support/PlainTextLog.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/VirtualWorkQueueSet.h"
#include "tests/support/doubles/RecordingDefaultsBackend.h"
#include "tests/support/model/BridgeAppModelTestPeer.h"
#include "tests/support/model/FakeChromecastFeature.h"

namespace kestrune::test {

// A stored remote profile with the default mappings.
inline RemoteDeviceProfile remoteProfile(const lumaro::Uuid& id, XiaomiRemoteModel model,
                                         std::optional<lumaro::Uuid> bluetoothIdentifier = {}) {
  RemoteDeviceProfile profile;
  profile.id = id;
  profile.model = model;
  profile.bluetoothIdentifier = bluetoothIdentifier;
  return profile;
}

class BridgeAppModelTestbed {
 public:
  static constexpr const char* kBootSession = "boot-session-current";

  // `variables` join the process environment the coordinator reads; `bundle` is what the
  // application's bundle says of itself; `adjustHost` may put other backends into the simulated
  // host before the application is made of it.
  explicit BridgeAppModelTestbed(lumaro::platform::EnvironmentVariables variables = {},
                                 lumaro::platform::BundleInformation bundle = {},
                                 const std::function<void(Host&)>& adjustHost = {}) {
    auto host =
        makeSimHost(folder_.path(), mainQueue_, process(std::move(variables)), std::move(bundle));
    // The simulated players call back on a queue of the test's, run by workQueues().runDue(), in
    // place of the host's thread: what a player has played is then known at each step. The
    // engines are replaced before the thread they were made over goes.
    std::unique_ptr<lumaro::WorkQueue> playerCallbacks =
        workQueues_.factory()(lumaro::platform::SimAudioOutputEngineFactory::kCallbackQueueLabel);
    host->audioOutputEngines.set(std::make_unique<lumaro::platform::SimAudioOutputEngineFactory>(
                                     *host->audioHardware, mainQueue_, *playerCallbacks),
                                 "sim");
    host->audioPlayerCallbacks = std::move(playerCallbacks);
    if (adjustHost) {
      adjustHost(*host);
    }
    auto recorder = std::make_unique<lumaro::test::RecordingDefaultsBackend>(storedDefaults_);
    defaultsRecorder_ = recorder.get();
    host->defaults.set(std::move(recorder), "in_memory");
    application_ = std::make_unique<Application>(std::move(host), workQueues_.factory(), [] {});
  }
  BridgeAppModelTestbed(const BridgeAppModelTestbed&) = delete;
  BridgeAppModelTestbed& operator=(const BridgeAppModelTestbed&) = delete;
  ~BridgeAppModelTestbed() {
    model_.reset();
    workQueues_.runDue();
    mainQueue_.runDue();
  }

  lumaro::VirtualMainQueue& mainQueue() { return mainQueue_; }
  lumaro::test::VirtualWorkQueueSet& workQueues() { return workQueues_; }
  Application& application() { return *application_; }
  AppSettings& settings() { return application_->settings(); }
  lumaro::platform::UserDefaults& defaults() { return application_->standardDefaults(); }
  // Every key read or written in the user defaults since the last clear().
  lumaro::test::RecordingDefaultsBackend& defaultsRecorder() { return *defaultsRecorder_; }
  lumaro::platform::SimInputSession& inputEvents() {
    return static_cast<lumaro::platform::SimInputSession&>(*application_->host().inputEvents);
  }
  lumaro::platform::SimAccessibility& accessibility() {
    return static_cast<lumaro::platform::SimAccessibility&>(*application_->host().accessibility);
  }
  lumaro::platform::SimAudioOutputEngineFactory& audioOutputEngines() {
    return static_cast<lumaro::platform::SimAudioOutputEngineFactory&>(
        *application_->host().audioOutputEngines);
  }
  // Holds the virtual two-channel device and nothing else until a test adds devices.
  lumaro::platform::SimAudioHardware& audioHardware() {
    return static_cast<lumaro::platform::SimAudioHardware&>(*application_->host().audioHardware);
  }
  lumaro::platform::SimBluetoothLowEnergy& bluetooth() {
    return static_cast<lumaro::platform::SimBluetoothLowEnergy&>(*application_->host().bluetooth);
  }
  // Holds back every answer of the Bluetooth host for a day of virtual time, so that no bridge
  // reports a state within a scenario without remotes: a bridge's first report that no remote
  // is ready would otherwise let go of an output the scenario configured.
  void holdBluetoothAnswers() { bluetooth().setResponseLatency(std::chrono::hours(24)); }
  lumaro::platform::SimAudioFileSystem& audioFiles() {
    return static_cast<lumaro::platform::SimAudioFileSystem&>(*application_->host().audioFiles);
  }
  // Recordings play in these; a test ends a play with finishPlaying().
  lumaro::platform::SimAudioPlayers& audioPlayers() {
    return static_cast<lumaro::platform::SimAudioPlayers&>(*application_->host().audioPlayers);
  }
  lumaro::platform::SimAlerts& alerts() {
    return static_cast<lumaro::platform::SimAlerts&>(*application_->host().alerts);
  }
  // Where the fixed paths of the platform (installer receipts) are looked up.
  const std::filesystem::path& systemRoot() { return *application_->host().systemRoot; }
  lumaro::platform::SimMicrophoneAuthorization& microphoneAuthorization() {
    return static_cast<lumaro::platform::SimMicrophoneAuthorization&>(
        *application_->host().microphoneAuthorization);
  }
  // The coordinator's work queue made with the label; null when none was.
  lumaro::VirtualWorkQueue* workQueue(std::string_view label) {
    const std::vector<std::string> labels = workQueues_.labels();
    const std::vector<lumaro::VirtualWorkQueue*> queues = workQueues_.queues();
    for (std::size_t index = 0; index < labels.size(); ++index) {
      if (labels[index] == label) {
        return queues[index];
      }
    }
    return nullptr;
  }
  lumaro::platform::SimHidEventSystem& hidEventSystem() {
    return static_cast<lumaro::platform::SimHidEventSystem&>(*application_->host().hidEventSystem);
  }

  // Input Monitoring is setListenAccess here.
  lumaro::platform::SimHidManagerSystem& hidManagers() {
    return static_cast<lumaro::platform::SimHidManagerSystem&>(*application_->host().hidManagers);
  }
  // The attached HID devices and the paired Bluetooth devices the Siri Remotes are named from.
  lumaro::platform::SimHidDeviceLister& hidDevices() {
    return static_cast<lumaro::platform::SimHidDeviceLister&>(*application_->host().hidDevices);
  }
  lumaro::platform::SimPairedBluetoothDevices& pairedBluetoothDevices() {
    return static_cast<lumaro::platform::SimPairedBluetoothDevices&>(
        *application_->host().pairedBluetoothDevices);
  }
  lumaro::platform::SimWorkspace& workspace() {
    return static_cast<lumaro::platform::SimWorkspace&>(*application_->host().workspace);
  }
  // Its windows follow the simulated accessibility tree's minimised windows.
  lumaro::platform::SimWindowList& windowList() {
    return static_cast<lumaro::platform::SimWindowList&>(*application_->host().windowList);
  }

  // What the application delegate hands the coordinator, with the HID monitors on the main queue
  // and the scriptable Chromecast facade: what makeModel() makes the coordinator of, and what a
  // test makes one of its roles of.
  BridgeAppModelDependencies dependencies(
      std::optional<std::string> bootSession = std::string(kBootSession)) {
    auto dependencies =
        bridgeAppModelDependencies(*application_, workQueues_.factory(), std::move(bootSession));
    keepMonitorsOnTheMainQueue(dependencies);
    dependencies.makeChromecastFeature = [this](ChromecastNativeInput& nativeInput) {
      auto feature = std::make_unique<FakeChromecastFeature>(nativeInput);
      chromecast_ = feature.get();
      return feature;
    };
    return dependencies;
  }

  // Makes the coordinator (replacing one made before) as the application delegate would, with
  // the given boot session and first audio devices.
  BridgeAppModel& makeModel(std::optional<std::string> bootSession = std::string(kBootSession),
                            std::vector<AudioDeviceInfo> initialAudioDevices = {}) {
    destroyModel();
    auto made = dependencies(std::move(bootSession));
    made.initialAudioDevices = std::move(initialAudioDevices);
    return adopt(std::make_unique<CoordinatorAssembly>(std::move(made)));
  }
  // The same with the application's own Chromecast facade, the driver over the simulated
  // Bluetooth host; chromecast() is not to be used then.
  BridgeAppModel& makeModelWithChromecastDriver() {
    destroyModel();
    auto dependencies =
        bridgeAppModelDependencies(*application_, workQueues_.factory(), std::string(kBootSession));
    keepMonitorsOnTheMainQueue(dependencies);
    return adopt(std::make_unique<CoordinatorAssembly>(std::move(dependencies)));
  }
  // Makes the coordinator over an assembly the test made (replacing one made before), keeping
  // the assembly's roles.
  BridgeAppModel& adopt(std::unique_ptr<CoordinatorAssembly> assembly) {
    model_.reset();
    roles_.emplace(assembly->roles());
    model_ = std::make_unique<BridgeAppModel>(std::move(assembly));
    return *model_;
  }
  BridgeAppModel& model() { return *model_; }
  // Ends the coordinator, as the delegate does at termination.
  void destroyModel() {
    model_.reset();
    roles_.reset();
    chromecast_ = nullptr;
  }
  // The public diagnostic events recorded so far whose text has "component=<component>".
  std::vector<std::string> publicEvents(std::string_view component) {
    AppLogger& logger = application_->logger();
    logger.flush();
    std::vector<std::string> events;
    for (const std::string& message :
         lumaro::test::plainTextLogMessages(LogSegmentFiles::plaintextLogURL(logger.logURL()))) {
      if (message.find("component=" + std::string(component)) != std::string::npos) {
        events.push_back(message);
      }
    }
    return events;
  }
  // The Chromecast facade the coordinator made.
  FakeChromecastFeature& chromecast() { return *chromecast_; }
  BridgeAppModelTestPeer peer() { return BridgeAppModelTestPeer(*model_, *roles_); }
  // The coordinator's roles, as its assembly made them, for what its public members do not offer.
  BridgeAppModelRoles roles() { return *roles_; }

 private:
  // The HID monitors find no report thread, so that their devices and reports are handled on
  // the virtual main queue.
  static void keepMonitorsOnTheMainQueue(BridgeAppModelDependencies& dependencies) {
    dependencies.hidReportThreadHooks.loopAvailable = [](std::uint64_t) { return false; };
  }

  static lumaro::platform::ProcessEnvironment process(
      lumaro::platform::EnvironmentVariables variables) {
    lumaro::platform::ProcessEnvironment process;
    process.arguments = {"/opt/k4t4t/Kestrune"};
    process.variables = std::move(variables);
    process.variables.emplace("LUMARO_DIAGNOSTIC_PUBLIC_KEY_BASE64", "");
    return process;
  }

  lumaro::test::TemporaryFolder folder_;
  lumaro::VirtualMainQueue mainQueue_;
  lumaro::test::VirtualWorkQueueSet workQueues_{mainQueue_.virtualClock()};
  lumaro::platform::InMemoryDefaultsBackend storedDefaults_;
  lumaro::test::RecordingDefaultsBackend* defaultsRecorder_ = nullptr;
  std::unique_ptr<Application> application_;
  std::unique_ptr<BridgeAppModel> model_;
  // The roles of model_'s assembly, while model_ lives.
  std::optional<BridgeAppModelRoles> roles_;
  FakeChromecastFeature* chromecast_ = nullptr;
};

}  // namespace kestrune::test
