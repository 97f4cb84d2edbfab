#include "Platform/x11/X11Connection.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace lumaro::platform {

std::optional<std::vector<std::uint32_t>> X11Property::items() const {
  if (format != 32) {
    return std::nullopt;
  }
  std::vector<std::uint32_t> values(bytes.size() / 4);
  for (std::size_t index = 0; index < values.size(); ++index) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + index * 4, 4);
    values[index] = value;
  }
  return values;
}

std::optional<std::string> X11Property::text() const {
  if (format != 8) {
    return std::nullopt;
  }
  return std::string(bytes.begin(), bytes.end());
}

std::unique_ptr<X11Connection> X11Connection::open(const std::string& displayName) {
  if (displayName.empty()) {
    return nullptr;
  }
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(displayName.c_str(), &screenNumber);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int index = 0; index < screenNumber && screens.rem > 0; ++index) {
    xcb_screen_next(&screens);
  }
  if (screens.rem == 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::unique_ptr<X11Connection>(
      new X11Connection(connection, screens.data->root, displayName));
}

X11Connection::X11Connection(xcb_connection_t* connection, std::uint32_t root,
                             std::string displayName)
    : connection_(connection), root_(root), displayName_(std::move(displayName)) {}

X11Connection::~X11Connection() {
  xcb_disconnect(connection_);
}

bool X11Connection::isBroken() const {
  return xcb_connection_has_error(connection_) != 0;
}

bool X11Connection::sync() const {
  auto* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
  const bool answered = reply != nullptr;
  std::free(reply);
  return answered && !isBroken();
}

std::uint32_t X11Connection::atom(std::string_view name) const {
  {
    std::lock_guard lock(atomsMutex_);
    if (auto found = atoms_.find(name); found != atoms_.end()) {
      return found->second;
    }
  }
  auto* reply = xcb_intern_atom_reply(
      connection_,
      xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()),
      nullptr);
  if (reply == nullptr) {
    return 0;
  }
  const std::uint32_t atom = reply->atom;
  std::free(reply);
  std::lock_guard lock(atomsMutex_);
  atoms_.emplace(std::string(name), atom);
  return atom;
}

std::optional<X11Property> X11Connection::property(std::uint32_t window, std::string_view name,
                                                   std::uint32_t type) const {
  const std::uint32_t nameAtom = atom(name);
  if (nameAtom == 0) {
    return std::nullopt;
  }
  // A property larger than this (in 32-bit units) is no property a window manager writes.
  constexpr std::uint32_t kLongestProperty = 1 << 20;
  auto* reply = xcb_get_property_reply(
      connection_,
      xcb_get_property(connection_, 0, window, nameAtom,
                       type == 0 ? static_cast<std::uint32_t>(XCB_GET_PROPERTY_TYPE_ANY) : type, 0,
                       kLongestProperty),
      nullptr);
  if (reply == nullptr) {
    return std::nullopt;
  }
  std::optional<X11Property> found;
  if (reply->type != XCB_ATOM_NONE && (type == 0 || reply->type == type)) {
    const auto* bytes = static_cast<const std::uint8_t*>(xcb_get_property_value(reply));
    const int length = xcb_get_property_value_length(reply);
    found = X11Property{reply->type, reply->format,
                        std::vector<std::uint8_t>(bytes, bytes + std::max(length, 0))};
  }
  std::free(reply);
  return found;
}

}  // namespace lumaro::platform
