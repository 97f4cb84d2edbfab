#include "Kestrune/companion/CompanionRemoteButton.h"

#include "Foundation/EnumTable.h"

namespace kestrune {

std::optional<RemoteButton> applicationButton(lumaro_mac_remote_core::RemoteButton button) {
  return lumaro::fromRaw<RemoteButton>(lumaro::toRaw(button));
}

std::optional<lumaro_mac_remote_core::RemoteButton> companionButton(RemoteButton button) {
  return lumaro::fromRaw<lumaro_mac_remote_core::RemoteButton>(lumaro::toRaw(button));
}

}  // namespace kestrune
