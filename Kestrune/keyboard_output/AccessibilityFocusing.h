#pragma once

// The keyboard output's road into other applications' fields through the accessibility tree:
// giving an element the keyboard focus while keeping the composer's caret where the user left
// it, finding and focusing a custom application's recorded input field, capturing that field
// from the settings window, and asking an application to expose its whole tree. Owns the caret
// store and observer. One instance, shared by the focus roads; focusing runs on the focus queue
// (so two never interleave), capture on the main queue. Any thread.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Kestrune/keyboard_output/ComposerCaretTracker.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Platform/accessibility/Accessibility.h"

namespace lumaro::platform {
class InputSession;
class Workspace;
}  // namespace lumaro::platform

namespace kestrune {

class EventTapRunLoop;

// "success", "api_disabled", ... or "error_<code>".
std::string manualAccessibilityResultName(std::int32_t error);
// The primary's name, or "fallback_enhanced_" and the fallback's name when there is one.
std::string manualAccessibilityResultToken(std::int32_t primary,
                                           std::optional<std::int32_t> fallback);

// Command up, arrow down, arrow up with command, command up: four marked events at the HID
// level, each skipped when it cannot be made.
void postEndKeySequence(lumaro::platform::InputSession& events);

class AccessibilityFocusing final {
 public:
  // Once this many processes are remembered as announced, the memory starts afresh.
  static constexpr std::size_t kManualAccessibilityMemory = 64;

  struct Dependencies {
    lumaro::platform::Accessibility& accessibility;
    const lumaro::platform::Workspace& workspace;
    lumaro::platform::InputSession& events;
    EventTapRunLoop& runLoop;
  };

  explicit AccessibilityFocusing(Dependencies dependencies);
  AccessibilityFocusing(const AccessibilityFocusing&) = delete;
  AccessibilityFocusing& operator=(const AccessibilityFocusing&) = delete;
  ~AccessibilityFocusing();

  // Scores every text input of the process's windows against the target and focuses the one
  // that clearly wins; false when none scores or the best does not lead by enough.
  bool focusRecordedAccessibilityTarget(const AccessibilityFocusTarget& target,
                                        std::int32_t processIdentifier);
  // Focuses the element, pressing it when setting the focus does not take; with
  // restoresComposerCaret puts the remembered caret back (or sends it to the end) and follows
  // the caret from then on.
  bool focusAccessibilityElement(lumaro::platform::AccessibilityElement element,
                                 lumaro::platform::AccessibilityElement applicationElement,
                                 bool requiresApplicationFocusedElement,
                                 bool restoresComposerCaret);
  // The focused field of the application as a recorded target; none without trust, for another
  // application's field, a non-text, disabled or sensitive field, or one that says nothing.
  std::optional<AccessibilityFocusTarget> captureFocusedAccessibilityTarget(
      std::string_view bundleIdentifier);
  // Sets "AXManualAccessibility" (and "AXEnhancedUserInterface" when the first is unsupported)
  // on the process's application; true when either took.
  bool announceManualAccessibility(std::int32_t processIdentifier,
                                   std::string_view bundleIdentifier, int attempt);

  void rememberComposerCaret(lumaro::platform::AccessibilityElement element,
                             std::string_view bundleIdentifier);
  void logComposerCaret(std::string_view result, std::string_view bundleIdentifier,
                        lumaro::platform::AccessibilityElement element);

  ComposerCaretStore& caretStore() { return caretStore_; }
  ComposerCaretObserver& caretObserver() { return caretObserver_; }

 private:
  // The bundle identifier of the application that owns the element, or "unknown".
  std::string caretKey(lumaro::platform::AccessibilityElement element) const;
  void restoreOrSendToEnd(lumaro::platform::AccessibilityElement element, const std::string& key);

  lumaro::platform::Accessibility& accessibility_;
  const lumaro::platform::Workspace& workspace_;
  lumaro::platform::InputSession& events_;
  ComposerCaretStore caretStore_;
  ComposerCaretObserver caretObserver_;
  std::mutex manualAccessibilityLock_;
  std::set<std::int32_t> manualAccessibilityLoggedProcesses_;
};

}  // namespace kestrune
