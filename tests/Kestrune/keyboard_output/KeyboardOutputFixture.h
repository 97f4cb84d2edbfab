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
#include "tests/support/keyboard_output/PostedKeyText.h"

namespace kestrune::test {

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
