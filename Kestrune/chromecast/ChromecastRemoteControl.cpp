#include "Kestrune/chromecast/ChromecastRemoteControl.h"

namespace kestrune {

std::string_view canvasControlID(ChromecastRemoteControl control) {
  return lumaro::toRaw(control);
}

RemoteButton remoteButton(ChromecastRemoteControl control) {
  using C = ChromecastRemoteControl;
  switch (control) {
    case C::power:
      return RemoteButton::power;
    case C::up:
      return RemoteButton::up;
    case C::down:
      return RemoteButton::down;
    case C::left:
      return RemoteButton::left;
    case C::right:
      return RemoteButton::right;
    case C::select:
      return RemoteButton::ok;
    case C::back:
      return RemoteButton::back;
    case C::home:
      return RemoteButton::home;
    case C::mute:
      return RemoteButton::mute;
    case C::youtube:
      return RemoteButton::youtube;
    case C::netflix:
      return RemoteButton::netflix;
    case C::input:
      return RemoteButton::input;
    case C::volumeUp:
      return RemoteButton::volumeUp;
    case C::volumeDown:
      return RemoteButton::volumeDown;
  }
  return RemoteButton::power;
}

std::set<ChromecastRemoteControl> systemReservedControls() {
  return {};
}

std::set<std::string> canvasReservedControlIDs(bool allowSystemReservedKeys,
                                               const std::set<std::string>& exceptions) {
  return canvasReservedControlIDs(systemReservedControls(), allowSystemReservedKeys, exceptions);
}

std::set<std::string> canvasReservedControlIDs(const std::set<ChromecastRemoteControl>& reserve,
                                               bool allowSystemReservedKeys,
                                               const std::set<std::string>& exceptions) {
  std::set<std::string> reserved;
  if (allowSystemReservedKeys) {
    return reserved;
  }
  for (ChromecastRemoteControl control : reserve) {
    std::string id(canvasControlID(control));
    if (!exceptions.contains(id)) {
      reserved.insert(std::move(id));
    }
  }
  return reserved;
}

std::string systemReservedSummaryKey(ChromecastRemoteControl control) {
  return "chromecast.mapping.system." + std::string(canvasControlID(control));
}

}  // namespace kestrune
