#pragma once

// What the keyboard output's tests stand on: a simulated input session, the virtual clock, the
// shared keyboard instances and a log, with the events a test posted written as short words.

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "Foundation/Uuid.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/keyboard_output/ShortcutEventSequence.h"
#include "Kestrune/keyboard_output/ShortcutHardwareModifierState.h"
#include "Kestrune/keyboard_output/ShortcutSessionObservation.h"
#include "Platform/events/sim/SimInputSession.h"

namespace kestrune::test {

inline constexpr const char* kSequenceOperationID = "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9";

// "key_down 8 0x100008", "flags_changed 55 0", "key_up 126 0xa00000 autorepeat".
inline std::string describePostedKey(const lumaro::platform::InputEvent& event) {
  using lumaro::platform::EventType;
  const char* kind = event.type == EventType::keyDown        ? "key_down"
                     : event.type == EventType::keyUp        ? "key_up"
                     : event.type == EventType::flagsChanged ? "flags_changed"
                                                             : "other";
  char flags[32];
  std::snprintf(flags, sizeof flags, "%#llx", static_cast<unsigned long long>(event.flags));
  std::string text = std::string(kind) + " " + std::to_string(event.keyCode()) + " " + flags;
  if (event.integerValue(lumaro::platform::EventField::keyboardAutorepeat) == 1) {
    text += " autorepeat";
  }
  return text;
}

// A log that any thread may write to.
class KeyboardTestLog {
 public:
  void write(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

struct ShortcutSequenceBench {
  lumaro::VirtualMainQueue queue;
  lumaro::platform::SimInputSession events;
  ShortcutHardwareModifierState modifierState{queue.clock()};
  ShortcutSessionObservation observation{queue.clock()};
  std::mutex sequenceLock;
  KeyboardTestLog log;

  ShortcutSequenceServices services() {
    return {
        events,
        [this] { return events.flagsState(lumaro::platform::EventSourceState::hidSystemState); },
        modifierState,
        observation,
        [this](const lumaro::platform::InputEvent& event) {
          return events.post(lumaro::platform::EventTapLocation::hid, event);
        },
        [this](std::string line) { log.write(std::move(line)); },
        sequenceLock,
        queue.clock(),
        [] { return *lumaro::Uuid::parse(kSequenceOperationID); }};
  }

  bool send(std::uint16_t keyCode, std::uint64_t modifiers) {
    return ShortcutEventSequence::send(keyCode, ModifierFlags{modifiers}, services());
  }

  std::vector<std::string> postedKeys() const {
    std::vector<std::string> keys;
    for (const auto& post : events.posts()) {
      keys.push_back(describePostedKey(post.event));
    }
    return keys;
  }
};

}  // namespace kestrune::test
