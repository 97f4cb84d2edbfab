#pragma once

// The Siri Remote's facade: the point through which a remote's producer would hand the
// application connections, controls, voice, power and touch feedback, and put to it the
// questions it must answer. The events go out through the signals the facade owns; the questions
// go to the one listener it is built with. The coordinator makes one on first use and keeps it for
// its life; nothing produces for it yet. Main queue only.

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/siri_remote/SiriRemoteControl.h"
#include "Kestrune/siri_remote/SiriRemoteDeclaredCapabilities.h"
#include "Kestrune/siri_remote/SiriRemoteDeviceIdentity.h"

namespace kestrune {

// The side that answers a Siri Remote's producer: it takes over and gives back the remotes' own
// input, and says whether it used a contextual scroll or confirms a centre tap.
class SiriRemoteFeatureListener {
 public:
  virtual ~SiriRemoteFeatureListener() = default;

  // Takes over the native input of the remotes with these identifiers; true when it did.
  virtual bool prepareNativeInput(const std::vector<std::uint64_t>& identifiers) = 0;
  // Gives the remotes' native input back.
  virtual void restoreNativeInput() = 0;
  // True when the scroll by `delta` was used where the pointer is.
  virtual bool onContextualScroll(double delta) = 0;
  // True when the remote's centre tap counts as a confirmation.
  virtual bool onCenterTapConfirmation(const SiriRemoteDeviceIdentity& device) = 0;
};

// The application's listener: nothing in it takes a remote's input over, scrolls for a remote
// or confirms its centre taps, so it declines each question. Stateless, shared; any thread.
SiriRemoteFeatureListener& decliningSiriRemoteFeatureListener();

class SiriRemoteFeatureIntegration final {
 public:
  // The listener outlives the facade.
  explicit SiriRemoteFeatureIntegration(SiriRemoteFeatureListener& listener)
      : listener_(listener) {}
  SiriRemoteFeatureIntegration(const SiriRemoteFeatureIntegration&) = delete;
  SiriRemoteFeatureIntegration& operator=(const SiriRemoteFeatureIntegration&) = delete;

  // The producer's questions, answered by the listener.
  bool prepareNativeInput(const std::vector<std::uint64_t>& identifiers) {
    return listener_.prepareNativeInput(identifiers);
  }
  void restoreNativeInput() { listener_.restoreNativeInput(); }
  bool onContextualScroll(double delta) { return listener_.onContextualScroll(delta); }
  bool onCenterTapConfirmation(const SiriRemoteDeviceIdentity& device) {
    return listener_.onCenterTapConfirmation(device);
  }

  // What the producer reports, to whoever subscribes.
  lumaro::Signal<SiriRemoteConnection>& onConnection() { return onConnection_; }
  lumaro::Signal<SiriRemoteDeclaredCapabilities>& onDeclaredCapabilitiesChange() {
    return onDeclaredCapabilitiesChange_;
  }
  lumaro::Signal<SiriRemoteControlEvent>& onControlEvent() { return onControlEvent_; }
  // A batch of decoded voice samples.
  lumaro::Signal<std::vector<std::int16_t>>& onSamples() { return onSamples_; }
  lumaro::Signal<std::string>& onStatus() { return onStatus_; }
  lumaro::Signal<SiriRemotePowerSnapshot>& onPowerSnapshot() { return onPowerSnapshot_; }
  lumaro::Signal<SiriRemoteTouchFeedbackKind>& onTouchFeedback() { return onTouchFeedback_; }

 private:
  SiriRemoteFeatureListener& listener_;
  lumaro::Signal<SiriRemoteConnection> onConnection_;
  lumaro::Signal<SiriRemoteDeclaredCapabilities> onDeclaredCapabilitiesChange_;
  lumaro::Signal<SiriRemoteControlEvent> onControlEvent_;
  lumaro::Signal<std::vector<std::int16_t>> onSamples_;
  lumaro::Signal<std::string> onStatus_;
  lumaro::Signal<SiriRemotePowerSnapshot> onPowerSnapshot_;
  lumaro::Signal<SiriRemoteTouchFeedbackKind> onTouchFeedback_;
};

}  // namespace kestrune
