#pragma once

// The settings window's small shared records: the binding an editor is open on, the status line
// the about page shows, the outcome of the last shortcut recording and the progress of an
// application's recording. Plain values; any thread.

#include <string>
#include <string_view>
#include <variant>

#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/notices/Notice.h"

namespace kestrune {

enum class ButtonTrigger;
enum class RemoteButton;
enum class ShortcutCaptureStartFailure;

// The button and trigger whose binding an editor shows.
struct ShortcutEditingTarget {
  RemoteButton button;
  ButtonTrigger trigger;

  // The button's raw value, "-" and the trigger's ("ok-singleClick").
  std::string id() const;

  friend bool operator==(const ShortcutEditingTarget&, const ShortcutEditingTarget&) = default;
};

// The about page's status line.
struct ConfigurationStatus {
  LocalizedMessage message;
  NoticeTier tier = NoticeTier::tip;

  friend bool operator==(const ConfigurationStatus&, const ConfigurationStatus&) = default;
};

// How the last shortcut recording of an editor ended.
struct ShortcutCaptureFeedback {
  struct Succeeded {
    friend bool operator==(const Succeeded&, const Succeeded&) = default;
  };
  struct Failed {
    ShortcutCaptureStartFailure failure;
    friend bool operator==(const Failed&, const Failed&) = default;
  };

  // The editor it belongs to: a binding's ShortcutEditingTarget::id(), or "application-" and
  // the profile's upper-case UUID.
  std::string contextID;
  std::variant<Succeeded, Failed> result;

  friend bool operator==(const ShortcutCaptureFeedback&, const ShortcutCaptureFeedback&) = default;
};

// The failure's case name, as the recording's log lines give it ("eventTapUnavailable").
std::string_view shortcutCaptureFailureName(ShortcutCaptureStartFailure failure);

// Where the recording or test of a custom application's focus target stands.
enum class CustomApplicationLearningState {
  recording,
  succeeded,
  failed,
  applicationMissing,
  openFailed
};

}  // namespace kestrune
