#pragma once

// The system's keyboard input sources (layouts and input methods) as the voice session and the
// onboarding reach them: the enabled or all installed sources in the system's order, the current
// keyboard source, and enabling and selecting one. Nothing is cached: every call asks the system
// afresh. Backends: SimInputSources. Main queue only; every call is synchronous.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::platform {

// The system's answer to enabling or selecting a source: code 0 when done, else its error code.
struct InputSourceStatus {
  std::int32_t code = 0;

  constexpr bool succeeded() const { return code == 0; }
  friend constexpr bool operator==(InputSourceStatus, InputSourceStatus) = default;
};

// A reference to one input source, owned by the caller.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // The source's identifier ("com.apple.keylayout.ABC"); absent when the system gives none.
  virtual std::optional<std::string> identifier() const = 0;
  // Enables the source for the user, so that it can be selected.
  virtual InputSourceStatus enable() = 0;
  // Makes the source the current keyboard input source. Some input methods take a moment to
  // become current after the system has accepted the selection.
  virtual InputSourceStatus select() = 0;
};

class InputSources {
 public:
  virtual ~InputSources() = default;
  // The enabled sources, or all installed ones (enabled or not), in the system's order; absent
  // when the system gives no list.
  virtual std::optional<std::vector<std::unique_ptr<InputSource>>> list(
      bool includeAllInstalled) = 0;
  // The current keyboard input source; null when the system gives none.
  virtual std::unique_ptr<InputSource> currentKeyboardSource() = 0;
};

}  // namespace lumaro::platform
