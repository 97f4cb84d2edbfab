#include "Platform/login_item/linux/XdgAutostartLoginItem.h"

#include <sstream>
#include <system_error>

#include "Foundation/Bytes.h"
#include "Platform/paths/ApplicationPaths.h"

namespace lumaro::platform {

namespace {

namespace fs = std::filesystem;

// A value of a desktop entry's string keys: backslash and the control characters escaped.
std::string desktopEntryString(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// The Exec value that runs exactly this program: the path as one quoted argument (with the
// characters a quoted argument reserves escaped), "%" doubled, then escaped as a string value.
std::string desktopEntryExec(const std::string& program) {
  std::string quoted = "\"";
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      quoted += '\\';
    }
    quoted += c == '%' ? std::string("%%") : std::string(1, c);
  }
  quoted += '"';
  return desktopEntryString(quoted);
}

bool hasControlCharacter(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      return true;
    }
  }
  return false;
}

// Whether an entry the session would skip: hidden, or switched off for GNOME sessions.
bool autostartEntryDisabled(const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") {
      return true;
    }
  }
  return false;
}

}  // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(Options options, FileWriter& writer)
    : options_(std::move(options)), writer_(writer) {}

std::optional<fs::path> XdgAutostartLoginItem::entryPath() const {
  const auto& identifier = options_.bundleIdentifier;
  if (!options_.configHome || identifier.empty() || identifier.find('/') != std::string::npos ||
      identifier.front() == '.') {
    return std::nullopt;
  }
  return *options_.configHome / "autostart" / (identifier + ".desktop");
}

LoginItemStatus XdgAutostartLoginItem::status() const {
  const auto path = entryPath();
  if (!path || !options_.executable || !options_.executable->is_absolute() ||
      hasControlCharacter(options_.executable->string())) {
    return LoginItemStatus::notFound;
  }
  auto contents = readFile(*path);
  if (!contents) {
    return LoginItemStatus::notRegistered;
  }
  return autostartEntryDisabled(stringOf(*contents)) ? LoginItemStatus::notRegistered
                                                     : LoginItemStatus::enabled;
}

std::string XdgAutostartLoginItem::entryText() const {
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  text += "Name=" + desktopEntryString(options_.applicationName) + "\n";
  text += "Exec=" + desktopEntryExec(options_.executable.value_or(fs::path()).string()) + "\n";
  text += "Terminal=false\nX-GNOME-Autostart-enabled=true\n";
  return text;
}

Expected<void, LoginItemError> XdgAutostartLoginItem::registerItem() {
  if (status() == LoginItemStatus::notFound) {
    return unexpected(LoginItemError{"register", "no autostart folder or executable"});
  }
  const auto path = *entryPath();
  if (auto created = createPrivateFolder(path.parent_path()); !created) {
    return unexpected(LoginItemError{"register", created.error().description()});
  }
  if (auto written = writer_.writeAtomically(path, bytesOf(entryText()), 0644); !written) {
    return unexpected(LoginItemError{"register", written.error().description()});
  }
  return {};
}

Expected<void, LoginItemError> XdgAutostartLoginItem::unregisterItem() {
  const auto path = entryPath();
  if (!path) {
    return unexpected(LoginItemError{"unregister", "no autostart folder"});
  }
  std::error_code error;
  fs::remove(*path, error);  // an absent entry is already unregistered
  if (error) {
    return unexpected(LoginItemError{"unregister", error.message()});
  }
  return {};
}

}  // namespace lumaro::platform
