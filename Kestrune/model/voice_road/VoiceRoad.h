#pragma once

// The coordinator's voice road: what the five voice sources (the Xiaomi remote over Bluetooth,
// the Chromecast remote, the phone, the watch and the web remote, and the Mac microphone) share.
// The voice key and its latch, the one voice session with its delivery record and length
// warnings, the voice key's tap session and the voice-input helpers made on first use, each
// source's start, pre-roll, audio, stop and drain, and the state of all of it, which it alone
// holds. It reaches the output, the bridges, the button road and the capture through the port.
// Owned by the coordinator; main queue only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/LifetimeToken.h"
#include "Foundation/Signal.h"
#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Kestrune/model/voice_road/VoiceRoadTestPort.h"
#include "Kestrune/voice_session/VoiceFnTapSessionController.h"
#include "Kestrune/voice_session/VoiceFunctionKeyLatch.h"

namespace lumaro {
class Clock;
class MainQueue;
}  // namespace lumaro
namespace lumaro_mac_remote_core {
enum class RemoteVoiceStartResult;
}  // namespace lumaro_mac_remote_core

namespace kestrune {

class ATVVAudioDiagnostics;
class GeneralPreferencesStore;
class OnboardingSettingsStore;
class ProfileBindingStore;
class UsageStatisticsStore;
class VoiceAudioSettingsStore;
class CoordinatorDiagnosticRecorder;
class PreferredInputSourceMonitor;
class VoiceFnTapSessionController;
class VoicePreroll;
class VoiceInputDestinationCoordinator;
class VoiceRoadPort;
class VoiceTargetActivityMonitor;
class XiaomiBluetoothBridge;
enum class MobileVoiceSource;
enum class OnboardingControlSource;
enum class UsageEventSource;
enum class VirtualAudioDrainOutcome;
enum class VoiceAudioDeliveryRoute;
enum class VoiceFnTapFailure;
enum class VoiceKeyMode;
enum class VoiceSessionWarningLevel;
enum class VoiceStartRefusalReason : std::uint8_t;
enum class VoiceStartSource : std::uint8_t;
enum class VoiceTargetActivityInterruption;
enum class XiaomiRemoteModel;
struct BluetoothVoiceState;
struct BridgeAppModelDependencies;
struct BridgeAppModelPublished;
struct ChromecastVoiceEndReason;
struct ChromecastVoiceState;
struct CompanionVoiceState;
struct CoordinatorDiagnosticEventRequest;
struct LocalizedMessage;
struct SiriRemoteState;
struct VirtualAudioActivity;
struct VoiceAudioDeliveryDiagnostic;
struct VoiceInputDestinationState;
struct VoiceKeySessionState;
struct VoiceStartInputs;
struct VoiceStartPreparation;

class VoiceRoad final : public VoiceRoadTestPort, private VoiceFnTapOperations {
 public:
  // The published properties the role alone writes.
  struct Writes {
    lumaro::Published<bool>& isStreaming;
    lumaro::Published<std::optional<UsageEventSource>>& activeVoiceSource;
    lumaro::Published<bool>& hasReceivedCurrentVoiceSamples;
    lumaro::Published<VoiceSessionWarningLevel>& voiceSessionWarningLevel;
    lumaro::Published<bool>& isVoiceTriggerEnabled;
    lumaro::Published<LocalizedMessage>& voiceShortcutStatus;
    lumaro::Published<bool>& isChromecastVoiceActive;
  };

  // The role stores the road reads, and the two it writes: the voice settings, and the usage
  // statistics its presses and sessions are counted in. Each outlives the role.
  struct Stores {
    VoiceAudioSettingsStore& voiceAudio;
    const OnboardingSettingsStore& onboarding;
    const GeneralPreferencesStore& preferences;
    const ProfileBindingStore& profiles;
    UsageStatisticsStore& usage;
  };

  // The coordinator's injected services, which outlive the role, the stores of its settings,
  // and its event recorder.
  VoiceRoad(BridgeAppModelDependencies& dependencies, Stores stores,
            CoordinatorDiagnosticRecorder& diagnostics, const BridgeAppModelPublished& published,
            Writes writes, VoiceRoadPort& port);
  // Ends the lifetime token first, so that no callback left in a collaborator reaches the role,
  // and cancels its timers, which therefore hold no lifetime guard.
  ~VoiceRoad();
  VoiceRoad(const VoiceRoad&) = delete;
  VoiceRoad& operator=(const VoiceRoad&) = delete;

  // ---- What the other roles ask of the voice road ----

  // What runs through the output now, with `started` and the bridge counts left for the
  // caller.
  VirtualAudioActivity voiceActivity() const;
  bool bluetoothVoiceActive() const;
  bool mobileVoiceActive() const;
  // A phone's or watch's voice runs or waits for the output.
  bool nearbyVoiceActive() const;
  bool macMicrophoneVoiceActive() const;
  // Some source has claimed the voice key.
  bool voiceKeyHeld() const;
  // A start, a stop or a held voice key of any source: the Mac microphone cannot start now.
  bool startOrStopPending() const;
  // Whether the Chromecast remote's voice starts, runs or stops.
  bool chromecastVoiceBusy() const;
  // The voice operation the companion or Mac-microphone voice runs under.
  const std::optional<std::string>& activeMobileVoiceOperationID() const;
  // Whether the device's Bluetooth voice is the one that runs.
  bool isActiveBluetoothVoiceDevice(const lumaro::Uuid& identifier) const;
  // The remote whose voice the running session carries, as onboarding names its sources.
  std::optional<OnboardingControlSource> activePhysicalVoiceControlSource() const;
  // The current session's delivery record.
  const VoiceAudioDeliveryDiagnostic& voiceAudioDeliveryDiagnostic() const;
  // The stream diagnostics a session was started by, once; none when it was not linked.
  std::optional<std::uint64_t> takeTranscriptObservation(const lumaro::Uuid& sessionID);

  // ---- The Bluetooth voice ----

  // The voice stream of a Xiaomi bridge, as the Bluetooth remotes hand it on.
  void bluetoothBridgeDidStartVoice(XiaomiBluetoothBridge& bridge);
  void bluetoothBridgeDidStopVoice(XiaomiBluetoothBridge& bridge);
  void bluetoothBridgeDidDecode(XiaomiBluetoothBridge& bridge,
                                std::span<const std::int16_t> samples);
  // The bridge whose voice runs is no longer ready.
  void endBluetoothVoiceAfterBridgeNotReady();

  // ---- The Chromecast voice ----

  void beginChromecastVoice();
  // Ends a running Chromecast voice session; nothing when none runs.
  void endChromecastVoice(const ChromecastVoiceEndReason& reason);
  void receiveChromecastAudio(std::span<const std::int16_t> samples);

  // ---- The companion and Mac-microphone voice ----

  // At most one companion or Mac-microphone voice source runs; `completion` answers once, at
  // once or after the output is ready or the running stop has drained.
  void requestPhoneVoiceStart(
      MobileVoiceSource source,
      std::function<void(lumaro_mac_remote_core::RemoteVoiceStartResult)> completion);
  // The same request for a caller that needs to know only whether the voice started.
  void requestPhoneVoiceStart(MobileVoiceSource source,
                              std::function<void(bool started)> completion);
  lumaro_mac_remote_core::RemoteVoiceStartResult startPhoneVoice(MobileVoiceSource source);
  void stopPhoneVoice(MobileVoiceSource source, std::string_view reason);
  void receivePhoneAudio(std::span<const std::int16_t> samples, MobileVoiceSource source);
  // Stops a phone's or watch's voice that runs, if any.
  void stopNearbyVoice();

  // ---- The voice key and the voice-input helpers ----

  // Lets go of the voice key held in software, or cancels a press still waiting. True when
  // afterwards no key is held or waiting; false when one still is. The diagnostics default to
  // those of the stream that pressed the key.
  bool releaseVoiceKeyIfNeeded(std::shared_ptr<ATVVAudioDiagnostics> audioDiagnostic);
  // Ends the input-source session an explicit voice key opened.
  void finishExplicitVoiceInputSourceSession();
  // Stops the input-source monitor, keeping the session a held or waiting key still needs.
  void stopInputSourceMonitor();
  // The voice key's tap session holds a session, a pressed key or a suppression.
  bool voiceFnTapSessionBusy() const;
  // Ends the voice-key tap session's current session without re-enabling it.
  void disableVoiceFnTapSession(std::function<void()> completion);
  // Publishes the voice key's mapping, or another voice shortcut status.
  void showVoiceKeyMapping(bool mapped);
  void showVoiceShortcutStatus(LocalizedMessage status);
  // Made on first use, then kept.
  PreferredInputSourceMonitor& preferredInputSourceMonitor();
  VoiceInputDestinationCoordinator& voiceInputDestinationCoordinator();
  VoiceFnTapSessionController& voiceFnTapSession();
  VoiceTargetActivityMonitor& voiceTargetActivityMonitor();

  // ---- The coordinator's stop, in its order ----

  void endChromecastVoiceForStop();
  void endBluetoothVoiceForStop();
  void cancelVoiceSessionWarningTracking();
  void endCompanionVoiceForStop();
  void forgetVoiceSessionUsage();

 private:
  // ---- What the coordinator's tests reach through the test port ----

  VoiceKeySessionState& voiceKeyState() override { return *voiceKey_; }
  CompanionVoiceState& companionState() override { return *companion_; }
  BluetoothVoiceState& bluetoothVoiceState() override { return *bluetoothVoice_; }
  SiriRemoteState& siriRemoteState() override { return *siriRemote_; }
  ChromecastVoiceState& chromecastState() override { return *chromecast_; }
  VoicePreroll& voicePreroll() override { return *preroll_; }

  // The settings' stores.
  VoiceAudioSettingsStore& voiceSettings() const { return stores_.voiceAudio; }
  const OnboardingSettingsStore& onboardingSettings() const { return stores_.onboarding; }
  const GeneralPreferencesStore& generalPreferences() const { return stores_.preferences; }
  void recordPublicDiagnosticEvent(CoordinatorDiagnosticEventRequest request);

  // ---- The voice key and the voice session ----

  // Presses (`streaming`) or lets go of the voice key for `owner`. The Fn key is left to the
  // remote's own hardware mapping unless `forceSoftware`. True when the key is as wanted or
  // nothing had to be posted; false when the press was refused or the event could not be posted,
  // with the latch as it was before the call.
  bool updateVoiceKeyState(bool streaming, bool forceSoftware, VoiceFunctionKeyLatch::Owner owner,
                           std::shared_ptr<ATVVAudioDiagnostics> audioDiagnostic) override;
  // Posts the Fn key's release once more when a remote's voice stops, in case the remote never
  // sent its own; nothing for the other modes.
  void forceHardwareVoiceKeyRelease(VoiceKeyMode mode,
                                    std::shared_ptr<ATVVAudioDiagnostics> audioDiagnostic) override;
  // Opens the one voice session unless one is open; the operation links the session to the
  // stream diagnostics that started it.
  void beginVoiceSessionIfNeeded(std::optional<std::uint64_t> audioDiagnosticOperationID) override;
  // Closes the session once no voice source is busy any more; `flushAudio` also drops what the
  // output still holds.
  void endVoiceSessionIfNeeded(bool flushAudio) override;
  // Arms the session-length warnings of a remote model that has them.
  void startVoiceSessionWarningTracking(XiaomiRemoteModel model) override;
  void runVoiceSessionWarningTick(std::uint64_t generation, XiaomiRemoteModel model);
  // Undoes a start refused after it acted: what it marked as running is unmarked and, when it
  // armed one, its wait ends with the audio held reported lost with `cause`.
  void rollBackVoiceStart(VoiceStartSource source, bool armedWait, std::string_view cause);
  // Whose voice the session is, for the usage statistics.
  UsageEventSource currentVoiceUsageSource() const override;
  // Counts one routed batch in the usage ledger and the session's delivery record.
  void recordVoiceAudioReceipt(std::size_t samples, VoiceAudioDeliveryRoute route) override;
  // Records a finished voice session as a public event.
  void recordVoiceSessionCompletion(std::string operationID, std::string source,
                                    std::optional<std::string> remoteModelFamily,
                                    std::optional<lumaro::Date> startedAt,
                                    std::int64_t receivedSamples, std::int64_t failureCount,
                                    std::string stopReason) override;
  // What the Fn-tap session does through the voice road, which owns it.
  VoiceFnTapOperations& voiceFnTapOperations() override { return *this; }
  VoiceInputDestinationWait destinationReadiness(WaitCompletion completion) override;
  void giveUpDestinationWait(std::uint64_t requestID) override;
  bool setFunctionKeyPressed(bool pressed) override;
  void enqueueTapSessionAudio(std::vector<std::int16_t> samples) override;
  void drainTapSessionAudio(std::uint64_t operationID, std::function<void()> completion) override;
  void tapSessionFailed(VoiceFnTapFailure failure) override;
  void handleVoiceFnTapFailure(VoiceFnTapFailure failure);
  void handleVoiceInputDestinationState(const VoiceInputDestinationState& state) override;
  void handleVoiceTargetInterruption(VoiceTargetActivityInterruption interruption) override;

  // ---- The Bluetooth voice ----

  // What the stream diagnostics read of the road (VoiceRoadBluetoothStart.cpp).
  class StreamReadings;

  // What a start of the device finds; the device is unknown when the bridge names none.
  VoiceStartInputs bluetoothStartInputs(const std::optional<lumaro::Uuid>& identifier) const;
  // Runs what every answer to the start does first; the remote's profile when it was activated.
  std::optional<lumaro::Uuid> prepareBluetoothStart(
      XiaomiBluetoothBridge& bridge, const std::optional<lumaro::Uuid>& identifier,
      const std::shared_ptr<ATVVAudioDiagnostics>& diagnostics,
      const VoiceStartPreparation& preparation);
  // Carries out a refusal: the microphone closed, the diagnostics' stream rejected, the log
  // line and the public event, each where the reason has one.
  void refuseBluetoothStart(XiaomiBluetoothBridge& bridge,
                            const std::shared_ptr<ATVVAudioDiagnostics>& diagnostics,
                            VoiceStartRefusalReason reason);
  void recordBluetoothStartEvent(std::string result, std::string reason);
  // Asks for the output a waiting start needs; its end settles the start.
  void configureBluetoothStartOutput(XiaomiBluetoothBridge& bridge, const lumaro::Uuid& identifier);
  // Everything an accepted stream does once the voice key is down, the early audio routed last.
  void runAcceptedBluetoothStream(XiaomiBluetoothBridge& bridge, const lumaro::Uuid& identifier,
                                  const std::shared_ptr<ATVVAudioDiagnostics>& diagnostics,
                                  const std::optional<lumaro::Uuid>& profileID, bool waitsForOutput,
                                  std::vector<std::int16_t> earlyAudio);
  // Routes the command audio held back for the voice key once the key is down.
  void flushPendingCommandVoiceAudio(XiaomiBluetoothBridge& bridge) override;
  // Delivers one batch of the active device: recording, Fn-tap session or output.
  void routeBluetoothVoiceSamples(std::span<const std::int16_t> samples,
                                  XiaomiBluetoothBridge& bridge, const lumaro::Uuid& identifier);
  // The end of the output configuration a start waited for; the bridge is named by its serial
  // and nothing happens once it is gone.
  void finishPendingBluetoothVoiceConfiguration(std::uint64_t bridgeSerial,
                                                const lumaro::Uuid& identifier, bool configured);
  // The output has played (or dropped) the stopped stream's audio: lets go of the voice key
  // unless a new stream has been accepted meanwhile.
  void finishBluetoothVoiceDrain(std::uint64_t bridgeSerial, std::uint64_t trace,
                                 VirtualAudioDrainOutcome outcome);

  // ---- The companion voice ----

  // A requested start answers its caller later; a direct one at once.
  VoiceStartInputs companionStartInputs(MobileVoiceSource source, bool requested) const;
  void startPhoneVoiceAfterAudioReady(
      MobileVoiceSource source,
      std::function<void(lumaro_mac_remote_core::RemoteVoiceStartResult)> completion);
  void logMobileVoiceAudioSummary(MobileVoiceSource source, std::string_view reason);
  // The output configured for a start that waited for it.
  void finishMobileVoiceConfiguration(MobileVoiceSource source, bool success) override;
  // Arms the stop of a watch voice that sends no audio; nothing for the other sources.
  void scheduleMobileVoiceNoAudioRecoveryIfNeeded(MobileVoiceSource source);
  void recoverSilentWatchVoice();
  // What follows the drain of a companion stop, and of an output release.
  void finishPhoneVoiceStop(VirtualAudioDrainOutcome outcome, MobileVoiceSource source,
                            std::uint64_t generation, std::string reason);

  // ---- The Chromecast voice ----

  VoiceStartInputs chromecastStartInputs() const;
  // A press again while the last stop still drains continues that session.
  void resumeStoppingChromecastVoice();
  // A new session's counters and its half-second pre-roll, opened now.
  void resetChromecastVoiceCounters();
  void recordChromecastVoiceEvent(std::optional<std::string> operationID, std::string phase,
                                  std::string result, std::string reason);
  // The end of a start that waited for the output, the release of the held first half second,
  // the end of a stop once its drain completed (a drain of an older stop does nothing), and the
  // voice key held or tapped for the chosen voice tool.
  void finishChromecastVoiceConfiguration(bool success);
  void markChromecastVoiceActive();
  void flushChromecastAudioPreroll();
  void completeChromecastVoiceStop(std::uint64_t operation, std::int64_t deliveryGeneration,
                                   const ChromecastVoiceEndReason& reason,
                                   VirtualAudioDrainOutcome outcome) override;
  bool beginChromecastFunctionKeyDrive();
  void runChromecastFunctionKeyTapRelease();
  // True when the voice key ended up released.
  bool finishChromecastFunctionKeyDrive();

  // The completion of a drain of the output, run only while the voice road lives: the output
  // outlives the road, and completes a drain ended off the main queue on a later turn of it.
  std::function<void(VirtualAudioDrainOutcome)> whenDrained(
      std::function<void(VirtualAudioDrainOutcome)> body) const;

  // ---- Services, port and state ----

  BridgeAppModelDependencies& dependencies_;
  Stores stores_;
  lumaro::MainQueue& mainQueue_;
  const lumaro::Clock& clock_;
  CoordinatorDiagnosticRecorder& diagnostics_;
  const BridgeAppModelPublished& published_;
  Writes writes_;
  VoiceRoadPort& port_;

  std::unique_ptr<VoiceKeySessionState> voiceKey_;
  std::unique_ptr<CompanionVoiceState> companion_;
  std::unique_ptr<BluetoothVoiceState> bluetoothVoice_;
  std::unique_ptr<SiriRemoteState> siriRemote_;
  std::unique_ptr<ChromecastVoiceState> chromecast_;
  // The audio every source holds back while its start waits.
  std::unique_ptr<VoicePreroll> preroll_;

  // Made on first use (absent until then).
  std::unique_ptr<PreferredInputSourceMonitor> preferredInputSourceMonitor_;
  std::unique_ptr<VoiceInputDestinationCoordinator> voiceInputDestinationCoordinator_;
  std::unique_ptr<VoiceFnTapSessionController> voiceFnTapSession_;
  std::unique_ptr<VoiceTargetActivityMonitor> voiceTargetActivityMonitor_;
  // Ends before the helpers above, so that none of them reaches the road while it goes.
  lumaro::Subscription destinationStateChanges_;
  // Made for the first accepted stream; the streams' diagnostics hold it weakly and may outlive
  // the road, so it goes before the state it reads.
  std::shared_ptr<const StreamReadings> streamReadings_;

  // The drains' completions hold this weakly: they may be called after the road is gone.
  // Declared last: ends first.
  lumaro::LifetimeToken lifetime_;
};

}  // namespace kestrune
