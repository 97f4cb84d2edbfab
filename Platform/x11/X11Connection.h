#pragma once

// One connection to an X server over XCB, for the X11 backends: the display it reached, its
// first screen's root window, atoms by name, and window properties. XCB reports an error per
// request, so no process-wide error handler is installed (the toolkit keeps its own). Once the
// server has gone, every request fails and isBroken() says so. Any thread: XCB serialises
// requests; replies are read by the thread that asked.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct xcb_connection_t;

namespace lumaro::platform {

// A window property as the server keeps it: its type, format (8, 16 or 32) and bytes.
struct X11Property {
  std::uint32_t type = 0;
  std::uint8_t format = 0;
  std::vector<std::uint8_t> bytes;

  // The 32-bit items of a format-32 property; none for another format.
  std::optional<std::vector<std::uint32_t>> items() const;
  // The text of a format-8 property.
  std::optional<std::string> text() const;
};

class X11Connection {
 public:
  // Connects to the display named as DISPLAY names it (":0", "unix:/tmp/.X11-unix/X1"); none
  // when the server cannot be reached.
  static std::unique_ptr<X11Connection> open(const std::string& displayName);
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;
  ~X11Connection();

  xcb_connection_t* get() const { return connection_; }
  std::uint32_t root() const { return root_; }
  const std::string& displayName() const { return displayName_; }
  // The server has gone or the connection broke; no request reaches it any more.
  bool isBroken() const;
  // A round trip: true once the server has handled every request sent before it.
  bool sync() const;

  // The atom of the name, interned once and then remembered; 0 when the server cannot say.
  std::uint32_t atom(std::string_view name) const;
  // The whole property of the window (of any type when `type` is 0); none when the window or
  // the property is missing, or the property is of another type.
  std::optional<X11Property> property(std::uint32_t window, std::string_view name,
                                      std::uint32_t type = 0) const;

 private:
  X11Connection(xcb_connection_t* connection, std::uint32_t root, std::string displayName);

  xcb_connection_t* connection_;
  std::uint32_t root_;
  std::string displayName_;
  mutable std::mutex atomsMutex_;
  mutable std::map<std::string, std::uint32_t, std::less<>> atoms_;
};

}  // namespace lumaro::platform
