#pragma once

// A key poster that records what it is asked to post, for the keyboard output's tests: each call
// as one line ("press 53 0", "edge down 55 0x100000", "system 16"), the shortcut events whole,
// every post answered as a test set it. Test thread only.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Kestrune/keyboard_output/KeyEventPoster.h"
#include "Platform/events/InputEvent.h"

namespace kestrune::test {

class FakeKeyEventPoster final : public KeyEventPoster {
 public:
  bool postKeyPress(std::uint16_t keyCode, std::uint64_t flags) override {
    calls_.push_back("press " + std::to_string(keyCode) + " " + hex(flags));
    return postsSucceed;
  }
  bool postKeyEdge(std::uint16_t keyCode, bool keyDown, std::uint64_t flags) override {
    calls_.push_back(std::string("edge ") + (keyDown ? "down " : "up ") + std::to_string(keyCode) +
                     " " + hex(flags));
    return postsSucceed;
  }
  bool postShortcutEvent(const lumaro::platform::InputEvent& event) override {
    shortcutEvents_.push_back(event);
    return postsSucceed;
  }
  std::uint64_t hardwareFlags() override { return heldFlags; }
  bool postSystemKey(std::int32_t keyType) override {
    calls_.push_back("system " + std::to_string(keyType));
    return postsSucceed;
  }

  // The key, edge and system posts so far, in order.
  const std::vector<std::string>& calls() const { return calls_; }
  const std::vector<lumaro::platform::InputEvent>& shortcutEvents() const {
    return shortcutEvents_;
  }

  // What every post answers.
  bool postsSucceed = true;
  // The modifier flags the hardware holds.
  std::uint64_t heldFlags = 0;

 private:
  static std::string hex(std::uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%#llx", static_cast<unsigned long long>(value));
    return text;
  }

  std::vector<std::string> calls_;
  std::vector<lumaro::platform::InputEvent> shortcutEvents_;
};

}  // namespace kestrune::test
