#pragma once

// The coordinator's Bluetooth remotes alone, on the simulated host of a coordinator testbed and
// its virtual time: made of what the coordinator would make them of, over a recording fake of
// their port and published properties of their own, which a test sets as the other roles would.
// Their bridges reach the simulated Bluetooth host as the coordinator's would.

#include <memory>

#include "Foundation/Signal.h"
#include "Kestrune/model/CoordinatorDiagnosticEvent.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/model/RecordingBluetoothRemotesPort.h"

namespace kestrune::test {

class BluetoothRemotesTestbed {
 public:
  // The testbed outlives this one.
  explicit BluetoothRemotesTestbed(BridgeAppModelTestbed& bed) : bed_(bed) {}
  BluetoothRemotesTestbed(const BluetoothRemotesTestbed&) = delete;
  BluetoothRemotesTestbed& operator=(const BluetoothRemotesTestbed&) = delete;
  ~BluetoothRemotesTestbed() {
    remotes_.reset();
    bed_.workQueues().runDue();
    bed_.mainQueue().runDue();
  }

  // Makes the role (replacing one made before).
  BluetoothRemotes& make() {
    remotes_.reset();
    BridgeAppModelDependencies dependencies = bed_.dependencies();
    diagnostics_ = std::make_unique<CoordinatorDiagnosticRecorder>(
        bed_.settings().voiceAudio(), bed_.settings().onboarding(), dependencies.random,
        dependencies.events);
    const BridgeAppModelPlatform& platform = dependencies.platform;
    remotes_ = std::make_unique<BluetoothRemotes>(
        BluetoothRemotes::Services{
            .profiles = bed_.settings().profiles(),
            .preferences = bed_.settings().preferences(),
            .onboarding = bed_.settings().onboarding(),
            .voiceAudio = bed_.settings().voiceAudio(),
            .mainQueue = bed_.mainQueue(),
            .bluetooth = platform.bluetooth,
            .random = dependencies.random,
            .workspace = platform.workspace,
            .alerts = platform.alerts,
            .hidDevices = platform.hidDevices,
            .pairedBluetoothDevices = platform.pairedBluetoothDevices,
            .process = dependencies.process,
            .texts = dependencies.texts,
            .systemRoot = dependencies.systemRoot,
            .diagnostics = *diagnostics_,
            .objectWillChange = objectWillChange_,
        },
        published_,
        BluetoothRemotes::Writes{
            .connectionStatus = published_.connectionStatus,
            .isConnected = published_.isConnected,
            .connectedRemoteProfileIDs = published_.connectedRemoteProfileIDs,
            .remoteBatteryLevels = published_.remoteBatteryLevels,
            .remotePowerStates = published_.remotePowerStates,
            .remoteSystemDeviceNames = published_.remoteSystemDeviceNames,
            .remoteRecoveryStates = published_.remoteRecoveryStates,
        },
        port_);
    return *remotes_;
  }

  BluetoothRemotes& remotes() { return *remotes_; }
  BridgeAppModelPublished& published() { return published_; }
  RecordingBluetoothRemotesPort& port() { return port_; }
  // Raised when the cards must be drawn again without a published change.
  lumaro::Signal<>& objectWillChange() { return objectWillChange_; }

 private:
  BridgeAppModelTestbed& bed_;
  BridgeAppModelPublished published_;
  lumaro::Signal<> objectWillChange_;
  RecordingBluetoothRemotesPort port_;
  std::unique_ptr<CoordinatorDiagnosticRecorder> diagnostics_;
  std::unique_ptr<BluetoothRemotes> remotes_;
};

}  // namespace kestrune::test
