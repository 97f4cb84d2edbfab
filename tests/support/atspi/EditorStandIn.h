#pragma once

// The tests' editor (views/atspi_editor.cpp) run for one test in the private desktop session: its
// process and window, the verbs that freeze, thaw and end it, and where its elements are found
// in an accessibility tree. Ending the object thaws and ends the editor. Test thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/accessibility/Accessibility.h"

namespace lumaro::test {

class LineCommandProcess;

class EditorStandIn {
 public:
  struct Setup {
    // What "Notes" holds at start; the caret stands at its end.
    std::string notes = "Shopping list: ";
    // What it types 400 ms after the right Alt key is let go; nothing when empty.
    std::string phrase;
  };

  EditorStandIn(const std::string& program, const Setup& setup);
  ~EditorStandIn();
  EditorStandIn(const EditorStandIn&) = delete;
  EditorStandIn& operator=(const EditorStandIn&) = delete;

  // Its window is shown.
  bool started() const { return processIdentifier_ > 0; }
  std::int32_t processIdentifier() const { return processIdentifier_; }
  // Its top-level X window.
  std::uint32_t window() const { return window_; }

  // Stops and continues it (SIGSTOP, SIGCONT), as a frozen application.
  void freeze();
  void thaw();
  // Ends it and waits for it.
  void quit();

 private:
  std::unique_ptr<LineCommandProcess> process_;
  std::int32_t processIdentifier_ = 0;
  std::uint32_t window_ = 0;
  bool frozen_ = false;
};

// Whether `done` holds within `bound`, asked every 20 ms.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds bound);

// The first element titled `title` below `root` (children first found first, at most 8 levels
// down), through any backend.
std::optional<lumaro::platform::AccessibilityElement> findTitled(
    const lumaro::platform::Accessibility& accessibility,
    lumaro::platform::AccessibilityElement root, const std::string& title);

}  // namespace lumaro::test
