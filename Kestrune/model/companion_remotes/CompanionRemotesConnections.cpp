// The companion remotes' connections: the listeners of the phone and watch servers and of the
// web relay client, the gate that starts and stops the nearby servers, the approval requests,
// the user's switches for the phone and web remotes, and which onboarding control source is
// connected; and the role's stop. A nearby server's report that arrives (through the gate) after
// the servers moved on gets its negative answer; what the role queued for itself ends with it,
// as do the endpoints that asked.

#include "Kestrune/model/companion_remotes/CompanionRemotes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/companion/NearbyRemoteLifecycle.h"
#include "Kestrune/model/ButtonRecords.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "Kestrune/model/companion_remotes/CompanionRemotesPort.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/voice_session/UsageEventSource.h"
#include "LumaroMacRemoteCore/PhoneRemoteServer.h"
#include "LumaroMacRemoteCore/RemoteButton.h"
#include "LumaroMacRemoteCore/WatchBluetoothRemoteServer.h"
#include "LumaroMacRemoteCore/WebRemoteRelayClient.h"
#include "Platform/alerts/Alerts.h"

namespace kestrune {

namespace core = lumaro_mac_remote_core;
using core::RemoteVoiceStartResult;

namespace {

// A companion button in the application's vocabulary; none when it has no counterpart.
std::optional<RemoteButton> applicationButton(core::RemoteButton button) {
  return lumaro::fromRaw<RemoteButton>(lumaro::toRaw(button));
}

std::optional<RemoteButtonPhase> applicationPhase(core::RemoteButtonPhase phase) {
  switch (phase) {
    case core::RemoteButtonPhase::press:
      return RemoteButtonPhase::press;
    case core::RemoteButtonPhase::release:
      return RemoteButtonPhase::release;
  }
  return std::nullopt;
}

}  // namespace

// ---- The endpoints' listeners ----

// A phone's or a watch's reports. The server calls on the main queue, and is the role's: it
// never calls after the role is gone. Each report passes the gate.
class CompanionRemotes::NearbyRemoteEvents final : public core::PhoneRemoteListener {
 public:
  NearbyRemoteEvents(CompanionRemotes& remotes, MobileVoiceSource voiceSource,
                     std::string phraseSource)
      : remotes_(remotes), voiceSource_(voiceSource), phraseSource_(std::move(phraseSource)) {}

  bool isIdentityTrusted(const std::string& identity) override {
    return remotes_.preferences_.trustedPhoneIdentityFingerprints.get().contains(identity);
  }

  void connectionStateChanged(bool connected) override {
    remotes_.deliverNearbyRemoteEvent(
        {}, [&remotes = remotes_, voiceSource = voiceSource_, connected] {
          if (voiceSource == MobileVoiceSource::nearbyWatch) {
            remotes.writes_.isWatchRemoteConnected = connected;
            remotes.updateNearbyRemoteLifecycle("watch_connection_changed");
          } else {
            remotes.writes_.isPhoneRemoteConnected = connected;
            remotes.updateNearbyRemoteLifecycle("phone_connection_changed");
          }
        });
  }

  void invitationChanged(const std::optional<core::PhoneRemoteInvitation>& invitation) override {
    remotes_.deliverNearbyRemoteEvent({}, [&remotes = remotes_, invitation] {
      remotes.writes_.phoneRemoteInvitation = invitation;
    });
  }

  void approvalCancelled() override {
    remotes_.deliverNearbyRemoteEvent({}, [&remotes = remotes_] { remotes.cancelPhoneApproval(); });
  }

  void approvalRequested(const std::string& deviceName, const std::string& pairingCode,
                         const std::optional<std::string>& identityFingerprint,
                         core::BoolCompletion completion) override {
    remotes_.requestPhoneApproval(deviceName, pairingCode, identityFingerprint,
                                  remotes_.nearbyRemoteLifecycle().snapshotGeneration(),
                                  std::move(completion));
  }

  void command(core::RemoteButton companionButton, core::BoolCompletion completion) override {
    const std::optional<RemoteButton> button = applicationButton(companionButton);
    if (!button) {
      completion(false);
      return;
    }
    remotes_.deliverNearbyRemoteEvent(
        [completion] { completion(false); },
        [&remotes = remotes_, button = *button, phraseSource = phraseSource_, completion] {
          remotes.writes_.lastMobileRemoteButtonObservation =
              MobileRemoteButtonObservation{UsageEventSource::nearbyPhone, button};
          completion(
              remotes.performPhoneCommand(button, UsageEventSource::nearbyPhone, phraseSource));
        });
  }

  void buttonEvent(core::RemoteButton companionButton, core::RemoteButtonPhase companionPhase,
                   core::BoolCompletion completion) override {
    const std::optional<RemoteButton> button = applicationButton(companionButton);
    const std::optional<RemoteButtonPhase> phase = applicationPhase(companionPhase);
    if (!button || !phase) {
      completion(false);
      return;
    }
    remotes_.deliverNearbyRemoteEvent(
        [completion] { completion(false); },
        [&remotes = remotes_, button = *button, phase = *phase, phraseSource = phraseSource_,
         completion] {
          completion(remotes.receiveCompanionButtonEvent(
              button, phase, UsageEventSource::nearbyPhone, phraseSource));
        });
  }

  void buttonEventsReset() override {
    remotes_.deliverNearbyRemoteEvent({}, [&remotes = remotes_, phraseSource = phraseSource_] {
      remotes.resetMobileButtonGestures(UsageEventSource::nearbyPhone, phraseSource);
    });
  }

  void voiceStartRequested(core::VoiceStartResultCompletion completion) override {
    remotes_.deliverNearbyRemoteEvent(
        [completion] { completion(RemoteVoiceStartResult::unavailable); },
        [&remotes = remotes_, voiceSource = voiceSource_, completion] {
          remotes.port_.requestVoiceStart(voiceSource, completion);
        });
  }

  void voiceStopped() override {
    remotes_.deliverNearbyRemoteEvent({}, [&remotes = remotes_, voiceSource = voiceSource_] {
      remotes.port_.stopVoice(voiceSource, "voice_stop");
    });
  }

  void audioReceived(std::vector<std::int16_t> samples) override {
    remotes_.deliverNearbyRemoteEvent(
        {}, [&remotes = remotes_, voiceSource = voiceSource_, samples = std::move(samples)] {
          remotes.port_.receiveAudio(samples, voiceSource);
        });
  }

 private:
  CompanionRemotes& remotes_;
  const MobileVoiceSource voiceSource_;
  const std::string phraseSource_;
};

// The web relay client's reports: its state and approvals at once, the rest on a later turn of
// the main queue, without the gate.
class CompanionRemotes::WebRemoteEvents final : public core::WebRemoteRelayListener {
 public:
  explicit WebRemoteEvents(CompanionRemotes& remotes) : remotes_(remotes) {}

  void stateChanged(const core::WebRemoteSessionState& state) override {
    remotes_.writes_.webRemoteState = state;
  }

  void approvalCancelled() override { remotes_.cancelWebApproval(); }

  void approvalRequested(const std::string& deviceName, const std::string& pairingCode,
                         core::BoolCompletion completion) override {
    remotes_.requestWebApproval(deviceName, pairingCode, std::move(completion));
  }

  void command(core::RemoteButton companionButton, core::BoolCompletion completion) override {
    remotes_.scope_.post([&remotes = remotes_, button = applicationButton(companionButton),
                          completion = std::move(completion)] {
      if (!button) {
        completion(false);
        return;
      }
      remotes.writes_.lastMobileRemoteButtonObservation =
          MobileRemoteButtonObservation{UsageEventSource::webRemote, *button};
      completion(remotes.performPhoneCommand(*button, UsageEventSource::webRemote, {}));
    });
  }

  void buttonEvent(core::RemoteButton companionButton, core::RemoteButtonPhase companionPhase,
                   core::BoolCompletion completion) override {
    remotes_.scope_.post([&remotes = remotes_, button = applicationButton(companionButton),
                          phase = applicationPhase(companionPhase),
                          completion = std::move(completion)] {
      if (!button || !phase) {
        completion(false);
        return;
      }
      completion(
          remotes.receiveCompanionButtonEvent(*button, *phase, UsageEventSource::webRemote, {}));
    });
  }

  void buttonEventsReset() override {
    remotes_.scope_.post([&remotes = remotes_] {
      remotes.resetMobileButtonGestures(UsageEventSource::webRemote, {});
    });
  }

  void voiceStartRequested(core::BoolCompletion completion) override {
    remotes_.scope_.post([&remotes = remotes_, completion = std::move(completion)] {
      remotes.port_.requestVoiceStart(MobileVoiceSource::web, completion);
    });
  }

  void voiceStopped() override {
    remotes_.scope_.post(
        [&remotes = remotes_] { remotes.port_.stopVoice(MobileVoiceSource::web, "voice_stop"); });
  }

  void audioReceived(std::vector<std::int16_t> samples) override {
    remotes_.scope_.post([&remotes = remotes_, samples = std::move(samples)] {
      remotes.port_.receiveAudio(samples, MobileVoiceSource::web);
    });
  }

 private:
  CompanionRemotes& remotes_;
};

CompanionRemotes::CompanionRemotes(Services services, const BridgeAppModelPublished& published,
                                   Writes writes, CompanionRemotesPort& port)
    : preferences_(services.preferences),
      profiles_(services.profiles),
      onboarding_(services.onboarding),
      usage_(services.usage),
      macroFeature_(services.macroFeature),
      mainQueue_(services.mainQueue),
      clock_(services.mainQueue.clock()),
      alerts_(services.alerts),
      workspace_(services.workspace),
      accessibility_(services.accessibility),
      processId_(services.processId),
      localization_(services.localization),
      published_(published),
      writes_(writes),
      port_(port),
      phoneEvents_(std::make_unique<NearbyRemoteEvents>(*this, MobileVoiceSource::nearbyPhone, "")),
      // The watch names itself as the phrase source.
      watchEvents_(
          std::make_unique<NearbyRemoteEvents>(*this, MobileVoiceSource::nearbyWatch, "watch")),
      webEvents_(std::make_unique<WebRemoteEvents>(*this)),
      phoneRemoteServer_(std::make_unique<core::PhoneRemoteServer>(*phoneEvents_)),
      watchBluetoothServer_(std::make_unique<core::WatchBluetoothRemoteServer>(*watchEvents_)),
      webRemoteClient_(std::make_unique<core::WebRemoteRelayClient>(*webEvents_)),
      scope_(services.mainQueue) {}

CompanionRemotes::~CompanionRemotes() {
  lifetime_.end();
}

core::PhoneRemoteListener& CompanionRemotes::phoneRemoteListener() {
  return *phoneEvents_;
}

core::NearbyRemoteListener& CompanionRemotes::watchRemoteListener() {
  return *watchEvents_;
}

core::WebRemoteRelayListener& CompanionRemotes::webRemoteListener() {
  return *webEvents_;
}

void CompanionRemotes::stop() {
  webRemoteClient_->stop();
  writes_.isPhoneRemoteConnectionEnabled = false;
  updateNearbyRemoteLifecycle("app_stop");
  writes_.isPhoneRemoteConnected = false;
  writes_.isWatchRemoteConnected = false;
  writes_.phoneRemoteState = PhoneRemoteSessionState::idle;
  writes_.webRemoteState = core::WebRemoteSessionState{core::WebRemoteSessionState::Disabled{}};
}

// ---- The gate of the nearby servers ----

NearbyRemoteLifecycle& CompanionRemotes::nearbyRemoteLifecycle() {
  if (!nearbyRemoteLifecycle_) {
    // The gate is the role's and goes with it.
    nearbyRemoteLifecycle_ = std::make_unique<NearbyRemoteLifecycle>(
        mainQueue_,
        [this] {
          phoneRemoteServer_->start();
          watchBluetoothServer_->start();
        },
        [this] { stopNearbyServers(); });
  }
  return *nearbyRemoteLifecycle_;
}

void CompanionRemotes::stopNearbyServers() {
  writes_.phoneRemoteInvitation = std::nullopt;
  writes_.isPhoneRemoteConnected = false;
  writes_.isWatchRemoteConnected = false;
  writes_.phoneRemoteState = PhoneRemoteSessionState::idle;
  cancelPhoneApproval();
  resetMobileButtonGestures(UsageEventSource::nearbyPhone, {});
  resetMobileButtonGestures(UsageEventSource::nearbyPhone, "watch");
  port_.stopNearbyVoice();
  phoneRemoteServer_->stop();
  watchBluetoothServer_->stop();
}

void CompanionRemotes::updateNearbyRemoteLifecycle(std::string_view reason) {
  const bool enabled = port_.started() && writes_.isPhoneRemoteConnectionEnabled.get();
  nearbyRemoteLifecycle().update(enabled, port_.nearbyVoiceActive(), reason);
}

void CompanionRemotes::deliverNearbyRemoteEvent(std::function<void()> onIgnored,
                                                std::function<void()> action) {
  nearbyRemoteLifecycle().deliver(std::move(onIgnored), std::move(action));
}

bool CompanionRemotes::receiveCompanionButtonEvent(RemoteButton button, RemoteButtonPhase phase,
                                                   UsageEventSource source,
                                                   std::string_view phraseSource) {
  if (phase == RemoteButtonPhase::press) {
    writes_.lastMobileRemoteButtonObservation = MobileRemoteButtonObservation{source, button};
  }
  return handleMobileButtonEvent(button, phase, source, phraseSource);
}

// ---- Approvals ----

void CompanionRemotes::requestPhoneApproval(std::string deviceName, std::string pairingCode,
                                            std::optional<std::string> identityFingerprint,
                                            std::uint64_t generation,
                                            std::function<void(bool)> completion) {
  scope_.post([this, deviceName = std::move(deviceName), pairingCode = std::move(pairingCode),
               identityFingerprint = std::move(identityFingerprint), generation,
               completion = std::move(completion)]() mutable {
    if (!nearbyRemoteLifecycle().isCurrent(generation) ||
        !writes_.isPhoneRemoteConnectionEnabled.get()) {
      completion(false);
      return;
    }
    runPhoneApprovalDialog(std::move(deviceName), std::move(pairingCode),
                           std::move(identityFingerprint), generation, std::move(completion));
  });
}

void CompanionRemotes::requestWebApproval(std::string deviceName, std::string pairingCode,
                                          std::function<void(bool)> completion) {
  scope_.post([this, deviceName = std::move(deviceName), pairingCode = std::move(pairingCode),
               completion = std::move(completion)]() mutable {
    runWebApprovalDialog(std::move(deviceName), std::move(pairingCode), std::move(completion));
  });
}

// The dialog that waits in its modal run answers false once it is no longer the stored one.
void CompanionRemotes::cancelPhoneApproval() {
  if (std::exchange(phoneApprovalAlert_, nullptr) != nullptr) {
    alerts_.dismissModal();
  }
}

void CompanionRemotes::cancelWebApproval() {
  scope_.post([this] {
    if (std::exchange(webApprovalAlert_, nullptr) != nullptr) {
      alerts_.dismissModal();
    }
  });
}

// ---- The user's switches ----

void CompanionRemotes::enablePhoneRemoteConnection() {
  if (writes_.isPhoneRemoteConnectionEnabled.get()) {
    return;
  }
  writes_.isPhoneRemoteConnectionEnabled = true;
  updateNearbyRemoteLifecycle("enabled_by_user");
}

void CompanionRemotes::disablePhoneRemoteConnection() {
  if (!writes_.isPhoneRemoteConnectionEnabled.get()) {
    return;
  }
  writes_.isPhoneRemoteConnectionEnabled = false;
  writes_.isPhoneRemoteConnected = false;
  writes_.isWatchRemoteConnected = false;
  writes_.phoneRemoteState = PhoneRemoteSessionState::idle;
  cancelPhoneApproval();
  updateNearbyRemoteLifecycle("disabled_by_user");
  lumaro::writeLog("PHONE REMOTE disabled_by_user");
}

void CompanionRemotes::setPhoneRemoteState(PhoneRemoteSessionState state) {
  writes_.phoneRemoteState = state;
}

void CompanionRemotes::setWebRemoteState(core::WebRemoteSessionState state) {
  writes_.webRemoteState = std::move(state);
}

// This build has no relay: the web remote is refused and its client never started.
void CompanionRemotes::enableWebRemoteConnection() {
  writes_.webRemoteState = core::WebRemoteSessionState{core::WebRemoteSessionState::Unavailable{}};
  lumaro::writeLog("WEB REMOTE phase=rejected reason=backend_not_included");
}

void CompanionRemotes::disableWebRemoteConnection() {
  ++webRemoteSessionGeneration_;
  webRemoteClient_->stop();
  writes_.webRemoteState = core::WebRemoteSessionState{core::WebRemoteSessionState::Disabled{}};
}

// ---- Onboarding control sources ----

bool CompanionRemotes::isOnboardingControlSourceConnected(OnboardingControlSource source) const {
  switch (source) {
    case OnboardingControlSource::unselected:
      return false;
    case OnboardingControlSource::xiaomiRemote: {
      const std::vector<RemoteDeviceProfile>& profiles = profiles_.remoteDeviceProfiles.get();
      for (const lumaro::Uuid& identifier : published_.connectedRemoteProfileIDs.get()) {
        for (const RemoteDeviceProfile& profile : profiles) {
          if (profile.id == identifier && !isAppleSiriRemote(profile.model) &&
              profile.model != XiaomiRemoteModel::chromecastVoiceRemote) {
            return true;
          }
        }
      }
      return false;
    }
    case OnboardingControlSource::siriRemote:
      return port_.siriRemoteConnected();
    case OnboardingControlSource::chromecastRemote:
      return port_.chromecastRemoteConnected();
    case OnboardingControlSource::appleCompanion:
      return writes_.isPhoneRemoteConnected.get() || writes_.isWatchRemoteConnected.get();
    case OnboardingControlSource::webRemote:
      return writes_.webRemoteState->template is<core::WebRemoteSessionState::Connected>();
  }
  return false;
}

}  // namespace kestrune
