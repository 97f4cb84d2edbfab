#pragma once

// The agent configuration command: the application's executable run with "--agent-configure"
// reads its options, runs one of two modes, logs, prints one result and exits with its status
// (AgentConfigurationCommandLine.cpp). Configure prepares the application for the user's first
// real voice test without asking anybody: it chooses the remote, the voice tool and the virtual
// audio device from what is stored, installed and running (AgentConfigurationChoices.cpp),
// applies the change through a settings store over a throw-away staging suite, and replaces the
// application's domain with the stage in one step, behind a backup key that the next run uses to
// undo an interrupted replacement (AgentConfigurationStaging.cpp). Verify checks that such a
// staged configuration is in place. Neither decides anything over a domain that cannot be read:
// both end with "settings_unreadable" and leave its file to the application, which sets it
// aside and tells the user, so the context's storage must leave such a file where it is.
//
// The stored settings are only ever read through a settings store over an in-memory copy of the
// domain, since loading migrates and may undo a voice trial: the application's domain is
// written by a configure run that stages, and by the recovery of an interrupted one, never by a
// run that ends earlier or by verify. One object per run; main thread only.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Foundation/Expected.h"
#include "Foundation/Uuid.h"
#include "Kestrune/agent_configuration/AgentConfigurationContext.h"
#include "Kestrune/agent_configuration/AgentConfigurationResult.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/onboarding/OnboardingVoicePairingPlan.h"
#include "Platform/defaults/PropertyList.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

class ProfileBindingStore;
struct RemoteDeviceProfile;

class AgentConfigurationCommand final {
 public:
  // The command line's options; configure reads only the control source and the voice tool.
  struct Options {
    bool json = false;
    bool verify = false;
    bool automatic = false;
    std::optional<OnboardingControlSource> controlSource{};
    std::optional<OnboardingVoiceTool> voiceTool{};
    friend bool operator==(const Options&, const Options&) = default;
  };

  // A stored remote that has been seen on a connection, and the control source it stands for.
  struct RemoteCandidate {
    lumaro::Uuid profileID;
    OnboardingControlSource source = OnboardingControlSource::unselected;
    friend bool operator==(const RemoteCandidate&, const RemoteCandidate&) = default;
  };

  // The file descriptor the result goes to in a real run.
  static constexpr int kStandardOutput = 1;

  // Holds its own user defaults over the context's storage for the application's domain.
  explicit AgentConfigurationCommand(const AgentConfigurationContext& context);
  AgentConfigurationCommand(const AgentConfigurationCommand&) = delete;
  AgentConfigurationCommand& operator=(const AgentConfigurationCommand&) = delete;

  // The options among the arguments, read in one pass; never fails. The argument after
  // "--control-source" or "--voice-tool" is always taken as its value, even an option name,
  // and makes the option absent when it names no case exactly; a later occurrence overrides an
  // earlier one; any other argument is ignored.
  static Options parse(std::span<const std::string> arguments);

  // The whole command over the arguments after the executable path ("--agent-configure" among
  // them, ignored like any unknown argument): sweeps the throw-away suites that killed runs left
  // (TemporaryUserDefaults::removeStaleSuites), logs the request, verifies ("--verify" wins over
  // every other option) or configures, logs the outcome and writes the result to `output`.
  // Returns the process's exit status. Says on standard error when the result cannot be written.
  int run(std::span<const std::string> arguments, int output = kStandardOutput);

  // Writes the result to the file descriptor: the status's raw value, then ": " and the reason
  // when there is one, and a line feed; or with `json` the compact JSON object, then the line
  // feed in a write of its own. False when the descriptor refused the bytes (errno says why).
  static bool write(const AgentConfigurationResult& result, bool json, int output);

  AgentConfigurationResult configure(const Options& options);
  AgentConfigurationResult verify() const;

  // Undoes a run that stopped between writing its backup key and replacing the domain, unless
  // something else has written the domain since: then the backup is dropped and the domain
  // kept. Configure calls it first.
  void recoverInterruptedConfigurationIfNeeded();

  // The choices (AgentConfigurationChoices.cpp); each reads the current state once.
  // The stored profiles with a Bluetooth identifier or a HID fingerprint, in stored order.
  static std::vector<RemoteCandidate> connectedRemoteCandidates(
      const ProfileBindingStore& profiles);
  // Of doubao, weixin, typeless and melra, in that order, those installed.
  std::vector<OnboardingVoiceTool> availableVoiceTools() const;
  // "other" always, "unselected" never, any other tool when installed.
  bool isAvailable(OnboardingVoiceTool tool) const;
  // The first of the input-method tools among `tools` whose input source is the current one.
  std::optional<OnboardingVoiceTool> currentInputSourceVoiceTool(
      std::span<const OnboardingVoiceTool> tools) const;
  // The first output device, in the catalogue's order, that is the application's own virtual
  // device or the BlackHole two-channel driver.
  std::optional<AudioDeviceInfo> supportedAudioDevice() const;
  // "bluetooth", "input_monitoring" and "accessibility", in that order, for those not granted.
  std::vector<std::string> missingPermissionReasons() const;

  // The domain before a configure run's replacement, kept in the domain while it is replaced.
  static constexpr std::string_view kBackupKey = "onboarding.agent_configuration_backup";

 private:
  // A choice that the evidence left open: the possibilities, as raw values.
  struct OpenChoice {
    std::vector<std::string> candidates;
  };
  template <class T>
  using Choice = std::variant<T, OpenChoice>;

  // What configure stages, and what the stage and then the domain must read back.
  struct StagedConfiguration {
    OnboardingControlSource source = OnboardingControlSource::unselected;
    OnboardingVoiceTool tool = OnboardingVoiceTool::unselected;
    OnboardingVoicePairingPlan plan;
    std::string deviceUID;
  };

  static Choice<OnboardingControlSource> chooseControlSource(
      std::optional<OnboardingControlSource> given,
      const std::optional<RemoteDeviceProfile>& selected,
      std::span<const RemoteCandidate> candidates);
  Choice<OnboardingVoiceTool> chooseVoiceTool(std::optional<OnboardingVoiceTool> given,
                                              OnboardingVoiceTool stored) const;

  // Stages the configuration over a copy of `prior` (the domain before the run) and commits
  // it; on a failure after the stage exists, rolls back first.
  lumaro::Expected<void, AgentConfigurationFailure> stageAndCommit(
      const StagedConfiguration& staged,
      const std::optional<lumaro::platform::PropertyListDictionary>& prior);
  void applyStagedConfiguration(lumaro::platform::UserDefaults& stage,
                                const StagedConfiguration& staged) const;
  // Whether the values hold the pending flag and, loaded into a settings store, the staged
  // step, choices, binding, voice key and device.
  bool readsBack(const std::optional<lumaro::platform::PropertyListDictionary>& values,
                 const StagedConfiguration& staged) const;
  void discardStage(lumaro::platform::UserDefaults& stage) const;
  // Discards the stage and, when this run wrote the domain, puts `prior` back.
  void rollBack(lumaro::platform::UserDefaults& stage,
                const std::optional<lumaro::platform::PropertyListDictionary>& prior,
                bool domainWritten);
  // Stores the application's domain after a recovery or a rollback changed it; logs when the
  // storage refuses.
  void storeRestoredDomain();

  const AgentConfigurationContext& context_;
  lumaro::platform::UserDefaults standard_;
};

}  // namespace kestrune
