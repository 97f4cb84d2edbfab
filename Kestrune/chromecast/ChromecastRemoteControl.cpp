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

}  // namespace kestrune
