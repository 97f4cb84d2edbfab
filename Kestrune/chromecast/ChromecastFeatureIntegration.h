#pragma once

// The Chromecast remote's facade as the coordinator drives it: the driver's Bluetooth bridge
// with its HID monitor, its HCI button channel, its voice session and the signals it reports
// through. The coordinator owns one for its life and subscribes when it is made; every signal is
// raised on the main queue, and none while the facade goes down. Main queue only.

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Kestrune/chromecast/ChromecastDeclaredCapabilities.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/chromecast/ChromecastNativeInput.h"
#include "Kestrune/chromecast/ChromecastRemoteControl.h"
#include "Kestrune/chromecast/ChromecastVoiceEndReason.h"
#include "Kestrune/chromecast/K4T4THCIStatus.h"

namespace kestrune {

// The coordinator's view of the monitor that watches the remote's HID devices and its native
// key events.
class ChromecastHIDMonitor {
 public:
  virtual ~ChromecastHIDMonitor() = default;
  // Whether it is asked to neutralise the native key events.
  virtual bool enabled() const = 0;
  virtual void setEnabled(bool enabled) = 0;
  // Whether it is monitoring now.
  virtual bool running() const = 0;
  // Neutralises or restores the native key events to match its state.
  virtual void updateNativeInput() = 0;
};

// The coordinator's view of the driver's Bluetooth link to the remote.
class ChromecastBluetoothBridge {
 public:
  virtual ~ChromecastBluetoothBridge() = default;
  // Enables the bridge: opens its HID monitor, makes its central and arms its timers.
  virtual void start() = 0;
  // Disables the bridge; its status becomes unavailable.
  virtual void stop() = 0;
  // Whether it is started; whether a stop is still winding down (start and stop do nothing
  // then).
  virtual bool enabled() const = 0;
  virtual bool stopping() const = 0;
  // The remotes it refused and skips when it discovers.
  virtual std::set<lumaro::Uuid>& rejected() = 0;
  // Connects a remote the system already connected that offers the voice service, else scans
  // for that service; rejected identifiers are skipped.
  virtual void discover() = 0;
  virtual ChromecastHIDMonitor& hid() = 0;
  virtual ChromecastLinkStatus status() const = 0;
  // Whether the connected remote can use the HCI button channel.
  virtual bool supportsHCIButtonChannel() const = 0;
  virtual bool hciIdentityReadEnabled() const = 0;
  virtual void setHciIdentityReadEnabled(bool enabled) = 0;
};

// The HCI button channel, as the coordinator sees it.
class ChromecastHCIController {
 public:
  virtual ~ChromecastHCIController() = default;
  // Takes the helper's lease and opens the trace client; the channel reports its own status.
  virtual void start() = 0;
  // Clears the identity and binding, stops the trace client and releases the helper lease.
  virtual void stop() = 0;
};

// The remote's voice session.
class ChromecastVoiceSession {
 public:
  virtual ~ChromecastVoiceSession() = default;
  // Ends the session as cancelled with the reason, sends the microphone-close command and
  // reports the stop.
  virtual void cancel(std::string_view reason, lumaro::MonotonicTime now,
                      std::int64_t interruptedSamples) = 0;
  // Re-arms the 5 s idle timer.
  virtual void armIdleTimeout() = 0;
  // Schedules the session's drain at its stop deadline.
  virtual void armTailDrain() = 0;
};

class ChromecastFeatureIntegration {
 public:
  virtual ~ChromecastFeatureIntegration() = default;

  virtual ChromecastBluetoothBridge& feature() = 0;
  virtual ChromecastHCIController& k4HCI() = 0;
  virtual ChromecastVoiceSession& voiceSession() = 0;
  // The bundle's flag that enables the HCI button channel; false when absent.
  virtual bool hasK4HCICandidate() const = 0;
  // Decides from the link status and the permissions whether the HCI identity read starts or
  // the HCI controller stops, and reports the channel's status.
  virtual void refreshHCIIdentity(const ChromecastLinkStatus& status) = 0;
  // Stops the bridge when it is enabled, forgets the rejected remotes and starts it again.
  virtual void reconnect() = 0;

  // The HCI channel has been started.
  bool hciRequested = false;
  // The channel is held off while system audio is suspended.
  bool hciSuspended = false;

  // The bridge's link status changed.
  lumaro::Signal<ChromecastLinkStatus>& statusChanged() { return statusChanged_; }
  // What the remote declares it can deliver; none when its link goes.
  lumaro::Signal<ChromecastDeclaredCapabilities>& declaredCapabilitiesChanged() {
    return declaredCapabilitiesChanged_;
  }
  lumaro::Signal<>& voiceStarted() { return voiceStarted_; }
  lumaro::Signal<>& voiceSustained() { return voiceSustained_; }
  lumaro::Signal<ChromecastVoiceEndReason>& voiceStopped() { return voiceStopped_; }
  // Decoded samples and the generation of their stream.
  lumaro::Signal<std::span<const std::int16_t>, std::int64_t>& samplesDecoded() {
    return samplesDecoded_;
  }
  // A control edge, from the HID monitor or the HCI channel, whichever the remote's buttons
  // come from.
  lumaro::Signal<ChromecastRemoteControlEvent>& controlEvent() { return controlEvent_; }
  lumaro::Signal<bool>& hidPresenceChanged() { return hidPresenceChanged_; }
  lumaro::Signal<K4T4THCIStatus>& k4HCIStatusChanged() { return k4HCIStatusChanged_; }

 private:
  lumaro::Signal<ChromecastLinkStatus> statusChanged_;
  lumaro::Signal<ChromecastDeclaredCapabilities> declaredCapabilitiesChanged_;
  lumaro::Signal<> voiceStarted_;
  lumaro::Signal<> voiceSustained_;
  lumaro::Signal<ChromecastVoiceEndReason> voiceStopped_;
  lumaro::Signal<std::span<const std::int16_t>, std::int64_t> samplesDecoded_;
  lumaro::Signal<ChromecastRemoteControlEvent> controlEvent_;
  lumaro::Signal<bool> hidPresenceChanged_;
  lumaro::Signal<K4T4THCIStatus> k4HCIStatusChanged_;
};

// An inert facade, for a coordinator made without the Chromecast driver: disabled, with no HCI
// candidate; its bridge starts, stops and discovers nothing and reports nothing.
std::unique_ptr<ChromecastFeatureIntegration> makeDisabledChromecastFeature();

}  // namespace kestrune
