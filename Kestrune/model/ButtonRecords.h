#pragma once

// The coordinator's records of companion-remote and Siri Remote buttons: the keys of its
// per-button gesture timers, the last companion button seen, and the touch-ring movement not yet
// turned into steps. Keys are equal, ordered and hashed by the raw values of their parts, in
// field order. Plain values; main queue only.

#include <compare>
#include <cstddef>
#include <functional>

#include "Foundation/EnumTable.h"
#include "Foundation/Hash.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/siri_remote/SiriRemoteDeviceIdentity.h"
#include "Kestrune/voice_session/UsageEventSource.h"

namespace kestrune {

// A companion remote's button, keying its pending double-click and long-press timers.
struct MobileButtonGestureKey {
  UsageEventSource source = UsageEventSource::unknown;
  RemoteButton button = RemoteButton::power;

  friend auto operator<=>(const MobileButtonGestureKey&, const MobileButtonGestureKey&) = default;
};

// A Siri Remote's button, keying its timers, repeat counts and repeat operations.
struct AppleRemoteButtonGestureKey {
  SiriRemoteDeviceIdentity device;
  RemoteButton button = RemoteButton::power;

  friend auto operator<=>(const AppleRemoteButtonGestureKey&,
                          const AppleRemoteButtonGestureKey&) = default;
};

// The last button seen from a companion remote, which the onboarding shows to prove it works.
struct MobileRemoteButtonObservation {
  UsageEventSource source = UsageEventSource::unknown;
  RemoteButton button = RemoteButton::power;

  friend bool operator==(const MobileRemoteButtonObservation&,
                         const MobileRemoteButtonObservation&) = default;
};

// Touch-ring movement of a Siri Remote not yet turned into navigation steps.
struct AppleRemoteCircularNavigationAccumulator {
  double pendingPixels = 0;

  friend bool operator==(const AppleRemoteCircularNavigationAccumulator&,
                         const AppleRemoteCircularNavigationAccumulator&) = default;
};

}  // namespace kestrune

template <>
struct std::hash<kestrune::MobileButtonGestureKey> {
  std::size_t operator()(const kestrune::MobileButtonGestureKey& key) const noexcept {
    return lumaro::hashCombine(lumaro::hashCombine(0, lumaro::toRaw(key.source)),
                               lumaro::toRaw(key.button));
  }
};

template <>
struct std::hash<kestrune::AppleRemoteButtonGestureKey> {
  std::size_t operator()(const kestrune::AppleRemoteButtonGestureKey& key) const noexcept {
    std::size_t seed = lumaro::hashCombine(0, key.device.adapterID);
    seed = lumaro::hashCombine(seed, key.device.instanceToken);
    return lumaro::hashCombine(seed, lumaro::toRaw(key.button));
  }
};
