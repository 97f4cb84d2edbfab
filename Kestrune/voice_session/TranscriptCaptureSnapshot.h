#pragma once

// What accessibility tells of the focused text field at one moment: which element it is, the
// application that owns it, its text and selection, and whether dictated text may go there. The
// target activity monitor compares these snapshots during a voice session, and the transcript
// capture works out the inserted text from them. Plain value; any thread.

#include <optional>
#include <string>

#include "Platform/text/Utf16.h"

namespace kestrune {

struct DesktopAccessibility;

struct TranscriptCaptureSnapshot {
  // Decimal process identifier of the element's process, ":", decimal hash of the element.
  std::string focusIdentity;
  // Localised name and bundle identifier of the owning application; empty when it has none.
  std::string applicationName;
  std::string bundleIdentifier;
  std::string text;
  // The selected range in UTF-16 code units of `text`; a caret has length 0.
  lumaro::platform::text::Utf16Range selection;
  bool isSafeEditableDestination = false;

  // Reads the focused text field now: none unless this process is trusted, the field belongs to
  // another application's running process that is in front, and it has a text with a selection
  // inside it. A field that is no safe destination is read too; its users decide.
  static std::optional<TranscriptCaptureSnapshot> system(const DesktopAccessibility& desktop);

  friend bool operator==(const TranscriptCaptureSnapshot&,
                         const TranscriptCaptureSnapshot&) = default;
};

}  // namespace kestrune
