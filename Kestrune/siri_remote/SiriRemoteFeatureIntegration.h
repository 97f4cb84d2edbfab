#pragma once

// The Siri Remote's facade: eleven callback slots through which a remote's producer would hand
// the application connections, controls, voice, power and touch feedback. The side that owns a
// slot sets it and the producer calls it; nothing else is kept. The coordinator makes one on
// first use and keeps it for its life. Main queue only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/siri_remote/SiriRemoteControl.h"
#include "Kestrune/siri_remote/SiriRemoteDeclaredCapabilities.h"
#include "Kestrune/siri_remote/SiriRemoteDeviceIdentity.h"

namespace kestrune {

class SiriRemoteFeatureIntegration final {
 public:
  // The log sink is not kept.
  explicit SiriRemoteFeatureIntegration(const lumaro::LineLogger& logger);
  SiriRemoteFeatureIntegration(const SiriRemoteFeatureIntegration&) = delete;
  SiriRemoteFeatureIntegration& operator=(const SiriRemoteFeatureIntegration&) = delete;

  std::function<bool(const std::vector<std::uint64_t>&)> prepareNativeInput;
  std::function<void()> restoreNativeInput;
  std::function<void(const SiriRemoteConnection&)> onConnection;
  std::function<void(SiriRemoteDeclaredCapabilities)> onDeclaredCapabilitiesChange;
  std::function<void(const SiriRemoteControlEvent&)> onControlEvent;
  std::function<void(const std::vector<std::int16_t>&)> onSamples;
  std::function<void(const std::string&)> onStatus;
  std::function<void(const SiriRemotePowerSnapshot&)> onPowerSnapshot;
  std::function<void(const SiriRemoteTouchFeedbackKind&)> onTouchFeedback;
  std::function<bool(double)> onContextualScroll;
  std::function<bool(const SiriRemoteDeviceIdentity&)> onCenterTapConfirmation;
};

}  // namespace kestrune
