#pragma once

// The coordinator's wiring: the injected services, the published state and the relays that
// announce its changes, the diagnostics recorder, the nine roles, the adapters through which each
// role reaches the others, and the Siri Remote's facade made on first use. It builds all of it in
// its fixed order and installs the callbacks; it starts nothing. BridgeAppModel owns one and
// forwards its members to the roles here. Only the coordinator's own source files, its tests and
// its benchmarks include this header: a test or benchmark that needs a role makes the assembly,
// keeps its roles() and hands it to the coordinator. Main queue only.

#include <memory>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/model/BridgeAppModelDependencies.h"
#include "Kestrune/model/BridgeAppModelRoles.h"

namespace kestrune {

class CoordinatorDiagnosticRecorder;
class RemoteNativeKeyMapper;
class SiriRemoteFeatureIntegration;
struct BridgeAppModelPublished;
struct RemoteNativeKeyFamily;

class CoordinatorAssembly final {
 public:
  // Builds the coordinator's collaborators, state and roles in their fixed order, then installs
  // the callbacks on them and on the settings; starts nothing.
  explicit CoordinatorAssembly(BridgeAppModelDependencies dependencies);
  // Stops announcing published changes first; then the roles go before the adapters they call,
  // and those before the state and the services they read.
  ~CoordinatorAssembly();
  CoordinatorAssembly(const CoordinatorAssembly&) = delete;
  CoordinatorAssembly& operator=(const CoordinatorAssembly&) = delete;

  // The roles, each offering its operations and queries, never its state.
  BridgeAppModelRoles roles() const {
    return BridgeAppModelRoles{
        .audioPath = *audioPath_,
        .bluetoothRemotes = *bluetoothRemotes_,
        .buttonRoad = *buttonRoad_,
        .chromecastRemote = *chromecastRemote_,
        .companionRemotes = *companionRemotes_,
        .macMicrophoneFront = *macMicrophoneFront_,
        .recordingsAndTranscripts = *recordingsAndTranscripts_,
        .lifecycle = *lifecycle_,
        .voiceRoad = *voiceRoad_,
    };
  }

  // The services, the platform, the process and the queue factory the coordinator was made with.
  const BridgeAppModelDependencies& dependencies() const { return dependencies_; }
  // What the windows observe, read-only: only the roles write it, each its own slice.
  const BridgeAppModelPublished& published() const { return *published_; }
  // Raised before any published property changes.
  lumaro::Signal<>& objectWillChange() { return objectWillChange_; }

 private:
  class AudioPathPortAdapter;
  class BluetoothRemotesPortAdapter;
  class ButtonRoadPortAdapter;
  class ChromecastRemotePortAdapter;
  class CompanionRemotesPortAdapter;
  class MacMicrophoneFrontPortAdapter;
  class RecordingsAndTranscriptsPortAdapter;
  class LifecyclePortAdapter;
  class VoiceRoadPortAdapter;

  // The Siri Remote's facade, made on first use.
  SiriRemoteFeatureIntegration& siriRemoteFeature();
  // Installs the callbacks on the collaborators and the settings, in their fixed order.
  void installCallbacks();
  // Feeds objectWillChange from every published property.
  void relayPublishedChanges();
  // The mapper of one remote family over the HID event system; it reads its recovery record.
  std::unique_ptr<RemoteNativeKeyMapper> makeNativeKeyMapper(
      const RemoteNativeKeyFamily& family) const;

  // ---- Injected services, stored unchanged; the references in them outlive the assembly ----

  BridgeAppModelDependencies dependencies_;

  // ---- Observable state ----

  std::unique_ptr<BridgeAppModelPublished> published_;
  lumaro::Signal<> objectWillChange_;
  std::vector<lumaro::Subscription> publishedRelays_;
  // The Siri Remote's feature is made before the app switcher's key session is dismissed.
  lumaro::Subscription appSwitcherFinishing_;

  // ---- Roles, the ports through which they reach the rest, and what they share ----

  std::unique_ptr<CoordinatorDiagnosticRecorder> diagnostics_;
  std::unique_ptr<AudioPathPortAdapter> audioPathPort_;
  std::unique_ptr<BluetoothRemotesPortAdapter> bluetoothRemotesPort_;
  std::unique_ptr<ButtonRoadPortAdapter> buttonRoadPort_;
  std::unique_ptr<ChromecastRemotePortAdapter> chromecastRemotePort_;
  std::unique_ptr<CompanionRemotesPortAdapter> companionRemotesPort_;
  std::unique_ptr<MacMicrophoneFrontPortAdapter> macMicrophoneFrontPort_;
  std::unique_ptr<RecordingsAndTranscriptsPortAdapter> recordingsAndTranscriptsPort_;
  std::unique_ptr<LifecyclePortAdapter> lifecyclePort_;
  std::unique_ptr<VoiceRoadPortAdapter> voiceRoadPort_;
  std::unique_ptr<AudioPath> audioPath_;
  std::unique_ptr<BluetoothRemotes> bluetoothRemotes_;
  std::unique_ptr<ButtonRoad> buttonRoad_;
  std::unique_ptr<ChromecastRemote> chromecastRemote_;
  std::unique_ptr<CompanionRemotes> companionRemotes_;
  std::unique_ptr<MacMicrophoneFront> macMicrophoneFront_;
  std::unique_ptr<RecordingsAndTranscripts> recordingsAndTranscripts_;
  std::unique_ptr<Lifecycle> lifecycle_;
  std::unique_ptr<VoiceRoad> voiceRoad_;

  // ---- Collaborators made on first use (absent until then) ----

  std::unique_ptr<SiriRemoteFeatureIntegration> siriRemoteFeature_;

  // After the roles: ends before the button road it calls.
  lumaro::Subscription interactionModeChanges_;
};

}  // namespace kestrune
