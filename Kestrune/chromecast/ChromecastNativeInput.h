#pragma once

// Where the Chromecast remote's HID monitor has the remote's native key events silenced and given
// back: the coordinator's button road. Handed to the facade when it is made and outlives it.
// Main queue only.

#include <cstdint>
#include <vector>

namespace kestrune {

class ChromecastNativeInput {
 public:
  // Silences the remote's native key events of these HID service sources; true when done.
  virtual bool prepareNativeInput(const std::vector<std::uint64_t>& sources) = 0;
  // Gives the remote its native key events back.
  virtual void restoreNativeInput() = 0;

 protected:
  ~ChromecastNativeInput() = default;
};

}  // namespace kestrune
