#pragma once

// What the voice test's transcript editor reports of its focus: it is in a window, that window
// is the key window, and its text view is the window's first responder. Dictated text can reach
// the editor only when all three hold. Plain value; any thread.

namespace kestrune {

struct OnboardingTranscriptFocusSnapshot {
  bool editorMounted = false;
  bool windowKey = false;
  bool firstResponder = false;

  bool ready() const { return editorMounted && windowKey && firstResponder; }

  friend bool operator==(const OnboardingTranscriptFocusSnapshot&,
                         const OnboardingTranscriptFocusSnapshot&) = default;
};

}  // namespace kestrune
