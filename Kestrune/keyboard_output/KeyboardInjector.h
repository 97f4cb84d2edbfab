#pragma once

// Turns one button action into its output: a key press, a held-modifier chord, a media key, a
// line, page or edge scroll, a configured shortcut or a lone modifier key, the opening of an
// application, or the focus of the frontmost composer; and answers whether it was handled.
// Every side effect goes through a function the caller may replace; the ones left empty take
// this injector's own. Keeps no state between calls. Built by the composition root over the
// keyboard context and the opening, focusing and scrolling instances it shares. Runs on the
// caller's thread and blocks it for the pauses of a chord.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Kestrune/keyboard/AccessibilityRect.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/keyboard/ScrollPageOutcome.h"
#include "Kestrune/keyboard_output/ApplicationOpening.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Platform/events/InputEvent.h"
#include "Platform/window_list/WindowList.h"

namespace lumaro::platform {
class Accessibility;
}

namespace kestrune {

struct ChordRow;
class ComposerFocusRequests;
class KeyboardContext;
class ScrollRegionInjector;
class ScrollRegionTargetStore;
struct ShortcutSequenceServices;

class KeyboardInjector final {
 public:
  using URL = std::filesystem::path;
  using OpenCompletion = ApplicationOpening::OpenCompletion;

  static constexpr lumaro::Duration kChordPause = std::chrono::milliseconds(12);
  static constexpr std::int32_t kScrollLines = 3;
  // The media-key payload: subtype, and the edge bits of data1.
  static constexpr std::int16_t kMediaKeySubtype = 8;
  static constexpr std::int64_t kMediaKeyDown = 0xA00;
  static constexpr std::int64_t kMediaKeyUp = 0xB00;

  // The side effects of send(); each one left empty is this injector's own.
  struct SendFunctions {
    // The location of the installed application of the bundle identifier.
    std::function<std::optional<URL>(std::string_view bundleIdentifier)> applicationURL;
    std::function<void(const URL&, PresetApplication, OpenCompletion)> applicationOpener;
    std::function<void(const URL&, PresetApplication, std::int32_t processIdentifier,
                       std::uint64_t requestID)>
        applicationFocuser;
    ApplicationOpening::FrontmostApplication frontmostApplication;
    std::function<std::optional<URL>(const CustomApplicationProfile&)> customApplicationURL;
    std::function<void(const URL&, const CustomApplicationProfile&, OpenCompletion)>
        customApplicationOpener;
    std::function<void(const CustomApplicationProfile&, std::int32_t processIdentifier,
                       std::uint64_t requestID)>
        customApplicationFocuser;
    // Starts a composer focus of the frontmost application; false when it could not start.
    std::function<bool(std::function<void(bool)> completion)> frontmostComposerFocuser;
    std::function<bool()> accessibilityTrusted;
    // A marked key down and key up with the flags; true when both were posted.
    std::function<bool(std::uint16_t keyCode, std::uint64_t flags)> keyPoster;
    // One marked key edge with the flags; true when it was posted.
    std::function<bool(std::uint16_t keyCode, bool keyDown, std::uint64_t flags)> keyStatePoster;
    // A marked line-scroll of the lines (positive up) over the frontmost window.
    std::function<void(std::int32_t lines)> scrollPoster;
    std::function<ScrollPageOutcome(ScrollPageDirection)> scrollPagePoster;
    std::function<ScrollPageOutcome(ScrollEdge)> scrollEdgePoster;
    // A media key down and up of the key type; true when both were posted.
    std::function<bool(std::int32_t keyType)> systemKeyPoster;
    // Posts one event of a configured shortcut; true when it was posted.
    std::function<bool(const lumaro::platform::InputEvent&)> shortcutEventPoster;
    std::function<std::uint64_t()> shortcutHardwareFlags;
    std::function<void(std::string)> logger;
    // Pauses the calling thread between the edges of a chord.
    std::function<void(lumaro::Duration)> sleep;
  };

  // Everything here must outlive the injector.
  struct Dependencies {
    KeyboardContext& keyboard;
    ApplicationOpening& opening;
    ComposerFocusRequests& composerFocus;
    ScrollRegionInjector& scrollRegions;
    const ScrollRegionTargetStore& scrollTargets;
    lumaro::platform::Accessibility& accessibility;
    const lumaro::platform::Workspace& workspace;
    const lumaro::platform::WindowList& windowList;
    // This application's own bundle, opened for its own bundle identifier.
    std::optional<URL> ownBundleURL;
    // Empty: the shared logger.
    std::function<void(std::string)> logger;
    // Empty: the thread sleeps for real.
    std::function<void(lumaro::Duration)> sleep;
  };

  explicit KeyboardInjector(Dependencies dependencies);
  KeyboardInjector(const KeyboardInjector&) = delete;
  KeyboardInjector& operator=(const KeyboardInjector&) = delete;

  // Performs the action. True when it was handled (also for actions that need no output); false
  // without accessibility trust for a posting action, when its events could not be posted, when
  // a scroll found nothing to do, and for a combination action.
  bool send(ButtonAction action, const std::optional<CustomKeyboardShortcut>& shortcut,
            const std::optional<CustomApplicationProfile>& applicationProfile,
            bool focusCustomApplication, SendFunctions functions = {});

  // This injector's own functions, every member set.
  SendFunctions defaultFunctions();

  // Posts the media key of the type as a marked system-defined key down and key up; the key
  // types of the track keys are logged and observed. True when both were posted.
  bool submitSystemKey(std::int32_t keyType,
                       const std::function<bool(const lumaro::platform::InputEvent&)>& eventPoster,
                       const std::function<void(std::string)>& logger);
  // A marked line-scroll event at the middle of the frontmost window, else at the pointer.
  void postLineScroll(std::int32_t lines);

  // The frame of the frontmost application's focused window, else of its largest ordinary
  // window on screen; none when there is no such window.
  std::optional<AccessibilityRect> frontmostWindowFrame() const;
  // The largest window of the process at layer 0 with a positive size, the earliest of equal
  // ones; none when the list has none.
  static std::optional<AccessibilityRect> frontmostWindowFrame(
      const std::vector<lumaro::platform::WindowInfo>& windowInfo, std::int32_t processIdentifier);

 private:
  bool postChord(const ChordRow& row, const SendFunctions& functions);
  bool pressStandaloneModifier(const CustomKeyboardShortcut& shortcut, std::uint64_t deviceBit,
                               const SendFunctions& functions);
  bool sendCustomShortcut(const CustomKeyboardShortcut& shortcut, const SendFunctions& functions);
  std::string frontmostBundleIdentifier() const;

  KeyboardContext& keyboard_;
  ApplicationOpening& opening_;
  ComposerFocusRequests& composerFocus_;
  ScrollRegionInjector& scrollRegions_;
  const ScrollRegionTargetStore& scrollTargets_;
  lumaro::platform::Accessibility& accessibility_;
  const lumaro::platform::Workspace& workspace_;
  const lumaro::platform::WindowList& windowList_;
  std::optional<URL> ownBundleURL_;
  std::function<void(std::string)> logger_;
  std::function<void(lumaro::Duration)> sleep_;
};

}  // namespace kestrune
