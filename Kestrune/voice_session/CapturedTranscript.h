#pragma once

// What the transcript capture hands over: the text a voice tool inserted into the focused field
// (worked out as a change between two readings of it), the transcript with its session, and the
// application in front when a session began. Plain values; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Kestrune/voice_session/UsageEventSource.h"
#include "Platform/text/Utf16.h"

namespace lumaro::platform {
class Workspace;
}

namespace kestrune {

// One replacement in a field's text, in UTF-16 code units.
struct TranscriptTextChange {
  // The part of the original text that was replaced: the selection at the start.
  lumaro::platform::text::Utf16Range oldRange;
  // Where the replacement lies in the updated text.
  lumaro::platform::text::Utf16Range newRange;
  // The replacement: the inserted transcript.
  std::string newText;

  friend bool operator==(const TranscriptTextChange&, const TranscriptTextChange&) = default;
};

struct CapturedTranscript {
  lumaro::Uuid sessionID;
  lumaro::Date startedAt;
  lumaro::Date endedAt;
  // Of the field read when the session began.
  std::string applicationName;
  std::string bundleIdentifier;
  UsageEventSource source = UsageEventSource::unknown;
  // The inserted text as read, not trimmed.
  std::string text;

  friend bool operator==(const CapturedTranscript&, const CapturedTranscript&) = default;
};

// The application in front, as the recording of a session names it.
struct FrontmostApplicationMetadata {
  std::string name;
  std::string bundleIdentifier;

  // None when nothing is in front, its bundle identifier is missing or blank, or it equals
  // `excludingBundleIdentifier`. Both texts are trimmed of white space and line breaks; a
  // missing or blank name is the bundle identifier.
  static std::optional<FrontmostApplicationMetadata> current(
      const lumaro::platform::Workspace& workspace,
      std::optional<std::string_view> excludingBundleIdentifier = std::nullopt);

  friend bool operator==(const FrontmostApplicationMetadata&,
                         const FrontmostApplicationMetadata&) = default;
};

}  // namespace kestrune
