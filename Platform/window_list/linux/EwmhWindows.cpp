#include "Platform/window_list/linux/EwmhWindows.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Platform/text/Unicode.h"
#include "Platform/x11/X11Connection.h"

namespace lumaro::platform {

namespace {

// The value the window manager gives a window shown on every desktop.
constexpr std::uint32_t kEwmhAllDesktops = 0xFFFFFFFF;

std::optional<std::uint32_t> firstItem(const std::optional<X11Property>& property) {
  if (!property) {
    return std::nullopt;
  }
  const auto items = property->items();
  if (!items || items->empty()) {
    return std::nullopt;
  }
  return items->front();
}

// The parent of a window; none when it is gone or is the root.
std::optional<std::uint32_t> parentOf(const X11Connection& connection, std::uint32_t window) {
  xcb_connection_t* xcb = connection.get();
  auto* reply = xcb_query_tree_reply(xcb, xcb_query_tree(xcb, window), nullptr);
  if (reply == nullptr) {
    return std::nullopt;
  }
  const std::uint32_t parent = reply->parent;
  std::free(reply);
  if (parent == XCB_NONE || window == connection.root()) {
    return std::nullopt;
  }
  return parent;
}

}  // namespace

std::unique_ptr<EwmhWindows> EwmhWindows::open(const std::string& displayName) {
  auto connection = X11Connection::open(displayName);
  if (!connection) {
    return nullptr;
  }
  return std::unique_ptr<EwmhWindows>(new EwmhWindows(std::move(connection)));
}

EwmhWindows::EwmhWindows(std::unique_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {}

EwmhWindows::~EwmhWindows() = default;

std::optional<EwmhWindow> EwmhWindows::window(std::uint32_t id) const {
  const X11Connection& connection = *connection_;
  xcb_connection_t* xcb = connection.get();
  auto* attributes =
      xcb_get_window_attributes_reply(xcb, xcb_get_window_attributes(xcb, id), nullptr);
  if (attributes == nullptr) {
    return std::nullopt;
  }
  const bool mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED;
  std::free(attributes);
  auto* geometry = xcb_get_geometry_reply(xcb, xcb_get_geometry(xcb, id), nullptr);
  if (geometry == nullptr) {
    return std::nullopt;
  }
  const std::uint16_t width = geometry->width;
  const std::uint16_t height = geometry->height;
  std::free(geometry);
  auto* origin = xcb_translate_coordinates_reply(
      xcb, xcb_translate_coordinates(xcb, id, connection.root(), 0, 0), nullptr);
  if (origin == nullptr) {
    return std::nullopt;
  }
  EwmhWindow window;
  window.id = id;
  window.x = origin->dst_x;
  window.y = origin->dst_y;
  window.width = width;
  window.height = height;
  std::free(origin);

  const std::uint32_t cardinal = XCB_ATOM_CARDINAL;
  if (const auto pid = firstItem(connection.property(id, "_NET_WM_PID", cardinal))) {
    window.processIdentifier = static_cast<std::int32_t>(*pid);
  }
  if (auto name = connection.property(id, "_NET_WM_NAME", connection.atom("UTF8_STRING"));
      name && name->text()) {
    window.name = text::repairedUtf8(*name->text());
  } else if (auto legacy = connection.property(id, "WM_NAME", XCB_ATOM_STRING);
             legacy && legacy->text()) {
    // ISO 8859-1: each byte is the scalar of the same number.
    std::u32string scalars;
    const std::string bytes = *legacy->text();
    for (const unsigned char byte : bytes) {
      scalars.push_back(byte);
    }
    window.name = text::utf8(scalars);
  }
  if (auto wmClass = connection.property(id, "WM_CLASS", XCB_ATOM_STRING);
      wmClass && wmClass->text()) {
    const std::string both = *wmClass->text();
    const auto split = both.find('\0');
    window.instanceName = both.substr(0, split);
    if (split != std::string::npos) {
      std::string className = both.substr(split + 1);
      className.erase(std::find(className.begin(), className.end(), '\0'), className.end());
      window.className = std::move(className);
    }
  }
  if (const auto extents = connection.property(id, "_NET_FRAME_EXTENTS", cardinal)) {
    if (const auto items = extents->items(); items && items->size() == 4) {
      const double left = (*items)[0];
      const double right = (*items)[1];
      const double top = (*items)[2];
      const double bottom = (*items)[3];
      window.x -= left;
      window.y -= top;
      window.width += left + right;
      window.height += top + bottom;
    }
  }
  if (const auto types = connection.property(id, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM)) {
    if (const auto items = types->items(); items && !items->empty()) {
      const std::uint32_t type = items->front();
      if (type == connection.atom("_NET_WM_WINDOW_TYPE_DESKTOP")) {
        window.kind = EwmhWindow::Kind::desktop;
      } else if (type == connection.atom("_NET_WM_WINDOW_TYPE_DOCK")) {
        window.kind = EwmhWindow::Kind::dock;
      } else if (type != connection.atom("_NET_WM_WINDOW_TYPE_NORMAL") &&
                 type != connection.atom("_NET_WM_WINDOW_TYPE_DIALOG")) {
        window.kind = EwmhWindow::Kind::other;
      }
    }
  }
  window.hidden = !mapped;
  if (const auto state = connection.property(id, "_NET_WM_STATE", XCB_ATOM_ATOM)) {
    if (const auto items = state->items()) {
      const std::uint32_t hidden = connection.atom("_NET_WM_STATE_HIDDEN");
      window.hidden = window.hidden || std::ranges::find(*items, hidden) != items->end();
    }
  }
  const auto desktop = firstItem(connection.property(id, "_NET_WM_DESKTOP", cardinal));
  const auto current =
      firstItem(connection.property(connection.root(), "_NET_CURRENT_DESKTOP", cardinal));
  window.onOtherDesktop =
      desktop && current && *desktop != kEwmhAllDesktops && *desktop != *current;
  return window;
}

std::optional<std::vector<EwmhWindow>> EwmhWindows::windows() const {
  const X11Connection& connection = *connection_;
  std::vector<std::uint32_t> ids;
  if (const auto stacking =
          connection.property(connection.root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW)) {
    ids = stacking->items().value_or(std::vector<std::uint32_t>{});
  } else {
    xcb_connection_t* xcb = connection.get();
    auto* tree = xcb_query_tree_reply(xcb, xcb_query_tree(xcb, connection.root()), nullptr);
    if (tree == nullptr) {
      return std::nullopt;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int index = 0; index < xcb_query_tree_children_length(tree); ++index) {
      auto* attributes = xcb_get_window_attributes_reply(
          xcb, xcb_get_window_attributes(xcb, children[index]), nullptr);
      if (attributes != nullptr && attributes->map_state != XCB_MAP_STATE_UNMAPPED) {
        ids.push_back(children[index]);
      }
      std::free(attributes);
    }
    std::free(tree);
  }
  if (connection.isBroken()) {
    return std::nullopt;
  }
  // Both lists run bottom to top.
  std::vector<EwmhWindow> windows;
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    if (auto window = this->window(*it)) {
      windows.push_back(std::move(*window));
    }
  }
  if (connection.isBroken()) {
    return std::nullopt;
  }
  return windows;
}

std::optional<std::uint32_t> EwmhWindows::activeWindow() const {
  const X11Connection& connection = *connection_;
  if (const auto active =
          firstItem(connection.property(connection.root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW));
      active && *active != XCB_NONE) {
    return active;
  }
  xcb_connection_t* xcb = connection.get();
  auto* focus = xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr);
  if (focus == nullptr) {
    return std::nullopt;
  }
  std::uint32_t window = focus->focus;
  std::free(focus);
  if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT || window == connection.root()) {
    return std::nullopt;
  }
  // Up to the child of the root that holds it.
  for (int depth = 0; depth < 64; ++depth) {
    const auto parent = parentOf(connection, window);
    if (!parent) {
      return std::nullopt;
    }
    if (*parent == connection.root()) {
      return window;
    }
    window = *parent;
  }
  return std::nullopt;
}

bool EwmhWindows::requestActivation(std::uint32_t window) const {
  const X11Connection& connection = *connection_;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = connection.atom("_NET_ACTIVE_WINDOW");
  // Source 2: a pager or other tool acting for the user.
  message.data.data32[0] = 2;
  message.data.data32[1] = XCB_CURRENT_TIME;
  char bytes[32] = {};
  std::memcpy(bytes, &message, sizeof message);
  xcb_send_event(connection.get(), 0, connection.root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, bytes);
  return connection.sync();
}

}  // namespace lumaro::platform
