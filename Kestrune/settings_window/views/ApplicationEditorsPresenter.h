#pragma once

// The decisions of the application detail panel's three editors, without Qt: the focus shortcut
// editor's mode, field, buttons and feedback line; the input-target editor's buttons, status and
// progress label; the scroll-region editor's status, countdown, reset button and message. Pure
// functions of a profile and the page's state; texts come from the store on the main queue.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Uuid.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/settings_window/SettingsWindowRecords.h"
#include "Kestrune/settings_window/views/MappingBindingEditorPresenter.h"

namespace kestrune {

class LocalizationStore;
class TextLookup;

// ---- The focus shortcut editor ----

struct ApplicationShortcutEditorLayout {
  std::string contextID;
  // Recording shows only the instructions, the recording row and the recording field.
  bool recording = false;
  bool hasShortcut = false;
  std::string fieldTitle;
  std::string_view fieldSymbol;
  std::string_view recordTitleKey;
  bool clearEnabled = false;
  std::optional<ShortcutFeedbackLine> feedback;
  friend bool operator==(const ApplicationShortcutEditorLayout&,
                         const ApplicationShortcutEditorLayout&) = default;
};

ApplicationShortcutEditorLayout applicationShortcutEditorLayout(
    const CustomApplicationProfile& profile, const std::optional<lumaro::Uuid>& captureProfileID,
    const std::optional<ShortcutCaptureFeedback>& feedback, const TextLookup& texts);

// ---- The input-target editor ----

// The colours of the editors' status texts and labels.
enum class ApplicationEditorTone { green, orange, red };

struct ApplicationEditorLabel {
  std::string_view textKey;
  // None for a text without a symbol.
  std::string_view symbol;
  ApplicationEditorTone tone = ApplicationEditorTone::green;
  friend bool operator==(const ApplicationEditorLabel&, const ApplicationEditorLabel&) = default;
};

struct ApplicationInputLearningLayout {
  bool recordEnabled = true;
  bool testEnabled = false;
  // Green with a target, orange without, whatever the text.
  ApplicationEditorLabel status;
  // Only once the profile recorded or tested.
  std::optional<ApplicationEditorLabel> progress;
  friend bool operator==(const ApplicationInputLearningLayout&,
                         const ApplicationInputLearningLayout&) = default;
};

// `pendingVerification`: the ids, as stored, of targets brought from another computer.
ApplicationInputLearningLayout applicationInputLearningLayout(
    const CustomApplicationProfile& profile,
    const std::map<lumaro::Uuid, CustomApplicationLearningState>& states,
    const std::vector<std::string>& pendingVerification);

// ---- The scroll-region editor ----

struct ScrollRegionEditorLayout {
  ApplicationEditorLabel status;
  bool learnEnabled = true;
  // "3 s", while a countdown runs.
  std::optional<std::string> countdown;
  // "scroll_region.reset" over a preset, else "scroll_region.clear"; none without a learned
  // region.
  std::optional<std::string_view> resetTitleKey;
  // The last outcome: orange for a failure, an unconfirmed or uncalibrated test, else green.
  std::optional<ApplicationEditorLabel> message;
  friend bool operator==(const ScrollRegionEditorLayout&,
                         const ScrollRegionEditorLayout&) = default;
};

// The message is kept by the page; the layout's text key refers to it, so it must outlive the
// layout.
ScrollRegionEditorLayout scrollRegionEditorLayout(
    const CustomApplicationProfile& profile, const std::map<lumaro::Uuid, int>& countdowns,
    const std::map<lumaro::Uuid, std::string>& messages, const LocalizationStore& texts);

}  // namespace kestrune
