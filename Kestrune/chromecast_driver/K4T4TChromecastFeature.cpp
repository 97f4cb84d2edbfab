#include "Kestrune/chromecast_driver/K4T4TChromecastFeature.h"

#include <utility>
#include <variant>

#include "Foundation/dispatch/MainQueue.h"

namespace kestrune {

class K4T4TChromecastFeature::VoiceSessionView final : public ChromecastVoiceSession {
 public:
  explicit VoiceSessionView(K4T4TBluetoothBridge& bridge) : bridge_(bridge) {}

  void cancel(std::string_view reason, lumaro::MonotonicTime now,
              std::int64_t interruptedSamples) override {
    bridge_.voice().cancel(reason, now, interruptedSamples);
  }
  void armIdleTimeout() override { bridge_.armIdleTimeout(); }
  void armTailDrain() override { bridge_.armTailDrain(); }

 private:
  K4T4TBluetoothBridge& bridge_;
};

K4T4TChromecastFeature::K4T4TChromecastFeature(Environment environment)
    : hciCandidate_(environment.hciCandidate) {
  lumaro::MainQueue& main = environment.hci.main;
  controller_ = std::make_unique<K4T4THCIController>(std::move(environment.hci));
  bridge_ = std::make_unique<K4T4TBluetoothBridge>(environment.bluetooth, main,
                                                   environment.defaults, environment.hid);
  voice_ = std::make_unique<VoiceSessionView>(*bridge_);
  const auto owner = lifetime_.watch();

  bridge_->onStatus = [this, owner](const ChromecastLinkStatus& status) {
    if (!owner)
      return;
    if (onStatusChange)
      onStatusChange(status);
    refreshHCIIdentity(status);
  };
  bridge_->onCapabilities = [this, owner](ChromecastDeclaredCapabilities capabilities) {
    if (owner && onDeclaredCapabilitiesChange)
      onDeclaredCapabilitiesChange(capabilities);
  };
  bridge_->onVoiceStart = [this, owner] {
    if (owner && onVoiceStart)
      onVoiceStart();
  };
  bridge_->onVoiceStop = [this, owner](const ChromecastVoiceEndReason& reason) {
    if (owner && onVoiceStop)
      onVoiceStop(reason);
  };
  bridge_->onSamples = [this, owner](std::span<const std::int16_t> samples,
                                     std::int64_t generation) {
    if (owner && onSamples)
      onSamples(samples, generation);
  };
  bridge_->hidMonitor().onEventWithLayout = [this, owner](const ChromecastRemoteControlEvent& event,
                                                          K4T4THIDLayout layout) {
    if (!owner)
      return;
    // With the HCI channel requested, the jieli and automatic layouts' buttons come from the
    // trace instead.
    if (hciRequested && layout != K4T4THIDLayout::googleA0)
      return;
    if (onControlEvent)
      onControlEvent(event);
  };
  bridge_->hidMonitor().onPresence = [this, owner](bool present) {
    if (owner && onHIDPresenceChange)
      onHIDPresenceChange(present);
  };
  bridge_->onHCIIdentity = [this, owner](const lumaro::Bytes& serial) {
    if (owner && hciRequested)
      controller_->identify(serial);
  };
  controller_->requestIdentityRead = [this, owner] {
    if (owner)
      bridge_->requestHCIIdentityRead();
  };
  controller_->onControl = [this, owner](const ChromecastRemoteControlEvent& event) {
    if (!owner || !hciRequested)
      return;
    const bool passes = event.phase == ChromecastRemoteControlPhase::cancelled ||
                        (!hciSuspended && bridge_->supportsHCIButtonChannel());
    if (passes && onControlEvent)
      onControlEvent(event);
  };
  controller_->onStatus = [this, owner](K4T4THCIStatus status) {
    if (!owner || !hciRequested)
      return;
    switch (status) {
      case K4T4THCIStatus::helperUnavailable:
      case K4T4THCIStatus::profileRequired:
      case K4T4THCIStatus::captureFailed:
      case K4T4THCIStatus::identityConflict:
        hciRequested = false;
        bridge_->setHciIdentityReadEnabled(false);
        break;
      default:
        break;
    }
    reportHCI(status);
  };
}

K4T4TChromecastFeature::~K4T4TChromecastFeature() {
  lifetime_.end();
}

ChromecastVoiceSession& K4T4TChromecastFeature::voiceSession() {
  return *voice_;
}

void K4T4TChromecastFeature::reportHCI(K4T4THCIStatus status) {
  if (onK4HCIStatus)
    onK4HCIStatus(status);
}

void K4T4TChromecastFeature::stopHCI(K4T4THCIStatus status) {
  if (hciRequested) {
    controller_->stop();
    hciRequested = false;
  }
  bridge_->setHciIdentityReadEnabled(false);
  reportHCI(status);
}

void K4T4TChromecastFeature::idleHCI(K4T4THCIStatus status) {
  controller_->setTargetAvailable(false);
  bridge_->setHciIdentityReadEnabled(false);
  if (controller_->isStreamReady())
    reportHCI(status);
}

void K4T4TChromecastFeature::refreshHCIIdentity(const ChromecastLinkStatus& status) {
  if (!hciRequested)
    return;
  const bool ready = controller_->isStreamReady();
  const bool suspended = hciSuspended;
  // What a remote that is not (or no longer) linked leaves the channel with.
  auto waiting = [&] {
    if (suspended && !ready) {
      stopHCI(K4T4THCIStatus::paused);
    } else {
      idleHCI(suspended ? K4T4THCIStatus::paused : K4T4THCIStatus::waitingForDevice);
    }
  };
  std::visit(
      [&](const auto& value) {
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, ChromecastLinkStatus::Unsupported>) {
          stopHCI(K4T4THCIStatus::unsupportedDevice);
        } else if constexpr (std::is_same_v<Value, ChromecastLinkStatus::Unauthorized>) {
          stopHCI(K4T4THCIStatus::bluetoothPermissionRequired);
        } else if constexpr (std::is_same_v<Value, ChromecastLinkStatus::Connected>) {
          if (suspended) {
            if (ready) {
              idleHCI(K4T4THCIStatus::paused);
            } else {
              stopHCI(K4T4THCIStatus::paused);
            }
          } else if (!bridge_->supportsHCIButtonChannel()) {
            stopHCI(K4T4THCIStatus::unsupportedDevice);
          } else {
            controller_->setTargetAvailable(true);
            if (!bridge_->hciIdentityReadEnabled()) {
              bridge_->setHciIdentityReadEnabled(true);
              bridge_->requestHCIIdentityRead();
            }
          }
        } else {
          waiting();
        }
      },
      status.value);
}

void K4T4TChromecastFeature::reconnect() {
  if (bridge_->stopping())
    return;
  if (bridge_->enabled())
    bridge_->stop();
  bridge_->rejected().clear();
  bridge_->start();
}

}  // namespace kestrune
