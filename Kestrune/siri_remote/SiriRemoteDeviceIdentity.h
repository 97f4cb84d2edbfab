#pragma once

// Which Siri Remote a report is about, as the Siri Remote feature names it: the adapter that
// saw it and the adapter's token for this remote. Equal, ordered and hashed by both strings,
// `adapterID` first, so it keys the coordinator's per-remote maps. Plain value; any thread.

#include <compare>
#include <cstddef>
#include <functional>
#include <string>

#include "Foundation/Hash.h"

namespace kestrune {

struct SiriRemoteDeviceIdentity {
  std::string adapterID;
  std::string instanceToken;

  friend auto operator<=>(const SiriRemoteDeviceIdentity&,
                          const SiriRemoteDeviceIdentity&) = default;
};

}  // namespace kestrune

template <>
struct std::hash<kestrune::SiriRemoteDeviceIdentity> {
  std::size_t operator()(const kestrune::SiriRemoteDeviceIdentity& device) const noexcept {
    return lumaro::hashCombine(lumaro::hashCombine(0, device.adapterID), device.instanceToken);
  }
};
