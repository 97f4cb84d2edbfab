#pragma once

// Posting the keyboard output's key and media events at the HID level, each marked as this
// application's own: key presses, the edges of a chord, the events of a configured shortcut with
// the hardware's modifier state they work around, and media keys. Any thread.

#include <cstdint>

namespace lumaro::platform {
struct InputEvent;
}

namespace kestrune {

class KeyboardContext;

class KeyEventPoster {
 public:
  virtual ~KeyEventPoster() = default;

  // A key down and key up with exactly the flags; true when both were posted.
  virtual bool postKeyPress(std::uint16_t keyCode, std::uint64_t flags) = 0;
  // One key edge with exactly the flags; true when it was posted.
  virtual bool postKeyEdge(std::uint16_t keyCode, bool keyDown, std::uint64_t flags) = 0;
  // One event of a configured shortcut's sequence, as it was made; true when it was posted.
  virtual bool postShortcutEvent(const lumaro::platform::InputEvent& event) = 0;
  // The modifier flags the hardware holds now.
  virtual std::uint64_t hardwareFlags() = 0;
  // The media key of the type as a system-defined key down and key up; true when both were
  // posted.
  virtual bool postSystemKey(std::int32_t keyType) = 0;
};

// The host's, over the keyboard context's input session; the media keys of the track keys are
// logged and registered with the posted-shortcut observation. Built by whoever builds the
// injector; the context outlives it.
class SessionKeyEventPoster final : public KeyEventPoster {
 public:
  // The media-key payload: subtype, and the edge bits of data1.
  static constexpr std::int16_t kMediaKeySubtype = 8;
  static constexpr std::int64_t kMediaKeyDown = 0xA00;
  static constexpr std::int64_t kMediaKeyUp = 0xB00;

  explicit SessionKeyEventPoster(KeyboardContext& keyboard) : keyboard_(keyboard) {}

  bool postKeyPress(std::uint16_t keyCode, std::uint64_t flags) override;
  bool postKeyEdge(std::uint16_t keyCode, bool keyDown, std::uint64_t flags) override;
  bool postShortcutEvent(const lumaro::platform::InputEvent& event) override;
  std::uint64_t hardwareFlags() override;
  bool postSystemKey(std::int32_t keyType) override;

 private:
  KeyboardContext& keyboard_;
};

}  // namespace kestrune
