#pragma once

// The Dunsalo two-channel device, the virtual audio device the application plays voice into:
// an outside driver whose output side carries what is played to its input side. Audio backends
// that stand in for it present it under this identity.

#include <string_view>

namespace lumaro::platform {

inline constexpr std::string_view kDunsaloDeviceUID = "Dunsalo2ch_UID";
inline constexpr std::string_view kDunsaloDeviceName = "Dunsalo 2ch";

}  // namespace lumaro::platform
