#pragma once

// Modal alerts: a message with its informative text, buttons in order, an icon and an optional
// accessory (a short code shown large under the message), run until the user answers or the run
// is dismissed; the save panel that asks where a file goes; and the system alert sound. Main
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

  friend bool operator==(const SavePanelContent&, const SavePanelContent&) = default;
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
  // Plays the system's alert sound once, without showing anything.
  virtual void playAlertSound() = 0;
};

}  // namespace lumaro::platform
