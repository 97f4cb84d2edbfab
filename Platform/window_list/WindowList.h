#pragma once

// The window server's list of windows: one loosely typed entry per window (its owner's process,
// its layer, its bounds, ...) as the server reports it, so readers check each key's presence
// and type themselves. Backends: SimWindowList. Any thread; each read is synchronous.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumaro::platform {

// The keys of an entry that the system reads.
inline constexpr std::string_view kWindowOwnerPIDKey = "kCGWindowOwnerPID";
inline constexpr std::string_view kWindowLayerKey = "kCGWindowLayer";
inline constexpr std::string_view kWindowBoundsKey = "kCGWindowBounds";
inline constexpr std::string_view kWindowNameKey = "kCGWindowName";
// The keys of a bounds dictionary.
inline constexpr std::string_view kWindowBoundsX = "X";
inline constexpr std::string_view kWindowBoundsY = "Y";
inline constexpr std::string_view kWindowBoundsWidth = "Width";
inline constexpr std::string_view kWindowBoundsHeight = "Height";

using WindowInfoDictionary = std::map<std::string, double, std::less<>>;

// The value of one key: a number, a text or a dictionary of numbers.
struct WindowInfoValue {
  std::variant<double, std::string, WindowInfoDictionary> value;

  const double* number() const { return std::get_if<double>(&value); }
  const std::string* text() const { return std::get_if<std::string>(&value); }
  const WindowInfoDictionary* dictionary() const {
    return std::get_if<WindowInfoDictionary>(&value);
  }
  friend bool operator==(const WindowInfoValue&, const WindowInfoValue&) = default;
};

using WindowInfo = std::map<std::string, WindowInfoValue, std::less<>>;

// Which windows a read lists; both off lists every window.
struct WindowListOptions {
  bool onScreenOnly = false;
  // Leaves out the desktop's own elements (its picture and icons).
  bool excludeDesktopElements = false;
};

class WindowList {
 public:
  virtual ~WindowList() = default;
  // The windows front to back; none when the list cannot be read.
  virtual std::optional<std::vector<WindowInfo>> copyWindowInfo(
      WindowListOptions options) const = 0;
};

}  // namespace lumaro::platform
