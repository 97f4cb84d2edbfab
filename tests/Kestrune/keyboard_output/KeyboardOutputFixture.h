#pragma once

// What the keyboard output's tests stand on: a simulated input session, the virtual clock, the
// shared keyboard instances and a log, with the events a test posted written as short words.

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/keyboard_output/ShortcutEventSequence.h"
#include "Kestrune/keyboard_output/ShortcutHardwareModifierState.h"
#include "Kestrune/keyboard_output/ShortcutSessionObservation.h"
#include "Platform/events/sim/SimInputSession.h"
#include "tests/support/keyboard_output/PostedKeyText.h"

namespace kestrune::test {

// The diagnostic log while it lives, as a component under test writes it: lines() gives the lines
// of the given areas ("HID FILTER"), every line without one. The newest capture hears the log
// alone. Any thread.
class KeyboardTestLog final : public lumaro::LogSink {
 public:
  explicit KeyboardTestLog(std::vector<std::string> areas = {}) : areas_(std::move(areas)) {}
  KeyboardTestLog(const KeyboardTestLog&) = delete;
  KeyboardTestLog& operator=(const KeyboardTestLog&) = delete;

  void write(std::string line) override {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> kept;
    for (const auto& line : lines_) {
      if (areas_.empty() || std::ranges::any_of(areas_, [&line](const std::string& area) {
            return line.starts_with(area);
          })) {
        kept.push_back(line);
      }
    }
    return kept;
  }
  // Every line that starts with the prefix, whatever its area.
  std::vector<std::string> linesStartingWith(std::string_view prefix) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> kept;
    std::ranges::copy_if(lines_, std::back_inserter(kept),
                         [prefix](const std::string& line) { return line.starts_with(prefix); });
    return kept;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  const std::vector<std::string> areas_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  // Installed last, once the lines can be kept.
  lumaro::ScopedLogSink guard_{*this};
};

struct ShortcutSequenceBench {
  lumaro::VirtualMainQueue queue;
  lumaro::platform::SimInputSession events;
  ShortcutHardwareModifierState modifierState{queue.clock()};
  ShortcutSessionObservation observation{queue.clock()};
  std::mutex sequenceLock;
  // The sequence's lines.
  KeyboardTestLog log{{"SHORTCUT SEQUENCE"}};

  ShortcutSequenceServices services() {
    return {
        events,
        [this] { return events.flagsState(lumaro::platform::EventSourceState::hidSystemState); },
        modifierState,
        observation,
        [this](const lumaro::platform::InputEvent& event) {
          return events.post(lumaro::platform::EventTapLocation::hid, event);
        },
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
