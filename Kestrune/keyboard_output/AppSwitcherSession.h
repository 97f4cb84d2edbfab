#pragma once

// The steps of the system's application switcher as timed key edges: opening and stepping it,
// moving the selection, the window picker of the selected application, confirming, dismissing
// and the escape and release routes of its owners. It tracks which modifiers it holds, whether
// the window picker is open, and its delayed releases. Main queue only: its delayed steps are
// work items of the main queue, each in a timer slot of its own, so a replaced or released step
// never runs and none runs once the session is gone.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/keyboard/ModifierFlags.h"

namespace lumaro {
class MainQueue;
}

namespace kestrune {

class AppSwitcherSession final {
 public:
  // Posts one key edge with exactly these event flags; true when the event was made and posted.
  using KeyStatePoster = std::function<bool(std::uint16_t keyCode, bool keyDown, std::uint64_t)>;
  // Blocks the calling thread for the pause between two edges.
  using Sleeper = std::function<void(lumaro::Duration)>;
  using DiagnosticLogger = std::function<void(std::string line)>;

  static constexpr std::uint16_t kTab = 48;
  static constexpr std::uint16_t kReturn = 36;
  static constexpr std::uint16_t kEscape = 53;
  static constexpr std::uint16_t kCommand = 55;
  static constexpr std::uint16_t kOption = 58;
  static constexpr std::uint16_t kLeftArrow = 123;
  static constexpr std::uint16_t kRightArrow = 124;
  static constexpr std::uint16_t kDownArrow = 125;
  static constexpr std::uint16_t kUpArrow = 126;

  static constexpr lumaro::Duration kTapPause = std::chrono::milliseconds(25);
  static constexpr lumaro::Duration kOpenPause = std::chrono::milliseconds(80);
  static constexpr lumaro::Duration kCommandReleaseDelay = std::chrono::milliseconds(80);
  static constexpr lumaro::Duration kOptionHoldDelay = std::chrono::milliseconds(60);
  static constexpr lumaro::Duration kOptionReleaseDelay = std::chrono::milliseconds(100);

  // Both functions must be set; `sleeper` blocks the calling thread (a real sleep in the
  // application, a virtual clock's advance in tests). The queue outlives the session.
  AppSwitcherSession(KeyStatePoster keyStatePoster, lumaro::MainQueue& mainQueue, Sleeper sleeper);
  AppSwitcherSession(const AppSwitcherSession&) = delete;
  AppSwitcherSession& operator=(const AppSwitcherSession&) = delete;

  // The real pause of the calling thread.
  static void sleepOnCallingThread(lumaro::Duration duration);

  // Receives one line per posted edge; absent by default.
  void setDiagnosticLogger(DiagnosticLogger logger) { diagnosticLogger_ = std::move(logger); }
  // Absent until the owner learns whether Command-Left and Command-Right move the highlight;
  // false makes left and right cycle with Tab.
  void setArrowNavigationSupported(std::optional<bool> supported) {
    arrowNavigationSupported_ = supported;
  }
  std::optional<bool> arrowNavigationSupported() const { return arrowNavigationSupported_; }

  // Posts one edge through the poster and, with a logger, writes its line; the poster's result.
  bool post(std::uint16_t keyCode, bool isDown, ModifierFlags flags, std::string_view role);

  // Opens the switcher (Command held, Tab) or moves it one step.
  bool advance();
  bool moveSelection(bool left);
  bool cycleSelection(bool left);
  bool moveWindowSelection(bool up);
  bool confirm();
  bool dismiss(bool alreadyDismissed);
  // Escapes a switcher left on screen after the session ended.
  bool forceEscape();
  // Releases Command and Option for an owner that finds a release still outstanding.
  bool releaseHeldModifiers();

  bool isActive() const { return isActive_; }
  bool isWindowPickerActive() const { return isWindowPickerActive_; }
  bool pickerHasHighlight() const { return pickerHasHighlight_; }
  bool commandReleasePending() const { return commandReleasePending_; }
  bool hasPendingRelease() const { return hasPendingRelease_; }

 private:
  // Key down, the pause, key up with the same flags; true only when both edges were posted.
  bool tap(std::uint16_t keyCode, ModifierFlags flags, std::string_view role);
  // Posts the Command release that entering the picker left pending, if it still is.
  void releasePendingCommand();
  void runOptionHold();
  void runOptionRelease();
  // Puts the step in the slot, due the delay later on the main queue, replacing what it held.
  void schedule(lumaro::TimerSlot& slot, lumaro::Duration delay,
                void (AppSwitcherSession::*step)());

  KeyStatePoster keyStatePoster_;
  lumaro::MainQueue& mainQueue_;
  Sleeper sleeper_;
  DiagnosticLogger diagnosticLogger_;
  bool isWindowPickerActive_ = false;
  bool pickerHasHighlight_ = false;
  bool commandReleasePending_ = false;
  bool isActive_ = false;
  bool hasPendingRelease_ = false;
  std::optional<bool> arrowNavigationSupported_;
  // Declared last so that they are cancelled first.
  lumaro::TimerSlot optionHoldStep_;
  lumaro::TimerSlot optionReleaseStep_;
  lumaro::TimerSlot commandReleaseStep_;
};

}  // namespace kestrune
