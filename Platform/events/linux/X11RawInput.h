#pragma once

// The X server's raw input, read on a dedicated thread: XInput 2 raw key, button and motion
// events of every device, selected on the root window, which reach every client that asks
// whichever window has the focus and whoever grabbed the keyboard. Each edge becomes the system's
// event: keys their virtual key's key down or up, modifier keys (and Caps Lock) flags-changed
// events, media keys system-defined events, buttons 1 to 3 and 8 up mouse downs and ups, buttons
// 4 to 7 scroll-wheel steps of one line (on the press only), motion mouse-moved events; flags
// are those of the modifier keys held after the edge. Nothing can be withheld from the
// applications: X hands raw events to listeners only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Platform/events/InputEvent.h"

namespace lumaro::platform {

struct X11RawInputEvent {
  enum class Source { key, button, motion };
  InputEvent event;
  Source source = Source::key;
  // The X keycode or button number.
  std::uint32_t detail = 0;
  bool press = false;
  // Posted through the XTEST extension (by this process or any other client).
  bool fromXTest = false;
};

class X11RawInput {
 public:
  // Called on the reader thread with each event; it must hold only state that it shares, never
  // a pointer into an owner (the thread may outlive its owner by a bounded join).
  using Listener = std::function<void(const X11RawInputEvent& input)>;

  // Connects to the display, selects its raw events and starts the reader thread named
  // `threadName`; none when the display cannot be reached or lacks XInput 2.2 or XKB.
  static std::unique_ptr<X11RawInput> start(const std::string& displayName,
                                            const std::string& threadName, Listener listener);
  X11RawInput(const X11RawInput&) = delete;
  X11RawInput& operator=(const X11RawInput&) = delete;
  // Stops the reader thread within its bound.
  ~X11RawInput();

 private:
  struct Parts;
  explicit X11RawInput(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace lumaro::platform
