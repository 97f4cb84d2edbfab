#pragma once

// The tests' own client of an X server: the user's keyboard and mouse (XTEST input that no
// backend of this system posted), another application holding a key grab, and the window
// manager publishing windows and their hints and hearing activation requests. Test thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct xcb_connection_t;

namespace lumaro::test {

class X11TestClient {
 public:
  explicit X11TestClient(const std::string& display);
  ~X11TestClient();
  X11TestClient(const X11TestClient&) = delete;
  X11TestClient& operator=(const X11TestClient&) = delete;

  bool connected() const;
  std::uint32_t root() const { return root_; }
  // A round trip: the server has handled everything sent before.
  bool sync() const;

  // The user presses or releases a key (an X keycode) or a button, or moves the pointer.
  void key(std::uint8_t keycode, bool press) const;
  void button(std::uint8_t number, bool press) const;
  void moveTo(int x, int y) const;

  // Grabs the key with the core modifiers on the root, as another application's hot key does;
  // true when the server granted it.
  bool grabKey(std::uint8_t keycode, std::uint16_t modifiers) const;
  // The core modifier bit of the key in the server's modifier map (0 when none).
  std::uint16_t modifierMaskOf(std::uint8_t keycode) const;

  // A top-level window, mapped or not.
  std::uint32_t createWindow(int x, int y, int width, int height, bool mapped) const;
  void destroyWindow(std::uint32_t window) const;
  std::uint32_t atom(std::string_view name) const;
  // Replaces a property with 32-bit items of the type, or with bytes of format 8.
  void setItems(std::uint32_t window, std::string_view name, std::string_view type,
                const std::vector<std::uint32_t>& items) const;
  void setBytes(std::uint32_t window, std::string_view name, std::string_view type,
                std::string_view bytes) const;
  void deleteProperty(std::uint32_t window, std::string_view name) const;

  // From now on sees what a window manager is asked through the root: the requests of other
  // clients to activate a window (_NET_ACTIVE_WINDOW messages).
  void watchActivationRequests() const;
  // The windows asked to be activated since the last call, in order.
  std::vector<std::uint32_t> takeActivationRequests() const;

 private:
  xcb_connection_t* connection_ = nullptr;
  std::uint32_t root_ = 0;
};

}  // namespace lumaro::test
