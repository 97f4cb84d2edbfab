#pragma once

// The coordinator's audio path: the virtual output it plays every voice into, with its start-up
// off the main queue, the configurations others ask for and their readiness, the idle release
// and the release's drain, recovery after the hardware or the output's engine changed, the
// output and input device lists, the system's sleep and session events, the default input moved
// away from the virtual device and back, and the virtual device made the default input while
// the lid is closed. Owned by the coordinator; main queue only, but for scheduleAudioRecovery and
// the hardware listener, which any thread may call.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Foundation/dispatch/WorkQueueScope.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/SystemAudioSuspensionState.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/AudioPathRecords.h"
#include "Kestrune/model/VirtualAudioActivity.h"
#include "Platform/audio/AudioHardware.h"

namespace lumaro::platform {
class UserDefaults;
}  // namespace lumaro::platform

namespace lumaro {
class Clock;
class MainQueue;
class WorkQueue;
}  // namespace lumaro

namespace kestrune {

class GeneralPreferencesStore;
class OnboardingSettingsStore;
class VoiceAudioSettingsStore;
class AudioPathPort;
class CoordinatorDiagnosticRecorder;
class CoreAudioDeviceCatalog;
class VirtualAudioOutput;
enum class VirtualAudioDrainOutcome;
struct BridgeAppModelPublished;
struct VirtualAudioOutputDiagnosticSnapshot;

class AudioPath final {
 public:
  // The references outlive the audio path; the collaborators are made by the coordinator in its
  // fixed order and handed over.
  struct Services {
    // The output device, level and microphone input the path keeps.
    VoiceAudioSettingsStore& voiceAudio;
    // The Chromecast switch, which keeps the output leased.
    const GeneralPreferencesStore& preferences;
    // Whether audio was configured before, for the recovery of a missing device.
    const OnboardingSettingsStore& onboarding;
    // Where the user's own default input is kept.
    lumaro::platform::UserDefaults& defaults;
    lumaro::MainQueue& mainQueue;
    CoreAudioDeviceCatalog& devices;
    lumaro::platform::AudioHardware& hardware;
    const CoordinatorDiagnosticRecorder& diagnostics;
    std::unique_ptr<lumaro::WorkQueue> engineQueue;
    // Plays over engineQueue.
    std::unique_ptr<VirtualAudioOutput> output;
    // Where the start-up and the device lists are read off the main queue.
    std::unique_ptr<lumaro::WorkQueue> preparationQueue;
    // Where the hardware's listeners are called.
    std::unique_ptr<lumaro::WorkQueue> hardwareListenerQueue;
    // The first value of the published outputs.
    std::vector<AudioDeviceInfo> initialDevices;
  };

  // The published properties the audio path alone writes.
  struct Writes {
    lumaro::Published<LocalizedMessage>& audioStatus;
    lumaro::Published<std::vector<AudioDeviceInfo>>& audioDevices;
    lumaro::Published<std::vector<AudioDeviceInfo>>& macMicrophoneDevices;
    lumaro::Published<LocalizedMessage>& testToneStatus;
    lumaro::Published<bool>& isPlayingTestTone;
    lumaro::Published<bool>& isAudioOutputReady;
  };

  // The labels of the two work queues the coordinator makes for the audio path.
  static constexpr std::string_view kPreparationQueueLabel = "Kestrune.audioPreparation";
  static constexpr std::string_view kHardwareQueueLabel = "Kestrune.audioHardware";
  // The longest the stop waits, on the main queue, for each queue that calls the audio server.
  static constexpr lumaro::Duration kStopWaitLimit = std::chrono::seconds(1);

  AudioPath(Services services, const BridgeAppModelPublished& published, Writes writes,
            AudioPathPort& port);
  // Ends the lifetime token, then the timers; the output goes last.
  ~AudioPath();
  AudioPath(const AudioPath&) = delete;
  AudioPath& operator=(const AudioPath&) = delete;

  VirtualAudioOutput& output() { return *output_; }
  const VirtualAudioOutput& output() const { return *output_; }

  // ---- Start and stop ----

  // Lists the outputs, recovers a lost selection and configures the output, off the main
  // queue; the result is published on it.
  void startAudioSubsystem();
  // The stop's steps, in the order the coordinator takes them: the closed-display input given
  // back, the start-up and recovery generations moved on (whether a start-up was pending), the
  // hardware no longer observed, and the output let go of before the stop goes on, so that
  // nothing configures or logs after it: a start-up that has not begun never does, one under
  // way is waited for, what it asked for is called off with every configuration not begun, and
  // the output's stop is waited for.
  void stopClosedDisplayRemoteInput();
  bool retireAudioStartupAndRecovery();
  void stopObservingAudioHardware();
  void releaseOutputForStop(bool startupWasPending);
  // The start-up has not finished.
  bool isAudioStartupPending() const { return audioStartupPending_; }
  std::uint64_t audioStartupGeneration() const { return audioStartupGeneration_; }
  void cancelTestToneIfNeeded(const LocalizedMessage& statusMessage, std::string_view logReason);

  // ---- Devices ----

  // Lists the outputs again off the main queue; only the newest refresh publishes.
  void refreshAudioDevices();
  // Publishes the outputs, then reads the inputs usable as the Mac microphone off the main queue.
  void publishAudioDevices(std::vector<AudioDeviceInfo> outputs);
  // The selected device setting names a device of the published outputs.
  bool selectedAudioDeviceIsAvailable() const;
  std::size_t observedAudioHardwarePropertyCount() const { return audioHardwareListeners_.size(); }

  // ---- Configuration and readiness ----

  // Configures the output for the selected device; `completion` gets, on the main queue, whether
  // it ended ready: false for a result superseded by a newer request, coming after a stop or
  // after the audio path is gone.
  void configureVirtualAudioOutput(std::string reason,
                                   std::function<void(bool ready)> completion = {});
  // For a voice start that waits for the output: finishes it at once when the output has become
  // ready, else configures the output and finishes it on the main queue with the result (never
  // once the audio path is gone).
  void configureOutputForWaitingVoiceStart(const std::string& reason,
                                           const std::function<void(bool ready)>& finish);
  // Publishes the output's readiness; a stale output is configured. True when it was ready.
  bool ensureVirtualAudioOutputReady(std::string_view reason);
  // When the output has become ready by itself, publishes it and calls off a scheduled
  // recovery; whether it was ready.
  bool adoptReadyOutput();
  // The audio panel's request: configures the output when something needs it, else lets it go;
  // a running Mac microphone is stopped instead.
  void applyAudioSettings(std::string reason, std::function<void(bool ready)> completion);
  // NaN and infinities become 100, the rest is clamped to 0 … 1000.
  void updateOutputVolumePercent(double percent);
  // A configuration or ready check made by another road supersedes a scheduled recovery.
  void invalidatePendingAudioRecovery();
  // A remote is connected: the output is made ready when something needs it, else the reason it
  // is not is logged.
  void keepOutputForConnectedRemote();
  // No remote has been connected since the start yet: the output the start-up configured stays
  // for the first one, and the idle release lets it go if none comes (armed once, not pushed
  // back by every report of a remote still being looked for).
  void keepOutputForFirstRemote();

  // ---- Release ----

  // Lets the output go after draining it, unless something still needs it; then the idle
  // release is armed again.
  void releaseVirtualAudioOutputIfUnused(std::string_view reason, bool allowingIdleBridgeRelease);
  void cancelVirtualAudioReleaseIfPending(std::string_view trigger, std::string_view cause);
  // Arms the idle release, 600 s from now.
  void scheduleIdleVirtualAudioRelease();
  bool isIdleVirtualAudioReleaseArmed() const {
    return idleVirtualAudioReleaseWorkItem_.isPending();
  }
  // The release waiting for its drain: its generation and reason.
  const std::optional<std::pair<std::uint64_t, std::string>>& pendingVirtualAudioRelease() const {
    return pendingVirtualAudioRelease_;
  }
  std::uint64_t virtualAudioReleaseGeneration() const { return virtualAudioReleaseGeneration_; }

  // ---- What plays through the output ----

  VirtualAudioActivity virtualAudioActivity() const;
  bool hasActiveVirtualAudioSource() const;
  bool shouldKeepVirtualAudioActive(bool allowingIdleBridgeRelease) const;

  // ---- Recovery ----

  // Any thread: the recovery runs on the main queue.
  void scheduleAudioRecovery(std::string reason, std::string details);
  // Made on first use; called by the audio system on the hardware queue with the properties that
  // changed.
  const std::function<void(const std::vector<lumaro::platform::AudioHardwareProperty>&)>&
  audioHardwareListener();
  // A coalesced attempt waits; the retries of the current series.
  bool isAudioRecoveryPending() const { return audioRecoveryWorkItem_.isPending(); }
  std::int64_t audioRecoveryRetryCount() const { return audioRecoveryBackoffState_.retryCount; }
  bool isAudioRecoveryRetryPending() const { return audioRecoveryRetryWorkItem_.isPending(); }

  // ---- The system's sleep and session events ----

  void handleSystemAudioLifecycle(SystemAudioLifecycleEvent event);
  bool isSystemSuspended() const { return systemAudioSuspensionState_.isSuspended(); }
  const SystemAudioSuspensionState& systemAudioSuspensionState() const {
    return systemAudioSuspensionState_;
  }

  // ---- The default input ----

  // Remembers the system default input as the user's own, unless the application put it there.
  void rememberCurrentUserInputDeviceIfNeeded(std::string_view reason);
  // Puts the virtual device back as the default input after the application moved it away.
  void restoreManagedDefaultInputIfAppropriate(std::string_view reason);
  const std::optional<ManagedDefaultInputTransition>& managedDefaultInputTransition() const {
    return managedDefaultInputTransition_;
  }
  // Makes the virtual device the default input while the lid is closed and the Chromecast
  // remote can stream voice, and gives the earlier input back once that ends; a user's own
  // switch is left alone.
  void reconcileClosedDisplayRemoteInput();
  // Reconciles now, and looks at the lid every second while the closed-display input may be
  // needed.
  void updateClosedDisplayRemoteInputMonitoring();
  const ClosedDisplayRemoteInput& closedDisplayRemoteInput() const {
    return closedDisplayRemoteInput_;
  }
  bool isClosedDisplayRemoteInputMonitored() const {
    return closedDisplayRemoteInputTimer_.isPending();
  }

  // ---- Settings screenshots ----

  // Canned lists and status for the settings screenshots; each writes only what it is given.
  void showScreenshotOutputs(std::vector<AudioDeviceInfo> outputs, LocalizedMessage status);
  void showScreenshotMicrophoneInputs(std::vector<AudioDeviceInfo> inputs);
  void showScreenshotOutputReady();

 private:
  // What an audio start-up request carries to its work and back to the main queue.
  struct AudioStartupRequest {
    std::uint64_t identifier = 0;
    std::string selectedDeviceUID;
    std::string lastKnownDeviceUID;
    bool hasHistoricalConfiguration = false;
  };
  // What the start-up work found and configured.
  struct AudioStartupResult;

  void runAudioStartup(const AudioStartupRequest& request);
  void finishAudioStartup(AudioStartupRequest request, AudioStartupResult result);
  // "outputs={<devices>} <default devices>".
  std::string audioDevicesDiagnostic(const std::vector<AudioDeviceInfo>& devices) const;
  void publishMacMicrophoneInputs(std::vector<AudioDeviceInfo> inputs,
                                  std::optional<AudioDeviceInfo> defaultInput,
                                  std::string_view defaultSource);
  void startObservingAudioHardware();
  std::optional<AudioDeviceInfo> preferredFallbackInput(std::string_view excludingUID) const;
  void switchDefaultInputToFallbackIfNeeded(std::string_view reason);
  bool selectClosedDisplayRemoteInput(const std::string& targetUID,
                                      const std::string& expectedCurrentUID,
                                      const std::vector<AudioDeviceInfo>& inputs);
  bool restoreClosedDisplayRemoteInput(const std::string& previousUID,
                                       const std::string& selectedUID);

  void finishVirtualAudioConfiguration(std::uint64_t generation, const std::string& reason,
                                       bool success, const std::function<void(bool)>& completion);
  void resumeVirtualAudioOutputIfNeeded(const std::string& reason);
  void finishVirtualAudioRelease(VirtualAudioDrainOutcome outcome, std::uint64_t generation,
                                 bool allowingIdleBridgeRelease, std::string reason);
  void runIdleVirtualAudioRelease();

  void coalesceAudioRecovery(std::string reason, std::string details);
  // Judges the events held while the start-up was pending.
  void replayAudioRecoveryEventsDuringStartup();
  void resetAudioRecoveryRetryState();
  void resetAudioRecoverySeries();
  void runAudioRecovery(std::uint64_t generation, const std::string& reason,
                        const std::string& details);
  void reconfigureForAudioRecovery(std::string configurationReason, std::function<void()> finish);
  void finishAudioRecovery(std::uint64_t generation, const std::string& reason,
                           lumaro::MonotonicTime startedAt);
  void scheduleAudioRecoveryRetry(const std::string& reason);
  // Why a retry must not run now, in order: suspended, output not needed, Mac microphone in
  // use, and, when asked, nothing playing.
  std::optional<std::string_view> audioRecoveryRetrySkipReason(bool requiringActiveAudio);
  void skipAudioRecoveryRetry(std::string_view reason);
  void runAudioRecoveryRetry(std::uint64_t generation, std::int64_t attempt, lumaro::Duration delay,
                             const std::string& reason);
  void finishAudioRecoveryRetry(std::uint64_t generation, std::int64_t attempt,
                                const std::string& reason);
  // The end of an attempt or retry: none for a stale one; else the in-flight mark of this one
  // cleared and the output's health as it is now.
  std::optional<VirtualAudioOutputDiagnosticSnapshot> endAudioRecoveryRun(std::uint64_t generation);

  VoiceAudioSettingsStore& voiceAudio_;
  const GeneralPreferencesStore& preferences_;
  const OnboardingSettingsStore& onboarding_;
  lumaro::platform::UserDefaults& defaults_;
  lumaro::MainQueue& mainQueue_;
  const lumaro::Clock& clock_;
  CoreAudioDeviceCatalog& devices_;
  lumaro::platform::AudioHardware& hardware_;
  const CoordinatorDiagnosticRecorder& diagnostics_;
  const BridgeAppModelPublished& published_;
  Writes writes_;
  AudioPathPort& port_;

  std::unique_ptr<lumaro::WorkQueue> engineQueue_;
  std::unique_ptr<VirtualAudioOutput> output_;
  lumaro::Subscription outputConfigurationChanges_;
  std::unique_ptr<lumaro::WorkQueue> preparationQueue_;
  std::unique_ptr<lumaro::WorkQueue> hardwareListenerQueue_;

  std::uint64_t audioConfigurationGeneration_ = 0;
  // Written on the main queue; the start-up work reads it to learn that a stop retired it.
  std::atomic<std::uint64_t> audioStartupGeneration_{0};
  std::uint64_t audioDeviceRefreshGeneration_ = 0;
  bool audioStartupPending_ = false;
  std::vector<lumaro::platform::AudioHardwareProperty> observedAudioHardwareAddresses_;
  // The installed listeners of those properties; removed when the coordinator stops.
  std::vector<lumaro::platform::AudioHardwareListener> audioHardwareListeners_;
  std::function<void(const std::vector<lumaro::platform::AudioHardwareProperty>&)>
      audioHardwareListener_;
  // The recovery events that came while the start-up was pending (the latest of each reason, in
  // the order they came), judged once it has finished.
  std::vector<std::pair<std::string, std::string>> audioRecoveryEventsDuringStartup_;
  std::optional<std::uint64_t> audioRecoveryInFlightGeneration_;
  bool audioRecoveryRetryExhausted_ = false;
  std::uint64_t audioRecoveryGeneration_ = 0;
  AudioRecoveryCoalescingState audioRecoveryCoalescingState_;
  AudioRecoveryBackoffState audioRecoveryBackoffState_;
  std::uint64_t virtualAudioReleaseGeneration_ = 0;
  std::optional<std::pair<std::uint64_t, std::string>> pendingVirtualAudioRelease_;
  SystemAudioSuspensionState systemAudioSuspensionState_;
  std::optional<ManagedDefaultInputTransition> managedDefaultInputTransition_;
  ClosedDisplayRemoteInput closedDisplayRemoteInput_;
  int testToneGeneration_ = 0;

  // Cancelled when the audio path goes: what they run needs no lifetime check.
  lumaro::TimerSlot audioRecoveryWorkItem_;
  lumaro::TimerSlot audioRecoveryRetryWorkItem_;
  lumaro::TimerSlot idleVirtualAudioReleaseWorkItem_;
  lumaro::TimerSlot closedDisplayRemoteInputTimer_;

  // The jobs on the preparation queue, and the callbacks the output and the hardware call on
  // their queues, skip their work once the audio path is gone.
  lumaro::WorkQueueScope jobs_;
  // What the work queues, the engine queue and the hardware queue hand to the main queue, and
  // the audio path's own posts. Declared last: ends first.
  lumaro::MainQueueScope scope_;
};

}  // namespace kestrune
