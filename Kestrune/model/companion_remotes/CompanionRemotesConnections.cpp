// The companion remotes' connections: the callbacks of the phone and watch servers and of the
// web relay client, the gate that starts and stops the nearby servers, the approval requests,
// the user's switches for the phone and web remotes, and which onboarding control source is
// connected; and the role's stop. Every server callback that arrives after the role is gone, or
// (through the gate) after the servers moved on, gets its negative answer.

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
#include "Kestrune/settings/AppSettings.h"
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

// What the phone and the watch servers report, filled the same way for each; the invitation
// only the phone has.
struct NearbyServerCallbacks {
  core::IdentityTrustSlot isIdentityTrusted;
  core::ConnectionStateSlot onConnectionStateChange;
  core::InvitationSlot onInvitationChange;
  std::function<void()> onApprovalCancelled;
  core::ApprovalRequestSlot onApprovalRequested;
  core::CommandSlot onCommand;
  core::ButtonEventSlot onButtonEvent;
  std::function<void()> onButtonEventsReset;
  core::VoiceStartResultSlot onVoiceStartResult;
  std::function<void()> onVoiceStop;
  core::AudioSlot onAudio;
};

template <class Server>
void installNearbyServerCallbacks(Server& server, NearbyServerCallbacks callbacks) {
  server.isIdentityTrusted = std::move(callbacks.isIdentityTrusted);
  server.onConnectionStateChange = std::move(callbacks.onConnectionStateChange);
  if constexpr (requires { server.onInvitationChange; }) {
    server.onInvitationChange = std::move(callbacks.onInvitationChange);
  }
  server.onApprovalCancelled = std::move(callbacks.onApprovalCancelled);
  server.onApprovalRequested = std::move(callbacks.onApprovalRequested);
  server.onCommand = std::move(callbacks.onCommand);
  server.onButtonEvent = std::move(callbacks.onButtonEvent);
  server.onButtonEventsReset = std::move(callbacks.onButtonEventsReset);
  server.onVoiceStartResult = std::move(callbacks.onVoiceStartResult);
  server.onVoiceStop = std::move(callbacks.onVoiceStop);
  server.onAudio = std::move(callbacks.onAudio);
}

}  // namespace

CompanionRemotes::CompanionRemotes(Services services, const BridgeAppModelPublished& published,
                                   Writes writes, CompanionRemotesPort& port)
    : settings_(services.settings),
      macroFeature_(services.macroFeature),
      mainQueue_(services.mainQueue),
      clock_(services.mainQueue.clock()),
      alerts_(services.alerts),
      workspace_(services.workspace),
      accessibility_(services.accessibility),
      processId_(services.processId),
      localization_(services.localization),
      sharedLog_(std::move(services.sharedLog)),
      published_(published),
      writes_(writes),
      port_(port),
      phoneRemoteServer_(std::move(services.phoneRemoteServer)),
      watchBluetoothServer_(std::move(services.watchBluetoothServer)),
      webRemoteClient_(std::move(services.webRemoteClient)) {}

CompanionRemotes::~CompanionRemotes() {
  lifetime_.end();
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
    nearbyRemoteLifecycle_ = std::make_unique<NearbyRemoteLifecycle>(
        mainQueue_,
        [this, alive = lifetime_.watch()] {
          if (alive) {
            phoneRemoteServer_->start();
          }
          if (alive) {
            watchBluetoothServer_->start();
          }
        },
        [this, alive = lifetime_.watch()] {
          if (alive) {
            stopNearbyServers();
          }
        },
        sharedLog_);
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

// ---- The endpoints' callbacks ----

void CompanionRemotes::installCallbacks() {
  // The parts the phone and the watch share; the watch names itself as the phrase source.
  const auto nearbyCallbacks = [this](MobileVoiceSource voiceSource, std::string phraseSource) {
    const auto alive = lifetime_.watch();
    NearbyServerCallbacks callbacks;
    // On the caller's thread, which is the main queue for every endpoint of this system.
    callbacks.isIdentityTrusted = [this, alive = lifetime_.watch()](const std::string& identity) {
      return alive && settings_.trustedPhoneIdentityFingerprints.get().contains(identity);
    };
    callbacks.onConnectionStateChange = [this, alive, voiceSource](bool connected) {
      if (!alive) {
        return;
      }
      deliverNearbyRemoteEvent({}, [this, voiceSource, connected] {
        if (voiceSource == MobileVoiceSource::nearbyWatch) {
          writes_.isWatchRemoteConnected = connected;
          updateNearbyRemoteLifecycle("watch_connection_changed");
        } else {
          writes_.isPhoneRemoteConnected = connected;
          updateNearbyRemoteLifecycle("phone_connection_changed");
        }
      });
    };
    callbacks.onInvitationChange =
        [this, alive](const std::optional<core::PhoneRemoteInvitation>& invitation) {
          if (alive) {
            deliverNearbyRemoteEvent(
                {}, [this, invitation] { writes_.phoneRemoteInvitation = invitation; });
          }
        };
    callbacks.onApprovalCancelled = [this, alive] {
      if (alive) {
        deliverNearbyRemoteEvent({}, [this] { cancelPhoneApproval(); });
      }
    };
    callbacks.onApprovalRequested =
        [this, alive](const std::string& deviceName, const std::string& pairingCode,
                      const std::optional<std::string>& identityFingerprint,
                      core::BoolCompletion completion) {
          if (!alive) {
            completion(false);
            return;
          }
          requestPhoneApproval(deviceName, pairingCode, identityFingerprint,
                               nearbyRemoteLifecycle().snapshotGeneration(), std::move(completion));
        };
    callbacks.onCommand = [this, alive, phraseSource](core::RemoteButton companionButton,
                                                      core::BoolCompletion completion) {
      const std::optional<RemoteButton> button = applicationButton(companionButton);
      if (!alive || !button) {
        completion(false);
        return;
      }
      deliverNearbyRemoteEvent(
          [completion] { completion(false); },
          [this, button = *button, phraseSource, completion] {
            writes_.lastMobileRemoteButtonObservation =
                MobileRemoteButtonObservation{UsageEventSource::nearbyPhone, button};
            completion(performPhoneCommand(button, UsageEventSource::nearbyPhone, phraseSource));
          });
    };
    callbacks.onButtonEvent = [this, alive, phraseSource](core::RemoteButton companionButton,
                                                          core::RemoteButtonPhase companionPhase,
                                                          core::BoolCompletion completion) {
      const std::optional<RemoteButton> button = applicationButton(companionButton);
      const std::optional<RemoteButtonPhase> phase = applicationPhase(companionPhase);
      if (!alive || !button || !phase) {
        completion(false);
        return;
      }
      deliverNearbyRemoteEvent([completion] { completion(false); },
                               [this, button = *button, phase = *phase, phraseSource, completion] {
                                 completion(receiveCompanionButtonEvent(
                                     button, phase, UsageEventSource::nearbyPhone, phraseSource));
                               });
    };
    callbacks.onButtonEventsReset = [this, alive, phraseSource] {
      if (alive) {
        deliverNearbyRemoteEvent({}, [this, phraseSource] {
          resetMobileButtonGestures(UsageEventSource::nearbyPhone, phraseSource);
        });
      }
    };
    callbacks.onVoiceStartResult = [this, alive, voiceSource](
                                       std::function<void(RemoteVoiceStartResult)> completion) {
      if (!alive) {
        completion(RemoteVoiceStartResult::unavailable);
        return;
      }
      deliverNearbyRemoteEvent(
          [completion] { completion(RemoteVoiceStartResult::unavailable); },
          [this, voiceSource, completion] { port_.requestVoiceStart(voiceSource, completion); });
    };
    callbacks.onVoiceStop = [this, alive, voiceSource] {
      if (alive) {
        deliverNearbyRemoteEvent(
            {}, [this, voiceSource] { port_.stopVoice(voiceSource, "voice_stop"); });
      }
    };
    callbacks.onAudio = [this, alive, voiceSource](std::vector<std::int16_t> samples) {
      if (alive) {
        deliverNearbyRemoteEvent({}, [this, voiceSource, samples = std::move(samples)] {
          port_.receiveAudio(samples, voiceSource);
        });
      }
    };
    return callbacks;
  };
  // 18 to 28.
  installNearbyServerCallbacks(*phoneRemoteServer_,
                               nearbyCallbacks(MobileVoiceSource::nearbyPhone, {}));
  // 29 to 38.
  installNearbyServerCallbacks(*watchBluetoothServer_,
                               nearbyCallbacks(MobileVoiceSource::nearbyWatch, "watch"));

  // 39 to 47: the web relay client, through the main queue without the gate.
  core::WebRemoteRelayClient& web = *webRemoteClient_;
  const auto onMain = [this](std::function<void(bool alive)> work) {
    mainQueue_.post([alive = lifetime_.watch(), work = std::move(work)] { work(bool(alive)); });
  };
  web.onStateChange = [this, alive = lifetime_.watch()](const core::WebRemoteSessionState& state) {
    if (alive) {
      writes_.webRemoteState = state;
    }
  };
  web.onApprovalCancelled = [this, alive = lifetime_.watch()] {
    if (alive) {
      cancelWebApproval();
    }
  };
  web.onApprovalRequested = [this, alive = lifetime_.watch()](const std::string& deviceName,
                                                              const std::string& pairingCode,
                                                              core::BoolCompletion completion) {
    if (!alive) {
      completion(false);
      return;
    }
    requestWebApproval(deviceName, pairingCode, std::move(completion));
  };
  web.onCommand = [this, onMain](core::RemoteButton companionButton,
                                 core::BoolCompletion completion) {
    onMain([this, button = applicationButton(companionButton),
            completion = std::move(completion)](bool alive) {
      if (!alive || !button) {
        completion(false);
        return;
      }
      writes_.lastMobileRemoteButtonObservation =
          MobileRemoteButtonObservation{UsageEventSource::webRemote, *button};
      completion(performPhoneCommand(*button, UsageEventSource::webRemote, {}));
    });
  };
  web.onButtonEvent = [this, onMain](core::RemoteButton companionButton,
                                     core::RemoteButtonPhase companionPhase,
                                     core::BoolCompletion completion) {
    onMain([this, button = applicationButton(companionButton),
            phase = applicationPhase(companionPhase),
            completion = std::move(completion)](bool alive) {
      if (!alive || !button || !phase) {
        completion(false);
        return;
      }
      completion(receiveCompanionButtonEvent(*button, *phase, UsageEventSource::webRemote, {}));
    });
  };
  web.onButtonEventsReset = [this, onMain] {
    onMain([this](bool alive) {
      if (alive) {
        resetMobileButtonGestures(UsageEventSource::webRemote, {});
      }
    });
  };
  web.onVoiceStart = [this, onMain](core::BoolCompletion completion) {
    onMain([this, completion = std::move(completion)](bool alive) {
      if (!alive) {
        completion(false);
        return;
      }
      port_.requestVoiceStart(MobileVoiceSource::web, completion);
    });
  };
  web.onVoiceStop = [this, onMain] {
    onMain([this](bool alive) {
      if (alive) {
        port_.stopVoice(MobileVoiceSource::web, "voice_stop");
      }
    });
  };
  web.onAudio = [this, onMain](std::vector<std::int16_t> samples) {
    onMain([this, samples = std::move(samples)](bool alive) {
      if (alive) {
        port_.receiveAudio(samples, MobileVoiceSource::web);
      }
    });
  };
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
  mainQueue_.post([this, alive = lifetime_.watch(), deviceName = std::move(deviceName),
                   pairingCode = std::move(pairingCode),
                   identityFingerprint = std::move(identityFingerprint), generation,
                   completion = std::move(completion)]() mutable {
    if (!alive || !nearbyRemoteLifecycle().isCurrent(generation) ||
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
  mainQueue_.post([this, alive = lifetime_.watch(), deviceName = std::move(deviceName),
                   pairingCode = std::move(pairingCode),
                   completion = std::move(completion)]() mutable {
    if (!alive) {
      completion(false);
      return;
    }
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
  mainQueue_.post([this, alive = lifetime_.watch()] {
    if (alive && std::exchange(webApprovalAlert_, nullptr) != nullptr) {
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
      const std::vector<RemoteDeviceProfile>& profiles = settings_.remoteDeviceProfiles.get();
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
