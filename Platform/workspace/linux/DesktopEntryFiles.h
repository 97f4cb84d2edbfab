#pragma once

// Readers of the two key files that decide which application opens an address on a Linux
// desktop: the default-applications list (mimeapps.list) and a desktop entry. Both are written
// by the user and by other programs, so any text is accepted: lines that are no group header,
// comment or "key=value" pair are skipped, and a header that does not close ends the group it
// interrupts. Pure functions; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/workspace/ApplicationBundle.h"

namespace lumaro::platform {

// The desktop-file identifiers that the "[Default Applications]" group of a mimeapps.list
// gives for the MIME type, in order, from the first line naming the type; empty when none does.
std::vector<std::string> defaultApplicationsFor(std::string_view mimeAppsList,
                                                std::string_view mimeType);

// What the "[Desktop Entry]" group of a desktop entry says about its program and what it opens.
struct DesktopEntryKeys {
  // The first "Exec" value.
  std::optional<std::string> exec;
  // The entries of the first "MimeType" value, in order.
  std::vector<std::string> mimeTypes;
  // The first untranslated "Name" value.
  std::optional<std::string> name;
  // The first "StartupWMClass" value: the class name of the application's windows.
  std::optional<std::string> startupWMClass;
  // The first untranslated "Icon" value.
  std::optional<std::string> icon;
  // The entries of the first "OnlyShowIn" and "NotShowIn" values: the desktops that show the
  // entry, and those that do not.
  std::vector<std::string> onlyShowIn;
  std::vector<std::string> notShowIn;
  // The first "Hidden" value is true ("true" or "1"): the entry counts as deleted, and hides an
  // entry of the same name in a later folder.
  bool hidden = false;
  // The text has a "[Desktop Entry]" group, which every desktop entry must have.
  bool hasDesktopEntryGroup = false;

  friend bool operator==(const DesktopEntryKeys&, const DesktopEntryKeys&) = default;
};
DesktopEntryKeys readDesktopEntry(std::string_view desktopEntry);

// Whether a session whose desktop names (XDG_CURRENT_DESKTOP's, in order) are these shows the
// entry: the first name listed in OnlyShowIn shows it, in NotShowIn hides it; with no name
// listed, it shows unless it has an OnlyShowIn.
bool isShownOnDesktops(const DesktopEntryKeys& keys, const std::vector<std::string>& desktopNames);

// What the desktop entry of the identifier (its file name without ".desktop") reports as an
// application bundle: the identifier and the Name (no display name; a Name holding a NUL is
// none); none when the text has no "[Desktop Entry]" group.
std::optional<ApplicationBundleInformation> desktopEntryBundleInformation(
    std::string_view identifier, std::string_view desktopEntry);

// The entry's Icon: an absolute path is an image file, a word without "/" an icon of the theme;
// none when it has none, or one that is empty, relative with a folder or holds a NUL.
std::optional<ApplicationIcon> desktopEntryIcon(std::string_view desktopEntry);

// The program of an "Exec" value: its first word, unquoted when it is written in double quotes;
// none when the value holds no word or its quote does not close.
std::optional<std::string> execProgram(std::string_view exec);

}  // namespace lumaro::platform
