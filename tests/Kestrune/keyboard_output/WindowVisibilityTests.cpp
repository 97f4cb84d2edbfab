#include "Kestrune/keyboard_output/WindowVisibility.h"

#include <gtest/gtest.h>

#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/window_list/sim/SimWindowList.h"
#include "Platform/workspace/sim/SimWorkspace.h"

namespace kestrune {
namespace {

using lumaro::platform::AccessibilityElement;
using lumaro::platform::RunningApplication;
using lumaro::platform::RunningApplicationEntry;
using lumaro::platform::SimWindow;
using lumaro::platform::WindowInfo;
using lumaro::platform::WindowInfoDictionary;
using lumaro::platform::WindowInfoValue;

constexpr const char* kVisibilityNotes = "com.apple.Notes";
constexpr const char* kVisibilityMail = "com.apple.mail";

// A desktop whose window list follows the accessibility tree's minimised windows.
struct WindowVisibilityDesktop {
  lumaro::platform::SimAccessibility accessibility;
  lumaro::platform::SimWorkspace workspace;
  lumaro::platform::SimWindowList windowList{&accessibility};
  WindowVisibility visibility{accessibility, workspace, windowList};

  void launch(std::int32_t process, const char* bundle, bool terminated = false,
              std::optional<std::filesystem::path> location = std::nullopt) {
    RunningApplicationEntry entry(RunningApplication{process, bundle, std::nullopt});
    entry.isTerminated = terminated;
    entry.bundleLocation = std::move(location);
    workspace.launchApplication(std::move(entry));
  }
  // A window of the process, listed in its application's "AXWindows" and in the window list.
  AccessibilityElement addWindow(std::int32_t process, bool minimised,
                                 std::string subrole = "AXStandardWindow",
                                 bool listedOnScreen = true) {
    auto window = accessibility.addElement(
        process, {{"AXMinimized", {minimised}}, {"AXSubrole", {std::move(subrole)}}});
    windows[process].push_back({window});
    accessibility.setAttribute(accessibility.applicationElement(process), "AXWindows",
                               {windows[process]});
    windowList.addWindow(
        {.ownerProcessIdentifier = process, .onScreen = listedOnScreen, .element = window});
    return window;
  }
  std::map<std::int32_t, std::vector<lumaro::platform::AccessibilityValue>> windows;
};

WindowInfo visibilityEntry(std::int32_t owner, std::optional<WindowInfoValue> layer,
                           std::optional<WindowInfoValue> bounds) {
  WindowInfo entry{{"kCGWindowOwnerPID", {static_cast<double>(owner)}}};
  if (layer) {
    entry.emplace("kCGWindowLayer", *layer);
  }
  if (bounds) {
    entry.emplace("kCGWindowBounds", *bounds);
  }
  return entry;
}

WindowInfoValue visibilityBounds(double width, double height) {
  return {WindowInfoDictionary{{"X", 0}, {"Y", 0}, {"Width", width}, {"Height", height}}};
}

TEST(WindowVisibility, OrdinaryWindowsNeedOwnerLayerZeroAndPositiveBounds) {
  struct Case {
    const char* name;
    WindowInfo entry;
    int count;
  };
  const Case cases[] = {
      {"ordinary", visibilityEntry(7, WindowInfoValue{0.0}, visibilityBounds(10, 10)), 1},
      {"zero width", visibilityEntry(7, WindowInfoValue{0.0}, visibilityBounds(0, 10)), 0},
      {"zero height", visibilityEntry(7, WindowInfoValue{0.0}, visibilityBounds(10, 0)), 0},
      {"another layer", visibilityEntry(7, WindowInfoValue{25.0}, visibilityBounds(10, 10)), 0},
      {"no layer", visibilityEntry(7, std::nullopt, visibilityBounds(10, 10)), 0},
      {"layer as text",
       visibilityEntry(7, WindowInfoValue{std::string("0")}, visibilityBounds(10, 10)), 0},
      {"another owner", visibilityEntry(8, WindowInfoValue{0.0}, visibilityBounds(10, 10)), 0},
      {"no bounds", visibilityEntry(7, WindowInfoValue{0.0}, std::nullopt), 0},
      {"bounds without height",
       visibilityEntry(7, WindowInfoValue{0.0},
                       WindowInfoValue{WindowInfoDictionary{{"X", 0}, {"Y", 0}, {"Width", 5}}}),
       0},
      {"bounds as a number", visibilityEntry(7, WindowInfoValue{0.0}, WindowInfoValue{5.0}), 0},
      {"owner as text",
       {{"kCGWindowOwnerPID", {std::string("7")}},
        {"kCGWindowLayer", {0.0}},
        {"kCGWindowBounds", visibilityBounds(10, 10)}},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ordinaryWindowCount({c.entry}, 7), c.count);
  }
}

TEST(WindowVisibility, SnapshotPrefersTheActiveProcessAndSaysTerminatedWithoutOne) {
  WindowVisibilityDesktop desktop;
  EXPECT_EQ(desktop.visibility.applicationVisibilitySnapshot(kVisibilityNotes),
            (ApplicationVisibilitySnapshot{kVisibilityNotes, false, false, true, "unknown", 0, 0}));

  desktop.launch(10, kVisibilityNotes, true);
  RunningApplicationEntry hidden(RunningApplication{11, kVisibilityNotes, std::nullopt});
  hidden.isHidden = true;
  hidden.activationPolicy = lumaro::platform::ApplicationActivationPolicy::accessory;
  desktop.workspace.launchApplication(hidden);
  desktop.launch(12, kVisibilityNotes);
  desktop.addWindow(12, false);
  desktop.addWindow(12, true);
  desktop.windowList.addWindow({.ownerProcessIdentifier = 12, .desktopElement = true});

  EXPECT_EQ(
      desktop.visibility.applicationVisibilitySnapshot(kVisibilityNotes),
      (ApplicationVisibilitySnapshot{kVisibilityNotes, false, true, false, "accessory", 0, 0}));
  desktop.workspace.activateApplication(12);
  EXPECT_EQ(desktop.visibility.applicationVisibilitySnapshot(kVisibilityNotes),
            (ApplicationVisibilitySnapshot{kVisibilityNotes, true, false, false, "regular", 2, 1}));
  desktop.windowList.setUnreadable(true);
  const auto unreadable = desktop.visibility.applicationVisibilitySnapshot(kVisibilityNotes);
  EXPECT_EQ(unreadable.ordinaryWindowCount, std::nullopt);
  EXPECT_EQ(unreadable.onscreenWindowCount, std::nullopt);
}

TEST(WindowVisibility, RestoreSkipsBeforeItChangesAnything) {
  {
    SCOPED_TRACE("no frontmost or the origin itself, even untrusted");
    WindowVisibilityDesktop desktop;
    desktop.accessibility.setTrusted(false);
    EXPECT_EQ(desktop.visibility.restoreMinimizedWindowIfNeeded(std::nullopt, kVisibilityMail),
              MinimizedWindowRestoreResult::skippedNotFrontmost);
    EXPECT_EQ(desktop.visibility.restoreMinimizedWindowIfNeeded(kVisibilityMail, kVisibilityMail),
              MinimizedWindowRestoreResult::skippedNotFrontmost);
    EXPECT_EQ(desktop.visibility.restoreMinimizedWindowIfNeeded(kVisibilityNotes, kVisibilityMail),
              MinimizedWindowRestoreResult::notTrusted);
  }
  {
    SCOPED_TRACE("a window already on screen");
    WindowVisibilityDesktop desktop;
    desktop.launch(12, kVisibilityNotes);
    const auto shown = desktop.addWindow(12, false);
    const auto minimised = desktop.addWindow(12, true);
    EXPECT_EQ(desktop.visibility.restoreMinimizedWindowIfNeeded(kVisibilityNotes, kVisibilityMail),
              MinimizedWindowRestoreResult::skippedVisibleWindow);
    EXPECT_EQ(desktop.accessibility.writeCount(minimised, "AXMinimized"), 0);
    EXPECT_EQ(desktop.accessibility.writeCount(shown, "AXMinimized"), 0);
  }
  {
    SCOPED_TRACE("no running application, or none minimised");
    WindowVisibilityDesktop desktop;
    EXPECT_EQ(desktop.visibility.restoreMinimizedWindowIfNeeded(kVisibilityNotes, std::nullopt),
              MinimizedWindowRestoreResult::noMinimizedWindow);
    desktop.launch(12, kVisibilityNotes);
    desktop.windowList.addWindow({.ownerProcessIdentifier = 12, .onScreen = false});
    EXPECT_EQ(desktop.visibility.restoreMinimizedWindowIfNeeded(kVisibilityNotes, std::nullopt),
              MinimizedWindowRestoreResult::noMinimizedWindow);
  }
}

TEST(WindowVisibility, RestoreUnminimisesOnlyTheFirstMinimisedWindowOfTheFirstLiveProcess) {
  WindowVisibilityDesktop desktop;
  desktop.launch(11, kVisibilityNotes, true);
  desktop.launch(12, kVisibilityNotes);
  desktop.launch(13, kVisibilityNotes);
  const auto unreadable = desktop.addWindow(12, true, "AXStandardWindow", false);
  desktop.accessibility.failAttribute(unreadable, "AXMinimized");
  const auto first = desktop.addWindow(12, true);
  const auto second = desktop.addWindow(12, true);
  const auto otherProcess = desktop.addWindow(13, true);

  EXPECT_EQ(desktop.visibility.restoreMinimizedWindowIfNeeded(kVisibilityNotes, kVisibilityMail),
            MinimizedWindowRestoreResult::restored);
  EXPECT_EQ(desktop.accessibility.writes(first, "AXMinimized"),
            (std::vector<lumaro::platform::AccessibilityValue>{{false}}));
  EXPECT_EQ(desktop.accessibility.actionCount(first, "AXRaise"), 1);
  EXPECT_EQ(desktop.accessibility.writeCount(second, "AXMinimized"), 0);
  EXPECT_EQ(desktop.accessibility.writeCount(otherProcess, "AXMinimized"), 0);
  EXPECT_EQ(desktop.workspace.activationRequests(),
            (std::vector<lumaro::platform::SimWorkspace::ActivationRequest>{{12, false}}));
  EXPECT_EQ(desktop.workspace.frontmostApplication()->processIdentifier, 12);
  // The restored window now shows: a second pass finds it on screen.
  EXPECT_EQ(desktop.visibility.restoreMinimizedWindowIfNeeded(kVisibilityNotes, kVisibilityMail),
            MinimizedWindowRestoreResult::skippedVisibleWindow);
}

TEST(WindowVisibility, RestoreFailsWhenTheWindowStillReadsMinimised) {
  WindowVisibilityDesktop desktop;
  desktop.launch(12, kVisibilityNotes);
  const auto window = desktop.addWindow(12, true);
  desktop.accessibility.failWrite(window, "AXMinimized");
  EXPECT_EQ(desktop.visibility.restoreMinimizedWindowIfNeeded(kVisibilityNotes, std::nullopt),
            MinimizedWindowRestoreResult::restoreFailed);
}

TEST(WindowVisibility, CountsStandardWindowsOnlyWithTrust) {
  WindowVisibilityDesktop desktop;
  desktop.addWindow(12, false);
  desktop.addWindow(12, true);
  desktop.addWindow(12, false, "AXDialog");
  const auto unreadable = desktop.addWindow(12, false);
  desktop.accessibility.failAttribute(unreadable, "AXSubrole");
  EXPECT_EQ(desktop.visibility.standardWindowCount(12), 2);
  EXPECT_EQ(desktop.visibility.standardWindowCount(99), 0);
  desktop.accessibility.setTrusted(false);
  EXPECT_EQ(desktop.visibility.standardWindowCount(12), std::nullopt);
}

TEST(WindowVisibility, RestoreSingleWindowBringsTheFirstWindowForward) {
  WindowVisibilityDesktop desktop;
  EXPECT_FALSE(desktop.visibility.restoreSingleWindow(12));  // no such application
  desktop.launch(12, kVisibilityNotes);
  EXPECT_FALSE(desktop.visibility.restoreSingleWindow(12));  // no windows
  desktop.launch(14, kVisibilityMail, true);
  desktop.addWindow(14, true);
  EXPECT_FALSE(desktop.visibility.restoreSingleWindow(14));  // terminated

  const auto first = desktop.addWindow(12, true);
  const auto second = desktop.addWindow(12, true);
  EXPECT_TRUE(desktop.visibility.restoreSingleWindow(12));
  EXPECT_EQ(desktop.accessibility.writes(first, "AXMinimized"),
            (std::vector<lumaro::platform::AccessibilityValue>{{false}}));
  EXPECT_EQ(desktop.accessibility.actionCount(first, "AXRaise"), 1);
  EXPECT_EQ(desktop.accessibility.writeCount(second, "AXMinimized"), 0);
  EXPECT_EQ(
      desktop.accessibility.writes(desktop.accessibility.applicationElement(12), "AXFrontmost"),
      (std::vector<lumaro::platform::AccessibilityValue>{{true}}));
  EXPECT_EQ(desktop.workspace.activationRequests().back(),
            (lumaro::platform::SimWorkspace::ActivationRequest{12, true}));
  EXPECT_EQ(desktop.workspace.frontmostApplication()->processIdentifier, 12);
  EXPECT_TRUE(desktop.workspace.openRequests().empty());

  desktop.accessibility.setTrusted(false);
  EXPECT_FALSE(desktop.visibility.restoreSingleWindow(12));
}

TEST(WindowVisibility, ActivationFallsBackToOpeningAtTheBundleLocation) {
  WindowVisibilityDesktop desktop;
  desktop.launch(12, kVisibilityNotes, false, "/Applications/Notes.app");
  desktop.launch(13, kVisibilityMail, false, "/Applications/Mail.app");
  desktop.workspace.activateApplication(12);

  EXPECT_TRUE(desktop.visibility.activateApplication(12));  // already in front: nothing changes
  EXPECT_TRUE(desktop.workspace.activationRequests().empty());
  EXPECT_FALSE(desktop.visibility.activateApplication(99));

  desktop.workspace.keepBehindOnActivation(13);
  EXPECT_TRUE(desktop.visibility.activateApplication(13));
  EXPECT_EQ(desktop.workspace.activationRequests(),
            (std::vector<lumaro::platform::SimWorkspace::ActivationRequest>{{13, true}}));
  const auto opens = desktop.workspace.openRequests();
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].location, std::filesystem::path("/Applications/Mail.app"));
  EXPECT_TRUE(opens[0].activates);
  EXPECT_FALSE(opens[0].createsNewApplicationInstance);
  EXPECT_EQ(desktop.workspace.deliverCallbacks(), 1u);  // its completion does nothing
}

TEST(WindowVisibility, RestoreResultRawValuesAreTheCaseNames) {
  for (auto result :
       {MinimizedWindowRestoreResult::restored, MinimizedWindowRestoreResult::skippedNotFrontmost,
        MinimizedWindowRestoreResult::skippedVisibleWindow,
        MinimizedWindowRestoreResult::noMinimizedWindow,
        MinimizedWindowRestoreResult::restoreFailed, MinimizedWindowRestoreResult::notTrusted}) {
    EXPECT_EQ(lumaro::fromRaw<MinimizedWindowRestoreResult>(lumaro::toRaw(result)), result);
  }
  EXPECT_EQ(lumaro::toRaw(MinimizedWindowRestoreResult::skippedVisibleWindow),
            "skippedVisibleWindow");
  EXPECT_EQ(lumaro::fromRaw<MinimizedWindowRestoreResult>("Restored"), std::nullopt);
}

}  // namespace
}  // namespace kestrune
