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
  bridge_ = std::make_unique<K4T4TBluetoothBridge>(
      environment.bluetooth, main, environment.defaults, environment.hid, environment.nativeInput);
  voice_ = std::make_unique<VoiceSessionView>(*bridge_);

  // The components are the facade's own; the subscriptions end before them, so nothing they
  // raise while they go down reaches the coordinator.
  subscriptions_.push_back(
      bridge_->statusChanged().connect([this](const ChromecastLinkStatus& status) {
        statusChanged().emit(status);
        refreshHCIIdentity(status);
      }));
  subscriptions_.push_back(
      bridge_->capabilitiesChanged().connect([this](ChromecastDeclaredCapabilities capabilities) {
        declaredCapabilitiesChanged().emit(capabilities);
      }));
  subscriptions_.push_back(bridge_->voiceStarted().connect([this] { voiceStarted().emit(); }));
  subscriptions_.push_back(bridge_->voiceStopped().connect(
      [this](const ChromecastVoiceEndReason& reason) { voiceStopped().emit(reason); }));
  subscriptions_.push_back(bridge_->samplesDecoded().connect(
      [this](std::span<const std::int16_t> samples, std::int64_t generation) {
        samplesDecoded().emit(samples, generation);
      }));
  subscriptions_.push_back(bridge_->hidMonitor().controlEventWithLayout().connect(
      [this](const ChromecastRemoteControlEvent& event, K4T4THIDLayout layout) {
        // With the HCI channel requested, the jieli and automatic layouts' buttons come from
        // the trace instead.
        if (hciRequested && layout != K4T4THIDLayout::googleA0)
          return;
        controlEvent().emit(event);
      }));
  subscriptions_.push_back(bridge_->hidMonitor().presenceChanged().connect(
      [this](bool present) { hidPresenceChanged().emit(present); }));
  subscriptions_.push_back(bridge_->hciIdentityRead().connect([this](const lumaro::Bytes& serial) {
    if (hciRequested)
      controller_->identify(serial);
  }));
  subscriptions_.push_back(
      controller_->identityReadWanted().connect([this] { bridge_->requestHCIIdentityRead(); }));
  subscriptions_.push_back(
      controller_->controlEvent().connect([this](const ChromecastRemoteControlEvent& event) {
        if (!hciRequested)
          return;
        const bool passes = event.phase == ChromecastRemoteControlPhase::cancelled ||
                            (!hciSuspended && bridge_->supportsHCIButtonChannel());
        if (passes)
          controlEvent().emit(event);
      }));
  subscriptions_.push_back(controller_->statusChanged().connect([this](K4T4THCIStatus status) {
    if (!hciRequested)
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
  }));
}

K4T4TChromecastFeature::~K4T4TChromecastFeature() = default;

ChromecastVoiceSession& K4T4TChromecastFeature::voiceSession() {
  return *voice_;
}

void K4T4TChromecastFeature::reportHCI(K4T4THCIStatus status) {
  k4HCIStatusChanged().emit(status);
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
