#pragma once

// A settings window whose applications page reaches a simulated desktop: trust, a workspace
// whose open completions wait for the test, the real opening of applications with its focus
// queue on the main queue's clock, a global click monitor and a pointer, the keyboard output's
// captures as scripted here (a focused input, a scroll area under a rectangle of the screen),
// scripted test scrolls, and a count of this application's activations. Two profiles: an
// editor and a mail application, both installed.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Kestrune/keyboard_output/AccessibilityFocusing.h"
#include "Kestrune/keyboard_output/ApplicationFocusRequestGate.h"
#include "Kestrune/keyboard_output/ApplicationOpening.h"
#include "Kestrune/keyboard_output/ComposerFocusRequests.h"
#include "Kestrune/keyboard_output/EventTapRunLoop.h"
#include "Kestrune/settings_window/SettingsApplicationDesktop.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/child_process/sim/SimChildProcesses.h"
#include "Platform/events/sim/SimGlobalEventMonitor.h"
#include "Platform/events/sim/SimInputSession.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune::test {

class ApplicationEditorsTest : public SettingsViewTest {
 protected:
  ApplicationEditorsTest() {
    workspace.installApplication(editor.bundleIdentifier, editor.applicationPath);
    workspace.installApplication(mail.bundleIdentifier, mail.applicationPath);
    accessibility = &ax;
    applicationDesktop.emplace(SettingsApplicationDesktop{
        .accessibility = ax,
        .workspace = workspace,
        .opening = *opening,
        .globalEvents = globalEvents,
        .events = events,
        .captureFocusedInput =
            [this](std::string_view bundleIdentifier) -> std::optional<AccessibilityFocusTarget> {
          if (focusedBundle != bundleIdentifier) {
            return std::nullopt;
          }
          return focusedInput;
        },
        .captureScrollRegion = [this](std::string_view bundleIdentifier,
                                      const lumaro::platform::ScreenPoint& point)
            -> std::optional<ScrollRegionTarget> {
          capturedAt.push_back(point);
          const bool inside = point.x >= 100 && point.x < 500 && point.y >= 100 && point.y < 500;
          if (!inside || bundleIdentifier != scrollBundle) {
            return std::nullopt;
          }
          return scrollArea;
        },
        .scrollPage =
            [this](ScrollPageDirection direction,
                   const std::optional<ScrollRegionTarget>& learned) {
              scrolls.push_back(std::string("page ") +
                                (direction == ScrollPageDirection::up ? "up" : "down"));
              scrolledWith.push_back(learned);
              return scrollResult;
            },
        .scrollToEdge =
            [this](ScrollEdge edge, const std::optional<ScrollRegionTarget>& learned) {
              scrolls.push_back(std::string("edge ") +
                                (edge == ScrollEdge::top ? "top" : "bottom"));
              scrolledWith.push_back(learned);
              return scrollResult;
            },
        .activateApplication = [this] { ++activations; },
        .scrollTestQueue = scrollTestQueue,
    });
    settings->profiles().customApplicationProfiles = {editor, mail};
  }
  // The window goes before the desktop it holds.
  ~ApplicationEditorsTest() override { view.reset(); }

  // Moves the clock and runs the main queue, the focus queue and the test scrolls' queue.
  void advance(lumaro::Duration by) {
    const lumaro::Duration step = std::chrono::milliseconds(10);
    lumaro::Duration done{};
    do {
      const lumaro::Duration next = std::min(step, by - done);
      lumaro::VirtualWorkQueue::advanceAll(queue, {&focusQueue, &scrollTestQueue}, next);
      done += next;
    } while (done < by);
  }
  // Delivers the waiting open completions and runs the hop to the main queue.
  void completeOpens() {
    workspace.deliverCallbacks();
    advance(lumaro::Duration{});
  }
  std::optional<CustomApplicationProfile> stored(const CustomApplicationProfile& shown) {
    return settings->profiles().customApplicationProfile(shown.id);
  }

  lumaro::VirtualWorkQueue focusQueue{queue.virtualClock()};
  lumaro::platform::SimAccessibility ax;
  lumaro::platform::SimInputSession events;
  lumaro::platform::SimChildProcesses processes;
  lumaro::platform::SimGlobalEventMonitor globalEvents{queue};
  lumaro::VirtualWorkQueue scrollTestQueue{queue.virtualClock()};
  EventTapRunLoop runLoop;
  AccessibilityFocusing focusing{{ax, workspace, events, runLoop}};
  ApplicationFocusRequestGate gate;
  std::shared_ptr<ComposerFocusRequests> composer = ComposerFocusRequests::create(
      {ax, workspace, events, focusing, processes, focusQueue, queue, {}, 1, {}});
  std::shared_ptr<ApplicationOpening> opening =
      ApplicationOpening::create({ax, workspace, gate, focusing, *composer, focusQueue, queue,
                                  [](std::uint16_t, std::uint64_t) {}});
  CustomApplicationProfile editor = editorsProfile(1, "Editor", "org.example.Editor");
  CustomApplicationProfile mail = editorsProfile(2, "Mail", "org.example.Mail");

  // What the focused-input capture finds, in which application.
  std::string focusedBundle;
  std::optional<AccessibilityFocusTarget> focusedInput;
  // The scroll area under the screen's rectangle (100, 100)–(500, 500) of this application.
  std::string scrollBundle = "org.example.Editor";
  ScrollRegionTarget scrollArea = editorsScrollArea("transcript");
  std::vector<lumaro::platform::ScreenPoint> capturedAt;
  // What every test scroll answers, and the scrolls asked for.
  ScrollPageResult scrollResult{ScrollPageOutcome::scrolledByPageAction, true};
  std::vector<std::string> scrolls;
  std::vector<std::optional<ScrollRegionTarget>> scrolledWith;
  int activations = 0;

  static CustomApplicationProfile editorsProfile(int number, std::string name,
                                                 std::string identifier) {
    CustomApplicationProfile made;
    made.id = profileUuid(80 + number);
    made.displayName = std::move(name);
    made.bundleIdentifier = std::move(identifier);
    made.applicationPath = "/Applications/" + made.displayName + ".app";
    return made;
  }
  static ScrollRegionTarget editorsScrollArea(std::string identifier) {
    ScrollRegionTarget target;
    target.role = "AXScrollArea";
    target.identifier = std::move(identifier);
    return target;
  }
  static AccessibilityFocusTarget editorsInput(std::string identifier) {
    AccessibilityFocusTarget target;
    target.role = "AXTextArea";
    target.identifier = std::move(identifier);
    return target;
  }
};

}  // namespace kestrune::test
