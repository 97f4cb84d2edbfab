#include "Kestrune/audio/SystemAudioSuspensionState.h"

#include "Platform/audio/AudioHardware.h"

namespace kestrune {

bool SystemAudioSuspensionState::apply(SystemAudioLifecycleEvent event) {
  using Event = SystemAudioLifecycleEvent;
  using Reason = SystemAudioSuspensionReason;
  switch (event) {
    case Event::screenDidSleep:
    case Event::screenDidWake:
      return false;
    case Event::sessionDidResignActive:
      return reasons.insert(Reason::sessionInactive).second;
    case Event::sessionDidBecomeActive:
      return reasons.erase(Reason::sessionInactive) > 0;
    case Event::systemWillSleep:
      return reasons.insert(Reason::systemSleeping).second;
    case Event::systemDidWake:
      return reasons.erase(Reason::systemSleeping) > 0;
  }
  return false;
}

std::string SystemAudioSuspensionState::diagnostic() const {
  std::set<std::string_view> raws;
  for (SystemAudioSuspensionReason reason : reasons) {
    raws.insert(lumaro::toRaw(reason));
  }
  std::string text;
  for (std::string_view raw : raws) {
    if (!text.empty()) {
      text += ",";
    }
    text += raw;
  }
  return text.empty() ? "none" : text;
}

bool ClosedDisplayRemoteInput::isLidClosed(lumaro::platform::AudioHardware& hardware) {
  return hardware.isLidClosed();
}

}  // namespace kestrune
