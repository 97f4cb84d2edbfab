#pragma once

// The coordinator's companion remotes: the phone and watch servers with the gate that starts and
// stops them, the web relay client, the approval dialogs, the user's switches of the phone and
// web remotes, the onboarding's control sources, and the companion buttons, run through the
// configured actions with one gesture recognizer per usage source and fixed double-click and
// long-press windows, with the short titles a phone remote shows. Their voice goes to the voice
// road through the port. The role makes its endpoints and is their listener: what a phone, a watch
// or a browser reports enters through the role's listener for that endpoint. Owned by the
// coordinator; main queue only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/LifetimeToken.h"
#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/companion/PhoneRemoteSessionState.h"
#include "Kestrune/model/ButtonRecords.h"
#include "Kestrune/remote_buttons/RemoteButtonGestureRecognizer.h"
#include "LumaroMacRemoteCore/PhoneRemoteInvitation.h"
#include "LumaroMacRemoteCore/WebRemoteSessionState.h"

namespace lumaro {
class Clock;
class MainQueue;
}  // namespace lumaro
namespace lumaro::platform {
class Accessibility;
class Alerts;
class Workspace;
struct AlertContent;
}  // namespace lumaro::platform
namespace lumaro_mac_remote_core {
class NearbyRemoteListener;
class PhoneRemoteListener;
class PhoneRemoteServer;
class WatchBluetoothRemoteServer;
class WebRemoteRelayClient;
class WebRemoteRelayListener;
}  // namespace lumaro_mac_remote_core

namespace kestrune {

class GeneralPreferencesStore;
class CompanionRemotesPort;
class LocalizationStore;
class MacroFeatureIntegration;
class OnboardingSettingsStore;
class ProfileBindingStore;
class UsageStatisticsStore;
class NearbyRemoteLifecycle;
class PhoneApprovalAlert;
class WebApprovalAlert;
enum class ButtonAction;
enum class ButtonTrigger;
enum class OnboardingControlSource;
enum class RemoteButton;
enum class RemoteButtonPhase;
enum class UsageEventSource;
struct BridgeAppModelPublished;
struct CustomApplicationProfile;
struct CustomKeyboardShortcut;

class CompanionRemotes {
 public:
  // Each reference outlives the role.
  struct Services {
    // The trusted phones, which an approval adds to.
    GeneralPreferencesStore& preferences;
    // The bindings a phone's or watch's buttons run, and the selected remote profile.
    const ProfileBindingStore& profiles;
    // Whether the onboarding's controls page takes their buttons.
    const OnboardingSettingsStore& onboarding;
    // Where their presses are counted.
    UsageStatisticsStore& usage;
    MacroFeatureIntegration& macroFeature;
    lumaro::MainQueue& mainQueue;
    lumaro::platform::Alerts& alerts;
    lumaro::platform::Workspace& workspace;
    lumaro::platform::Accessibility& accessibility;
    // This application's process, which an approval brings to the front.
    std::int32_t processId;
    // The texts of the approval dialogs.
    const LocalizationStore& localization;
  };

  // The published properties the role alone writes.
  struct Writes {
    lumaro::Published<bool>& isPhoneRemoteConnectionEnabled;
    lumaro::Published<std::optional<lumaro_mac_remote_core::PhoneRemoteInvitation>>&
        phoneRemoteInvitation;
    lumaro::Published<bool>& isPhoneRemoteConnected;
    lumaro::Published<bool>& isWatchRemoteConnected;
    lumaro::Published<PhoneRemoteSessionState>& phoneRemoteState;
    lumaro::Published<lumaro_mac_remote_core::WebRemoteSessionState>& webRemoteState;
    lumaro::Published<std::optional<MobileRemoteButtonObservation>>&
        lastMobileRemoteButtonObservation;
  };

  // Makes the phone and watch servers and the web relay client, each reporting to its listener.
  CompanionRemotes(Services services, const BridgeAppModelPublished& published, Writes writes,
                   CompanionRemotesPort& port);
  ~CompanionRemotes();
  CompanionRemotes(const CompanionRemotes&) = delete;
  CompanionRemotes& operator=(const CompanionRemotes&) = delete;

  // What the phone server, the watch server and the web relay client report to: a peer's report
  // enters the role here, as the endpoint passes it on.
  lumaro_mac_remote_core::PhoneRemoteListener& phoneRemoteListener();
  lumaro_mac_remote_core::NearbyRemoteListener& watchRemoteListener();
  lumaro_mac_remote_core::WebRemoteRelayListener& webRemoteListener();

  // ---- The gate of the nearby servers ----

  // The gate that starts and stops the phone and watch servers, made on first use.
  NearbyRemoteLifecycle& nearbyRemoteLifecycle();
  // Starts or stops the nearby servers as the switch, the start and a nearby voice call for.
  void updateNearbyRemoteLifecycle(std::string_view reason);

  // ---- The user's switches ----

  // The phone remote's switch: this build's windows offer only its off position.
  void enablePhoneRemoteConnection();
  void disablePhoneRemoteConnection();
  // What a window decides of a companion session it cannot serve.
  void setPhoneRemoteState(PhoneRemoteSessionState state);
  void setWebRemoteState(lumaro_mac_remote_core::WebRemoteSessionState state);
  // This build has no relay: the web remote is refused and its client never started.
  void enableWebRemoteConnection();
  void disableWebRemoteConnection();
  // How many web sessions were given up.
  std::uint64_t webRemoteSessionGeneration() const { return webRemoteSessionGeneration_; }
  // The coordinator's stop: the web client, the switch, the gate and what they showed.
  void stop();

  // ---- Approvals ----

  // Each answers once whether the user allowed the remote.
  void requestPhoneApproval(std::string deviceName, std::string pairingCode,
                            std::optional<std::string> identityFingerprint,
                            std::uint64_t generation, std::function<void(bool)> completion);
  void requestWebApproval(std::string deviceName, std::string pairingCode,
                          std::function<void(bool)> completion);
  // A dialog waiting in its modal run is dismissed and answers false.
  void cancelPhoneApproval();
  void cancelWebApproval();
  bool phoneApprovalShown() const { return phoneApprovalAlert_ != nullptr; }
  bool webApprovalShown() const { return webApprovalAlert_ != nullptr; }

  // ---- Onboarding control sources ----

  // Whether the onboarding's chosen control source is connected now.
  bool isOnboardingControlSourceConnected(OnboardingControlSource source) const;

  // ---- Buttons ----

  // A companion command: its configured single click.
  bool performPhoneCommand(RemoteButton button, UsageEventSource source,
                           std::string_view phraseSource);
  // A companion button's press or release; true when it was handled.
  bool handleMobileButtonEvent(RemoteButton button, RemoteButtonPhase phase,
                               UsageEventSource source, std::string_view phraseSource);
  void resetMobileButtonGestures(UsageEventSource source, std::string_view phraseSource);
  // The common phrases opened: every gesture step still waiting is dropped.
  void cancelPendingGestureSteps();
  // Whether a source's gestures wait for anything: a button held or a time-out armed.
  bool hasPendingGestures(UsageEventSource source) const;
  // Replaces the short titles a phone remote shows for each button (at most ten characters):
  // none for a button bound to its built-in default.
  void updatePhoneRemoteButtonTitles(
      const std::map<RemoteButton, ButtonAction>& bindings,
      const std::map<RemoteButton, CustomKeyboardShortcut>& shortcuts,
      const std::map<RemoteButton, lumaro::Uuid>& applicationProfileIDs,
      const std::vector<CustomApplicationProfile>& customApplicationProfiles,
      const LocalizationStore& localization);
  const std::map<std::string, std::string>& remoteButtonTitles() const {
    return remoteButtonTitles_;
  }

 private:
  // The listeners of the endpoints: the phone's and the watch's, which differ only in the voice
  // source and phrase source they report under, and the web relay client's.
  class NearbyRemoteEvents;
  class WebRemoteEvents;

  // The gate's stop: forgets the nearby remotes' state, gestures and voice, then stops both.
  void stopNearbyServers();
  // Runs a nearby server's report on the main queue while the servers still run in the
  // generation of now; `onIgnored` otherwise.
  void deliverNearbyRemoteEvent(std::function<void()> onIgnored, std::function<void()> action);
  // Shows an approval dialog in its modal run; its answer, and whether the role is still there
  // when the run ends (the run serves events, and one of them may end the coordinator).
  struct ApprovalRun {
    bool roleRemains = false;
    std::optional<std::size_t> answer;
  };
  ApprovalRun runApprovalModal(const lumaro::platform::AlertContent& content);
  // A companion button event, noted as seen on its press.
  bool receiveCompanionButtonEvent(RemoteButton button, RemoteButtonPhase phase,
                                   UsageEventSource source, std::string_view phraseSource);
  // The approval dialogs; each answers once whether the user allowed the remote.
  void runPhoneApprovalDialog(std::string deviceName, std::string pairingCode,
                              std::optional<std::string> identityFingerprint,
                              std::uint64_t generation, std::function<void(bool)> completion);
  void runWebApprovalDialog(std::string deviceName, std::string pairingCode,
                            std::function<void(bool)> completion);
  // Brings this application to the front, ahead of the others.
  void activateOwnApplication();
  // Consumes the input while the onboarding's controls step is shown; a command has no phase.
  bool suppressesCompanionInputDuringOnboarding(RemoteButton button,
                                                std::optional<RemoteButtonPhase> phase,
                                                UsageEventSource source) const;
  // Carries out the recognizer's commands for the source; false as soon as an action fails.
  bool processMobileGestureCommands(
      const std::vector<RemoteButtonGestureRecognizer::Command>& commands, UsageEventSource source,
      std::string_view phraseSource);
  // The companion buttons' fixed time-outs, one of each per source and button, and what each
  // does when it fires.
  void scheduleMobileDoubleClickTimeout(RemoteButton button, UsageEventSource source,
                                        std::string_view phraseSource);
  void scheduleMobileLongPressTimeout(RemoteButton button, UsageEventSource source,
                                      std::string_view phraseSource);
  void mobileDoubleClickTimedOut(RemoteButton button, UsageEventSource source,
                                 const std::string& phraseSource);
  void mobileLongPressTimedOut(RemoteButton button, UsageEventSource source,
                               const std::string& phraseSource);
  bool performMobileConfiguredAction(RemoteButton button, ButtonTrigger trigger,
                                     UsageEventSource source, std::string_view phraseSource);

  GeneralPreferencesStore& preferences_;
  const ProfileBindingStore& profiles_;
  const OnboardingSettingsStore& onboarding_;
  UsageStatisticsStore& usage_;
  MacroFeatureIntegration& macroFeature_;
  lumaro::MainQueue& mainQueue_;
  const lumaro::Clock& clock_;
  lumaro::platform::Alerts& alerts_;
  lumaro::platform::Workspace& workspace_;
  lumaro::platform::Accessibility& accessibility_;
  std::int32_t processId_;
  const LocalizationStore& localization_;
  const BridgeAppModelPublished& published_;
  Writes writes_;
  CompanionRemotesPort& port_;

  // The listeners first: the endpoints report to them until the endpoints go.
  std::unique_ptr<NearbyRemoteEvents> phoneEvents_;
  std::unique_ptr<NearbyRemoteEvents> watchEvents_;
  std::unique_ptr<WebRemoteEvents> webEvents_;
  std::unique_ptr<lumaro_mac_remote_core::PhoneRemoteServer> phoneRemoteServer_;
  std::unique_ptr<lumaro_mac_remote_core::WatchBluetoothRemoteServer> watchBluetoothServer_;
  std::unique_ptr<lumaro_mac_remote_core::WebRemoteRelayClient> webRemoteClient_;
  std::unique_ptr<NearbyRemoteLifecycle> nearbyRemoteLifecycle_;

  // The approval dialog in its modal run, if any; it belongs to its run, which answers false
  // once the dialog is no longer the one referred to here.
  PhoneApprovalAlert* phoneApprovalAlert_ = nullptr;
  WebApprovalAlert* webApprovalAlert_ = nullptr;
  std::uint64_t webRemoteSessionGeneration_ = 0;
  std::map<std::string, std::string> remoteButtonTitles_;
  std::map<UsageEventSource, RemoteButtonGestureRecognizer> mobileButtonGestureRecognizers_;
  std::map<MobileButtonGestureKey, lumaro::TimerSlot> mobileDoubleClickTimers_;
  std::map<MobileButtonGestureKey, lumaro::TimerSlot> mobileLongPressTimers_;

  // Tells an approval's modal run that the role went during it.
  lumaro::LifetimeToken lifetime_;
  // The steps the role queues for itself: the web relay client's reports, the approval requests
  // and the web dismissal. Declared last: ends first.
  lumaro::MainQueueScope scope_;
};

}  // namespace kestrune
