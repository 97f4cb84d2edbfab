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
#include <memory>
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

class ThreadPause;

class AppSwitcherSession final {
 public:
  // Posts one key edge with exactly these event flags; true when the event was made and posted.
  using KeyStatePoster = std::function<bool(std::uint16_t keyCode, bool keyDown, std::uint64_t)>;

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

  // Writes the line of each edge the session posts, with its owner's words before it.
  class EdgeLog {
   public:
    virtual ~EdgeLog() = default;
    virtual void write(std::string_view line) = 0;
  };

  // `pause` holds the calling thread between two edges. The queue and the pause outlive the
  // session.
  AppSwitcherSession(KeyStatePoster keyStatePoster, lumaro::MainQueue& mainQueue,
                     ThreadPause& pause, std::unique_ptr<EdgeLog> log);
  AppSwitcherSession(const AppSwitcherSession&) = delete;
  AppSwitcherSession& operator=(const AppSwitcherSession&) = delete;

  // Absent until the owner learns whether Command-Left and Command-Right move the highlight;
  // false makes left and right cycle with Tab.
  void setArrowNavigationSupported(std::optional<bool> supported) {
    arrowNavigationSupported_ = supported;
  }
  std::optional<bool> arrowNavigationSupported() const { return arrowNavigationSupported_; }

  // Posts one edge through the poster and writes its line; the poster's result.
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
  ThreadPause& pause_;
  std::unique_ptr<EdgeLog> log_;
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
