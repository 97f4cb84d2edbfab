#pragma once

// Modal alerts: a message with its informative text, buttons in order and an optional accessory
// (a short code shown large under the message), run until the user answers or the run is
// dismissed; and the system alert sound. Main queue only: a run returns when it ends, while the
// host keeps serving events.

#include <cstddef>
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

struct AlertContent {
  std::string messageText;
  std::string informativeText;
  // In order; the first is the default button.
  std::vector<std::string> buttons;
  std::optional<AlertAccessory> accessory;

  friend bool operator==(const AlertContent&, const AlertContent&) = default;
};

class Alerts {
 public:
  virtual ~Alerts() = default;

  // Shows the alert and runs it modally: the index in `buttons` of the button the user chose,
  // or none when the run was dismissed.
  virtual std::optional<std::size_t> runModal(const AlertContent& alert) = 0;
  // Ends the modal run in progress without an answer; nothing when no alert is shown.
  virtual void dismissModal() = 0;
  // Plays the system's alert sound once, without showing anything.
  virtual void playAlertSound() = 0;
};

}  // namespace lumaro::platform
