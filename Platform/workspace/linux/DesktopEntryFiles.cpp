#include "Platform/workspace/linux/DesktopEntryFiles.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace lumaro::platform {

namespace {

std::string_view trimmedBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Calls `visit` with the group, key and value of every "key=value" line, in order, and
// `opened` with the name of every group header. A line starting with "[" is a header; one that
// does not end in "]" leaves no group open.
void forEachKeyFileEntry(
    std::string_view text,
    const std::function<bool(std::string_view, std::string_view, std::string_view)>& visit,
    const std::function<void(std::string_view)>& opened = {}) {
  std::optional<std::string_view> group;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    if (line.starts_with('[')) {
      group = line.size() >= 2 && line.ends_with(']')
                  ? std::optional(line.substr(1, line.size() - 2))
                  : std::nullopt;
      if (group && opened) {
        opened(*group);
      }
      continue;
    }
    const std::size_t equals = line.find('=');
    if (line.starts_with('#') || equals == std::string_view::npos || !group) {
      continue;
    }
    if (!visit(*group, trimmedBlanks(line.substr(0, equals)),
               trimmedBlanks(line.substr(equals + 1)))) {
      return;
    }
  }
}

// The entries of a ";"-separated list; empty entries are skipped.
std::vector<std::string> listEntries(std::string_view value) {
  std::vector<std::string> entries;
  while (!value.empty()) {
    const std::size_t semicolon = value.find(';');
    if (const auto entry = trimmedBlanks(value.substr(0, semicolon)); !entry.empty()) {
      entries.emplace_back(entry);
    }
    value = semicolon == std::string_view::npos ? std::string_view() : value.substr(semicolon + 1);
  }
  return entries;
}

}  // namespace

std::vector<std::string> defaultApplicationsFor(std::string_view mimeAppsList,
                                                std::string_view mimeType) {
  std::vector<std::string> applications;
  forEachKeyFileEntry(mimeAppsList,
                      [&](std::string_view group, std::string_view key, std::string_view value) {
                        if (group != "Default Applications" || key != mimeType) {
                          return true;
                        }
                        applications = listEntries(value);
                        return false;
                      });
  return applications;
}

DesktopEntryKeys readDesktopEntry(std::string_view desktopEntry) {
  DesktopEntryKeys keys;
  bool mimeTypesRead = false;
  bool onlyShowInRead = false;
  bool notShowInRead = false;
  bool hiddenRead = false;
  forEachKeyFileEntry(
      desktopEntry,
      [&](std::string_view group, std::string_view key, std::string_view value) {
        if (group != "Desktop Entry") {
          return true;
        }
        if (key == "Exec" && !keys.exec) {
          keys.exec = std::string(value);
        } else if (key == "MimeType" && !mimeTypesRead) {
          keys.mimeTypes = listEntries(value);
          mimeTypesRead = true;
        } else if (key == "Name" && !keys.name) {
          keys.name = std::string(value);
        } else if (key == "StartupWMClass" && !keys.startupWMClass) {
          keys.startupWMClass = std::string(value);
        } else if (key == "Icon" && !keys.icon) {
          keys.icon = std::string(value);
        } else if (key == "OnlyShowIn" && !std::exchange(onlyShowInRead, true)) {
          keys.onlyShowIn = listEntries(value);
        } else if (key == "NotShowIn" && !std::exchange(notShowInRead, true)) {
          keys.notShowIn = listEntries(value);
        } else if (key == "Hidden" && !std::exchange(hiddenRead, true)) {
          keys.hidden = value == "true" || value == "1";
        }
        return true;
      },
      [&](std::string_view group) {
        keys.hasDesktopEntryGroup = keys.hasDesktopEntryGroup || group == "Desktop Entry";
      });
  return keys;
}

bool isShownOnDesktops(const DesktopEntryKeys& keys, const std::vector<std::string>& desktopNames) {
  for (const auto& name : desktopNames) {
    if (std::ranges::find(keys.onlyShowIn, name) != keys.onlyShowIn.end()) {
      return true;
    }
    if (std::ranges::find(keys.notShowIn, name) != keys.notShowIn.end()) {
      return false;
    }
  }
  return keys.onlyShowIn.empty();
}

std::optional<ApplicationBundleInformation> desktopEntryBundleInformation(
    std::string_view identifier, std::string_view desktopEntry) {
  DesktopEntryKeys keys = readDesktopEntry(desktopEntry);
  if (!keys.hasDesktopEntryGroup) {
    return std::nullopt;
  }
  ApplicationBundleInformation information{.identifier = std::string(identifier)};
  if (keys.name && keys.name->find('\0') == std::string::npos) {
    information.name = std::move(keys.name);
  }
  return information;
}

std::optional<ApplicationIcon> desktopEntryIcon(std::string_view desktopEntry) {
  const auto icon = readDesktopEntry(desktopEntry).icon;
  if (!icon || icon->empty() || icon->find('\0') != std::string::npos) {
    return std::nullopt;
  }
  if (icon->starts_with('/')) {
    return ApplicationIconFile{*icon};
  }
  if (icon->find('/') != std::string::npos) {
    return std::nullopt;
  }
  return ApplicationIconName{*icon};
}

std::optional<std::string> execProgram(std::string_view exec) {
  exec = trimmedBlanks(exec);
  if (exec.empty()) {
    return std::nullopt;
  }
  if (!exec.starts_with('"')) {
    return std::string(exec.substr(0, exec.find_first_of(" \t")));
  }
  // Inside quotes a backslash takes the next character as it stands.
  std::string program;
  for (std::size_t index = 1; index < exec.size(); ++index) {
    const char c = exec[index];
    if (c == '"') {
      return program.empty() ? std::nullopt : std::optional(program);
    }
    if (c == '\\' && index + 1 < exec.size()) {
      ++index;
    }
    program.push_back(exec[index]);
  }
  return std::nullopt;
}

}  // namespace lumaro::platform
