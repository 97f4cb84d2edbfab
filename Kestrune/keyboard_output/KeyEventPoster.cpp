#include "Kestrune/keyboard_output/KeyEventPoster.h"

#include <string>

#include "Foundation/Log.h"
#include "Kestrune/keyboard_output/ApplicationEventMarker.h"
#include "Kestrune/keyboard_output/KeyboardActionTables.h"
#include "Kestrune/keyboard_output/KeyboardContext.h"
#include "Kestrune/keyboard_output/KeyboardKeyPosters.h"
#include "Platform/events/InputSession.h"

namespace kestrune {

namespace {

using lumaro::platform::EventSourceState;
using lumaro::platform::EventTapLocation;

}  // namespace

bool SessionKeyEventPoster::postKeyPress(std::uint16_t keyCode, std::uint64_t flags) {
  return keyboard_.postKeyPress(keyCode, flags);
}

bool SessionKeyEventPoster::postKeyEdge(std::uint16_t keyCode, bool keyDown, std::uint64_t flags) {
  return postKeyState(keyboard_.events(), keyCode, keyDown, flags);
}

bool SessionKeyEventPoster::postShortcutEvent(const lumaro::platform::InputEvent& event) {
  return keyboard_.events().post(EventTapLocation::hid, event);
}

std::uint64_t SessionKeyEventPoster::hardwareFlags() {
  return keyboard_.events().flagsState(EventSourceState::hidSystemState);
}

bool SessionKeyEventPoster::postSystemKey(std::int32_t keyType) {
  const auto services = keyboard_.shortcutServices();
  const std::string operationID = services.newOperationID().uuidString();
  const auto name = loggedMediaKeyName(keyType);
  const std::string prefix = name ? "SYSTEM MEDIA operation_id=" + operationID +
                                        " action=" + std::string(*name) +
                                        " target=system_media_dispatch"
                                  : std::string();
  const auto log = [&](const std::string& rest) {
    if (name) {
      lumaro::writeLog(prefix + rest);
    }
  };
  log(" phase=requested post_tap=hid user_visible_result=unknown");
  int submitted = 0;
  std::string reason = "none";
  for (int index = 1; index <= 2; ++index) {
    const bool down = index == 1;
    const std::string edge = down ? "down" : "up";
    const std::string submission =
        " phase=event_submission event_index=" + std::to_string(index) + " edge=" + edge;
    lumaro::platform::SystemDefinedData data;
    data.subtype = kMediaKeySubtype;
    data.data1 = (std::int64_t{keyType} << 16) | (down ? kMediaKeyDown : kMediaKeyUp);
    data.data2 = -1;
    auto event = keyboard_.events().createSystemDefinedEvent(0, data);
    if (!event) {
      log(submission + " result=construction_failed");
      reason = "construction_failed";
      continue;
    }
    event->location = {0, 0};
    event->timestamp =
        static_cast<std::uint64_t>(lumaro::sinceOrigin(services.clock.uptime()).count());
    markAsApplicationEvent(*event);
    if (name) {
      services.observation.registerEvent(*event, operationID, index,
                                         "system_" + std::string(*name));
    }
    std::string result = "submitted";
    if (keyboard_.events().post(EventTapLocation::hid, *event)) {
      ++submitted;
    } else {
      if (name) {
        services.observation.discard(operationID, index);
      }
      result = "failed";
      reason = "post_failed";
    }
    log(submission + " event_timestamp_ns=" + std::to_string(event->timestamp) +
        " result=" + result);
  }
  log(" phase=completed result=" + std::string(submitted == 2 ? "submitted" : "failed") +
      " reason=" + reason + " submitted_events=" + std::to_string(submitted) +
      " user_visible_result=unknown");
  return submitted == 2;
}

}  // namespace kestrune
