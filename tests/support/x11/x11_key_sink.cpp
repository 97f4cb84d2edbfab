// The key sink of the X11 tests: a window over the whole screen that takes the input focus and
// prints, one line each, every key, button and pointer motion it receives, until it is ended:
//   x11_key_sink <display>
// It prints "ready" once it holds the focus.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: x11_key_sink <display>\n");
    return 2;
  }
  xcb_connection_t* connection = xcb_connect(argv[1], nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    std::fprintf(stderr, "x11_key_sink: cannot reach %s\n", argv[1]);
    return 1;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_window_t window = xcb_generate_id(connection);
  const std::uint32_t values[] = {
      1, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS |
             XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
             XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0,
                    screen->width_in_pixels, screen->height_in_pixels, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
  xcb_map_window(connection, window);
  xcb_flush(connection);
  while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
    const std::uint8_t type = event->response_type & 0x7F;
    std::free(event);
    if (type == XCB_MAP_NOTIFY) {
      break;
    }
  }
  xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  std::printf("ready\n");
  std::fflush(stdout);
  while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
    switch (event->response_type & 0x7F) {
      case XCB_KEY_PRESS:
      case XCB_KEY_RELEASE: {
        const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        std::printf("key %s %u state 0x%x\n",
                    (event->response_type & 0x7F) == XCB_KEY_PRESS ? "press" : "release",
                    key->detail, key->state & 0xFF);
        break;
      }
      case XCB_BUTTON_PRESS:
      case XCB_BUTTON_RELEASE: {
        const auto* button = reinterpret_cast<xcb_button_press_event_t*>(event);
        std::printf("button %s %u at %d,%d\n",
                    (event->response_type & 0x7F) == XCB_BUTTON_PRESS ? "press" : "release",
                    button->detail, button->root_x, button->root_y);
        break;
      }
      case XCB_MOTION_NOTIFY: {
        const auto* motion = reinterpret_cast<xcb_motion_notify_event_t*>(event);
        std::printf("motion %d,%d\n", motion->root_x, motion->root_y);
        break;
      }
      default:
        break;
    }
    std::fflush(stdout);
    std::free(event);
  }
  xcb_disconnect(connection);
  return 0;
}
