#pragma once

// Modal alerts: a message with its informative text, buttons in order, an icon and an optional
// accessory (a short code shown large under the message), run until the user answers or the run
// is dismissed; the save panel that asks where a file goes; the open panel that asks for an
// existing one; and the system alert sound. Main
// queue only: a run returns when it ends, while the host keeps serving events.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::platform {

// A short text shown large and centred under the message (a pairing code), with what assistive
// technologies read for it.
struct AlertAccessory {
  std::string text;
  std::string accessibilityLabel;

  friend bool operator==(const AlertAccessory&, const AlertAccessory&) = default;
};

// The icon beside the message: the host's default for alerts, or the application's own icon.
enum class AlertIcon {
  standard,
  application,
};

struct AlertContent {
  std::string messageText;
  std::string informativeText;
  // In order; the first is the default button.
  std::vector<std::string> buttons;
  std::optional<AlertAccessory> accessory;
  AlertIcon icon = AlertIcon::standard;

  friend bool operator==(const AlertContent&, const AlertContent&) = default;
};

// A panel that asks where to save one file.
struct SavePanelContent {
  // The file name offered at first.
  std::string proposedName;
  // The extensions the chosen file may have, without the dot ("m4a"); the panel adds the first
  // to a name without one. Empty: any.
  std::vector<std::string> allowedExtensions;
  // The panel's title and its confirming button's text; empty: the host's own.
  std::string title{};
  std::string prompt{};
  // Whether the user may create a folder from the panel.
  bool canCreateDirectories = true;

  friend bool operator==(const SavePanelContent&, const SavePanelContent&) = default;
};

// A panel that asks for an existing file or folder to open.
struct OpenPanelContent {
  std::string title;
  // The text of the button that chooses ("Choose").
  std::string prompt;
  // What the chosen file may be: file extensions without the dot ("json") or content types
  // ("application/x-desktop"). Empty: anything.
  std::vector<std::string> allowedTypes;
  // Only files may be chosen; otherwise folders may be too.
  bool filesOnly = true;
  // One item may be chosen; otherwise several may be selected, of which the panel answers the
  // first.
  bool oneSelection = true;
  // The folder the panel shows first; none: the host's choice.
  std::optional<std::filesystem::path> startFolder{};

  friend bool operator==(const OpenPanelContent&, const OpenPanelContent&) = default;
};

class Alerts {
 public:
  virtual ~Alerts() = default;

  // Shows the alert and runs it modally: the index in `buttons` of the button the user chose,
  // or none when the run was dismissed.
  virtual std::optional<std::size_t> runModal(const AlertContent& alert) = 0;
  // Ends the modal run in progress without an answer; nothing when no alert is shown.
  virtual void dismissModal() = 0;
  // Shows the save panel and runs it modally: the chosen location, or none when the user
  // cancelled. An existing file at the location is the caller's to replace.
  virtual std::optional<std::filesystem::path> runSavePanel(const SavePanelContent& panel) = 0;
  // Shows the open panel and runs it modally: the chosen location, links resolved, or none when
  // the user cancelled.
  virtual std::optional<std::filesystem::path> runOpenPanel(const OpenPanelContent& panel) = 0;
  // Plays the system's alert sound once, without showing anything.
  virtual void playAlertSound() = 0;
};

}  // namespace lumaro::platform
