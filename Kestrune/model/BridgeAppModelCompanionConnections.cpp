// The companion remotes' connections: the callbacks of the phone and watch servers and of the
// web relay client, the gate that starts and stops the nearby servers, the approval requests,
// the user's switches for the phone and web remotes, and which onboarding control source is
// connected. Every server callback that arrives after the coordinator is gone, or (through the
// gate) after the servers moved on, gets its negative answer.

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
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/ButtonRecords.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/model/chromecast_remote/ChromecastRemote.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/ChromecastVoiceState.h"
#include "Kestrune/model/state/CompanionRemoteState.h"
#include "Kestrune/model/state/LifecycleState.h"
#include "Kestrune/model/state/SiriRemoteState.h"
#include "Kestrune/model/state/VoiceKeySessionState.h"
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

bool isNearbyVoiceSource(std::optional<MobileVoiceSource> source) {
  return source == MobileVoiceSource::nearbyPhone || source == MobileVoiceSource::nearbyWatch;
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

// ---- The gate of the nearby servers ----

NearbyRemoteLifecycle& BridgeAppModel::nearbyRemoteLifecycle() {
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
        dependencies_.sharedLog);
  }
  return *nearbyRemoteLifecycle_;
}

void BridgeAppModel::stopNearbyServers() {
  published_->phoneRemoteInvitation = std::nullopt;
  published_->isPhoneRemoteConnected = false;
  published_->isWatchRemoteConnected = false;
  published_->phoneRemoteState = PhoneRemoteSessionState::idle;
  cancelPhoneApproval();
  resetMobileButtonGestures(UsageEventSource::nearbyPhone, {});
  resetMobileButtonGestures(UsageEventSource::nearbyPhone, "watch");
  const std::optional<MobileVoiceSource> active = companion_->mobileVoiceLifecycle.activeSource;
  if (isNearbyVoiceSource(active)) {
    stopPhoneVoice(*active, "voice_stop");
  }
  phoneRemoteServer_->stop();
  watchBluetoothServer_->stop();
}

void BridgeAppModel::updateNearbyRemoteLifecycle(std::string_view reason) {
  const bool enabled = lifecycle_->started && published_->isPhoneRemoteConnectionEnabled.get();
  const CompanionRemoteState& companion = *companion_;
  const bool hasActiveVoice = isNearbyVoiceSource(companion.mobileVoiceLifecycle.activeSource) ||
                              isNearbyVoiceSource(companion.pendingMobileVoiceStartSource);
  nearbyRemoteLifecycle().update(enabled, hasActiveVoice, reason);
}

void BridgeAppModel::deliverNearbyRemoteEvent(std::function<void()> onIgnored,
                                              std::function<void()> action) {
  nearbyRemoteLifecycle().deliver(std::move(onIgnored), std::move(action));
}

// ---- The endpoints' callbacks ----

void BridgeAppModel::installCompanionCallbacks() {
  // The parts the phone and the watch share; the watch names itself as the phrase source.
  const auto nearbyCallbacks = [this](MobileVoiceSource voiceSource, std::string phraseSource) {
    const auto alive = lifetime_.watch();
    NearbyServerCallbacks callbacks;
    // On the caller's thread, which is the main queue for every endpoint of this system.
    callbacks.isIdentityTrusted = [this, alive = anyThreadWatch_](const std::string& identity) {
      return alive && settings().trustedPhoneIdentityFingerprints.get().contains(identity);
    };
    callbacks.onConnectionStateChange = [this, alive, voiceSource](bool connected) {
      if (!alive) {
        return;
      }
      deliverNearbyRemoteEvent({}, [this, voiceSource, connected] {
        if (voiceSource == MobileVoiceSource::nearbyWatch) {
          published_->isWatchRemoteConnected = connected;
          updateNearbyRemoteLifecycle("watch_connection_changed");
        } else {
          published_->isPhoneRemoteConnected = connected;
          updateNearbyRemoteLifecycle("phone_connection_changed");
        }
      });
    };
    callbacks.onInvitationChange =
        [this, alive](const std::optional<core::PhoneRemoteInvitation>& invitation) {
          if (alive) {
            deliverNearbyRemoteEvent(
                {}, [this, invitation] { published_->phoneRemoteInvitation = invitation; });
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
            published_->lastMobileRemoteButtonObservation =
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
    callbacks.onVoiceStartResult =
        [this, alive, voiceSource](std::function<void(RemoteVoiceStartResult)> completion) {
          if (!alive) {
            completion(RemoteVoiceStartResult::unavailable);
            return;
          }
          deliverNearbyRemoteEvent(
              [completion] { completion(RemoteVoiceStartResult::unavailable); },
              [this, voiceSource, completion] { requestPhoneVoiceStart(voiceSource, completion); });
        };
    callbacks.onVoiceStop = [this, alive, voiceSource] {
      if (alive) {
        deliverNearbyRemoteEvent(
            {}, [this, voiceSource] { stopPhoneVoice(voiceSource, "voice_stop"); });
      }
    };
    callbacks.onAudio = [this, alive, voiceSource](std::vector<std::int16_t> samples) {
      if (alive) {
        deliverNearbyRemoteEvent({}, [this, voiceSource, samples = std::move(samples)] {
          receivePhoneAudio(samples, voiceSource);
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
      published_->webRemoteState = state;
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
      published_->lastMobileRemoteButtonObservation =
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
      requestPhoneVoiceStart(MobileVoiceSource::web, completion);
    });
  };
  web.onVoiceStop = [this, onMain] {
    onMain([this](bool alive) {
      if (alive) {
        stopPhoneVoice(MobileVoiceSource::web, "voice_stop");
      }
    });
  };
  web.onAudio = [this, onMain](std::vector<std::int16_t> samples) {
    onMain([this, samples = std::move(samples)](bool alive) {
      if (alive) {
        receivePhoneAudio(samples, MobileVoiceSource::web);
      }
    });
  };
}

bool BridgeAppModel::receiveCompanionButtonEvent(RemoteButton button, RemoteButtonPhase phase,
                                                 UsageEventSource source,
                                                 std::string_view phraseSource) {
  if (phase == RemoteButtonPhase::press) {
    published_->lastMobileRemoteButtonObservation = MobileRemoteButtonObservation{source, button};
  }
  return handleMobileButtonEvent(button, phase, source, phraseSource);
}

// ---- Approvals ----

void BridgeAppModel::requestPhoneApproval(std::string deviceName, std::string pairingCode,
                                          std::optional<std::string> identityFingerprint,
                                          std::uint64_t generation,
                                          std::function<void(bool)> completion) {
  mainQueue_.post([this, alive = lifetime_.watch(), deviceName = std::move(deviceName),
                   pairingCode = std::move(pairingCode),
                   identityFingerprint = std::move(identityFingerprint), generation,
                   completion = std::move(completion)]() mutable {
    if (!alive || !nearbyRemoteLifecycle().isCurrent(generation) ||
        !published_->isPhoneRemoteConnectionEnabled.get()) {
      completion(false);
      return;
    }
    runPhoneApprovalDialog(std::move(deviceName), std::move(pairingCode),
                           std::move(identityFingerprint), generation, std::move(completion));
  });
}

void BridgeAppModel::requestWebApproval(std::string deviceName, std::string pairingCode,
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
void BridgeAppModel::cancelPhoneApproval() {
  if (std::exchange(companion_->phoneApprovalAlert, nullptr) != nullptr) {
    dependencies_.platform.alerts.dismissModal();
  }
}

void BridgeAppModel::cancelWebApproval() {
  mainQueue_.post([this, alive = lifetime_.watch()] {
    if (alive && std::exchange(companion_->webApprovalAlert, nullptr) != nullptr) {
      dependencies_.platform.alerts.dismissModal();
    }
  });
}

// ---- The user's switches ----

void BridgeAppModel::disablePhoneRemoteConnection() {
  if (!published_->isPhoneRemoteConnectionEnabled.get()) {
    return;
  }
  published_->isPhoneRemoteConnectionEnabled = false;
  published_->isPhoneRemoteConnected = false;
  published_->isWatchRemoteConnected = false;
  published_->phoneRemoteState = PhoneRemoteSessionState::idle;
  cancelPhoneApproval();
  updateNearbyRemoteLifecycle("disabled_by_user");
  lumaro::writeLog("PHONE REMOTE disabled_by_user");
}

void BridgeAppModel::setPhoneRemoteState(PhoneRemoteSessionState state) {
  published_->phoneRemoteState = state;
}

void BridgeAppModel::setWebRemoteState(core::WebRemoteSessionState state) {
  published_->webRemoteState = std::move(state);
}

std::string BridgeAppModel::webRemoteServiceEnvironment() const {
  return "local";
}

// This build has no relay: the web remote is refused and its client never started.
void BridgeAppModel::enableWebRemoteConnection() {
  published_->webRemoteState =
      core::WebRemoteSessionState{core::WebRemoteSessionState::Unavailable{}};
  lumaro::writeLog("WEB REMOTE phase=rejected reason=backend_not_included");
}

void BridgeAppModel::disableWebRemoteConnection() {
  CompanionRemoteState& companion = *companion_;
  ++companion.webRemoteSessionGeneration;
  companion.webRemoteSessionIdempotencyKey.reset();
  webRemoteClient_->stop();
  published_->webRemoteState = core::WebRemoteSessionState{core::WebRemoteSessionState::Disabled{}};
}

// ---- Onboarding control sources ----

bool BridgeAppModel::isOnboardingControlSourceConnected(OnboardingControlSource source) const {
  switch (source) {
    case OnboardingControlSource::unselected:
      return false;
    case OnboardingControlSource::xiaomiRemote: {
      const std::vector<RemoteDeviceProfile>& profiles = settings().remoteDeviceProfiles.get();
      for (const lumaro::Uuid& identifier : published_->connectedRemoteProfileIDs.get()) {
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
      return !bluetoothRemotes_->connectedSiriRemoteProfileIDs().empty();
    case OnboardingControlSource::chromecastRemote:
      return !chromecastRemote_->connectedProfileIDs().empty();
    case OnboardingControlSource::appleCompanion:
      return published_->isPhoneRemoteConnected.get() || published_->isWatchRemoteConnected.get();
    case OnboardingControlSource::webRemote:
      return published_->webRemoteState->template is<core::WebRemoteSessionState::Connected>();
  }
  return false;
}

// A companion remote or the Mac microphone is never the answer.
std::optional<OnboardingControlSource> BridgeAppModel::activePhysicalVoiceControlSource() const {
  if (voiceKey_->bluetoothVoiceActive) {
    return OnboardingControlSource::xiaomiRemote;
  }
  if (!siriRemote_->appleRemoteVoiceDevices.empty() || siriRemote_->appleRemoteVoiceStopping) {
    return OnboardingControlSource::siriRemote;
  }
  if (chromecast_->chromecastVoiceActive || chromecast_->chromecastVoiceStopping) {
    return OnboardingControlSource::chromecastRemote;
  }
  return std::nullopt;
}

}  // namespace kestrune
