#pragma once

// The keyboard output's injector over the simulated desktop: a notes application in front,
// trusted, every pause of a chord and every posted event written to one timeline, and every line
// to the log; the focus, page-scroll and hold queues run on the bench's virtual clock. Any part
// of the injector's outward road may be replaced by a fake.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Kestrune/keyboard/ScrollRegionTargetStore.h"
#include "Kestrune/keyboard_output/AccessibilityFocusing.h"
#include "Kestrune/keyboard_output/ApplicationEventMarker.h"
#include "Kestrune/keyboard_output/ApplicationLauncher.h"
#include "Kestrune/keyboard_output/ApplicationOpening.h"
#include "Kestrune/keyboard_output/ComposerFocusAccess.h"
#include "Kestrune/keyboard_output/ComposerFocusRequests.h"
#include "Kestrune/keyboard_output/KeyEventPoster.h"
#include "Kestrune/keyboard_output/KeyboardContext.h"
#include "Kestrune/keyboard_output/KeyboardInjector.h"
#include "Kestrune/keyboard_output/KeyboardScroller.h"
#include "Kestrune/keyboard_output/ScrollRegionInjector.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/child_process/sim/SimChildProcesses.h"
#include "Platform/events/sim/SimInputSession.h"
#include "Platform/window_list/sim/SimWindowList.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "tests/support/keyboard_output/PostedKeyText.h"
#include "tests/support/keyboard_output/VirtualThreadPause.h"

namespace kestrune::test {

inline constexpr std::int32_t kInjectorBenchOwnPid = 100;
inline constexpr std::int32_t kInjectorBenchAppPid = 200;
inline constexpr const char* kInjectorBenchBundle = "com.example.notes";
inline constexpr const char* kInjectorBenchOwnBundle = "/Applications/Kestrune.app";

// "key_down 59 0x40000", "system 0x100a00", "scroll -3 at 500,450", each "marked" when it carries
// the application's marker.
inline std::string describeInjectorEvent(const lumaro::platform::InputEvent& event) {
  using lumaro::platform::EventType;
  std::string text;
  char number[32];
  if (event.type == EventType::systemDefined && event.systemDefined) {
    std::snprintf(number, sizeof number, "%#llx",
                  static_cast<unsigned long long>(event.systemDefined->data1));
    text = std::string("system ") + number;
  } else if (event.type == EventType::scrollWheel) {
    text = "scroll " +
           std::to_string(event.integerValue(lumaro::platform::EventField::scrollWheelDeltaAxis1)) +
           " at " + std::to_string(static_cast<int>(event.location.x)) + "," +
           std::to_string(static_cast<int>(event.location.y));
  } else {
    text = describePostedKey(event);
  }
  return (isApplicationEvent(event) ? "marked " : "") + text;
}

// The parts of the injector's outward road that a test replaces by a fake; each one left null is
// the host's, built by the bench over the simulated desktop.
struct InjectorFakes {
  ApplicationLauncher* launcher = nullptr;
  ComposerFocusAccess* composerFocus = nullptr;
  KeyEventPoster* keys = nullptr;
  KeyboardScroller* scroller = nullptr;
};

// The injector over the simulated desktop: a notes application in front, trusted, every pause
// of a chord and every posted event written to one timeline, and every line to the log.
struct InjectorBench {
  lumaro::VirtualMainQueue main;
  lumaro::VirtualWorkQueue focusQueue{main.virtualClock()};
  lumaro::VirtualWorkQueue pageQueue{main.virtualClock()};
  lumaro::VirtualWorkQueue holdQueue{main.virtualClock()};
  lumaro::platform::SimAccessibility ax;
  lumaro::platform::SimWorkspace workspace;
  lumaro::platform::SimInputSession events;
  lumaro::platform::SimChildProcesses processes;
  lumaro::platform::SimWindowList windows{&ax};
  lumaro::ScopedLogCapture log;
  std::vector<std::string> timeline;
  KeyboardContext keyboard{
      {.events = events,
       .clock = main.clock(),
       .newOperationID = [] { return *lumaro::Uuid::parse(kSequenceOperationID); },
       .focusQueue = focusQueue,
       .holdQueue = holdQueue,
       .pageScrollQueue = pageQueue}};
  AccessibilityFocusing focusing{{ax, workspace, events, keyboard.eventTapRunLoop()}};
  std::shared_ptr<ComposerFocusRequests> composer = ComposerFocusRequests::create(
      {ax, workspace, events, focusing, processes, focusQueue, main, {}, kInjectorBenchOwnPid, {}});
  std::shared_ptr<ApplicationOpening> opening = ApplicationOpening::create(
      {ax, workspace, keyboard.focusRequests(), focusing, *composer, focusQueue, main,
       [this](std::uint16_t key, std::uint64_t flags) { keyboard.postKeyPress(key, flags); }});
  VirtualThreadPause regionPause;
  ScrollRegionInjector scrollRegions{
      {ax,
       workspace,
       events,
       main.clock(),
       pageQueue,
       keyboard.pageScrollGeneration(),
       regionPause,
       kInjectorBenchOwnPid,
       [](PageWheelCompletion& completion, lumaro::Duration) { return completion.result(); },
       {}}};
  ScrollRegionTargetStore targets;
  VirtualThreadPause chordPause;
  WorkspaceApplicationLauncher hostLauncher{workspace, *opening, kInjectorBenchOwnBundle};
  FrontmostComposerFocusAccess hostComposerFocus{keyboard, *composer, ax};
  SessionKeyEventPoster hostKeys{keyboard};
  FrontmostWindowScroller hostScroller{{events, scrollRegions, targets, ax, workspace, windows}};
  KeyboardInjector injector;

  explicit InjectorBench(InjectorFakes fakes = {})
      : injector({keyboard, *opening, fakes.launcher ? *fakes.launcher : hostLauncher, *opening,
                  fakes.composerFocus ? *fakes.composerFocus : hostComposerFocus,
                  fakes.keys ? *fakes.keys : hostKeys,
                  fakes.scroller ? *fakes.scroller : hostScroller, chordPause}) {
    workspace.launchApplication({kInjectorBenchAppPid, kInjectorBenchBundle, "Notes"});
    workspace.activateApplication(kInjectorBenchAppPid);
    ax.setTrusted(true);
    events.whenPosted([this](const lumaro::platform::InputEvent& event) {
      timeline.push_back(describeInjectorEvent(event));
    });
    chordPause.atPause = [this](lumaro::Duration pause) {
      timeline.push_back(
          "pause " +
          std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(pause).count()) +
          " ms");
    };
  }

  bool send(ButtonAction action, std::optional<CustomKeyboardShortcut> shortcut = std::nullopt) {
    return injector.send(action, shortcut, std::nullopt, false);
  }

  std::vector<std::string> posted() const {
    std::vector<std::string> described;
    for (const auto& post : events.posts()) {
      described.push_back(describeInjectorEvent(post.event));
    }
    return described;
  }
};

}  // namespace kestrune::test
