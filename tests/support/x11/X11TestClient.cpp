#include "tests/support/x11/X11TestClient.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace lumaro::test {

X11TestClient::X11TestClient(const std::string& display) {
  connection_ = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(connection_) == 0) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
}

X11TestClient::~X11TestClient() {
  xcb_disconnect(connection_);
}

bool X11TestClient::connected() const {
  return xcb_connection_has_error(connection_) == 0;
}

bool X11TestClient::sync() const {
  auto* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
  std::free(reply);
  return reply != nullptr;
}

void X11TestClient::key(std::uint8_t keycode, bool press) const {
  xcb_test_fake_input(connection_, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode,
                      XCB_CURRENT_TIME, root_, 0, 0, 0);
  sync();
}

void X11TestClient::button(std::uint8_t number, bool press) const {
  xcb_test_fake_input(connection_, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, number,
                      XCB_CURRENT_TIME, root_, 0, 0, 0);
  sync();
}

void X11TestClient::moveTo(int x, int y) const {
  xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                      static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
  sync();
}

bool X11TestClient::grabKey(std::uint8_t keycode, std::uint16_t modifiers) const {
  auto* error = xcb_request_check(connection_,
                                  xcb_grab_key_checked(connection_, 1, root_, modifiers, keycode,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  std::free(error);
  return error == nullptr;
}

std::uint16_t X11TestClient::modifierMaskOf(std::uint8_t keycode) const {
  auto* reply =
      xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
  if (reply == nullptr) {
    return 0;
  }
  const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply);
  std::uint16_t mask = 0;
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int slot = 0; slot < reply->keycodes_per_modifier; ++slot) {
      if (keycodes[modifier * reply->keycodes_per_modifier + slot] == keycode) {
        mask = static_cast<std::uint16_t>(1U << modifier);
      }
    }
  }
  std::free(reply);
  return mask;
}

std::uint32_t X11TestClient::createWindow(int x, int y, int width, int height, bool mapped) const {
  const xcb_window_t window = xcb_generate_id(connection_);
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  if (mapped) {
    xcb_map_window(connection_, window);
  }
  sync();
  return window;
}

void X11TestClient::destroyWindow(std::uint32_t window) const {
  xcb_destroy_window(connection_, window);
  sync();
}

std::uint32_t X11TestClient::atom(std::string_view name) const {
  auto* reply = xcb_intern_atom_reply(
      connection_,
      xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()),
      nullptr);
  const std::uint32_t atom = reply == nullptr ? 0 : reply->atom;
  std::free(reply);
  return atom;
}

void X11TestClient::setItems(std::uint32_t window, std::string_view name, std::string_view type,
                             const std::vector<std::uint32_t>& items) const {
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(name), atom(type), 32,
                      static_cast<std::uint32_t>(items.size()), items.data());
  sync();
}

void X11TestClient::setBytes(std::uint32_t window, std::string_view name, std::string_view type,
                             std::string_view bytes) const {
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(name), atom(type), 8,
                      static_cast<std::uint32_t>(bytes.size()), bytes.data());
  sync();
}

void X11TestClient::deleteProperty(std::uint32_t window, std::string_view name) const {
  xcb_delete_property(connection_, window, atom(name));
  sync();
}

void X11TestClient::watchActivationRequests() const {
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
  sync();
}

std::vector<std::uint32_t> X11TestClient::takeActivationRequests() const {
  sync();
  const std::uint32_t request = atom("_NET_ACTIVE_WINDOW");
  std::vector<std::uint32_t> windows;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
      const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
      if (message->type == request) {
        windows.push_back(message->window);
      }
    }
    std::free(event);
  }
  return windows;
}

}  // namespace lumaro::test
