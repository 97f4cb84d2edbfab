#include "Kestrune/keyboard_output/AppSwitcherHudReaders.h"

#include <gtest/gtest.h>

#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/window_list/sim/SimWindowList.h"
#include "Platform/workspace/sim/SimWorkspace.h"

namespace kestrune {
namespace {

using lumaro::platform::AccessibilityValue;
using lumaro::platform::RunningApplication;
using lumaro::platform::RunningApplicationEntry;

constexpr std::int32_t kHudDockProcess = 90;

// A desktop with a Dock process whose accessibility tree can show the switcher list.
struct SwitcherHudDesktop {
  lumaro::platform::SimAccessibility accessibility;
  lumaro::platform::SimWorkspace workspace;
  lumaro::platform::SimWindowList windowList{&accessibility};
  AppSwitcherHudReaders readers{accessibility, workspace, windowList};

  void launchDock() {
    workspace.launchApplication(RunningApplication{kHudDockProcess, "com.apple.dock", "Dock"});
    dockChildren({});
  }
  void dockChildren(std::vector<AccessibilityValue> children) {
    accessibility.setAttribute(accessibility.applicationElement(kHudDockProcess), "AXChildren",
                               {std::move(children)});
  }
  // The Dock shows the switcher list with the selected children's titles (none: nothing
  // selected), after another child of the Dock.
  void showSwitcher(std::vector<std::string> selectedTitles) {
    std::vector<AccessibilityValue> selected;
    for (auto& title : selectedTitles) {
      selected.push_back({accessibility.addElement(kHudDockProcess, {{"AXTitle", {title}}})});
    }
    auto dockList =
        accessibility.addElement(kHudDockProcess, {{"AXSubrole", {std::string("AXList")}}});
    auto switcher = accessibility.addElement(kHudDockProcess,
                                             {{"AXSubrole", {std::string("AXProcessSwitcherList")}},
                                              {"AXSelectedChildren", {std::move(selected)}}});
    dockChildren({{dockList}, {switcher}});
  }
  void launch(std::int32_t process, std::string bundle, std::string name, bool terminated = false,
              lumaro::platform::ApplicationActivationPolicy policy =
                  lumaro::platform::ApplicationActivationPolicy::regular) {
    RunningApplicationEntry entry(RunningApplication{process, std::move(bundle), std::move(name)});
    entry.isTerminated = terminated;
    entry.activationPolicy = policy;
    workspace.launchApplication(std::move(entry));
  }
};

TEST(AppSwitcherHudReaders, UnreadableWithoutTrustDockOrDockTree) {
  SwitcherHudDesktop desktop;
  EXPECT_EQ(desktop.readers.appSwitcherHudSelection().state,
            AppSwitcherHudState(AppSwitcherHudUnreadable{}));  // no Dock
  EXPECT_EQ(desktop.readers.dockWindowCount(), 0);

  desktop.launchDock();
  desktop.showSwitcher({"Notes"});
  desktop.accessibility.setTrusted(false);
  EXPECT_EQ(desktop.readers.appSwitcherHudSelection().state,
            AppSwitcherHudState(AppSwitcherHudUnreadable{}));
  EXPECT_EQ(desktop.readers.appSwitcherHighlightedTitle(), std::nullopt);

  desktop.accessibility.setTrusted(true);
  desktop.dockChildren({{std::string("not an element")}});
  EXPECT_EQ(desktop.readers.appSwitcherHudSelection().state,
            AppSwitcherHudState(AppSwitcherHudUnreadable{}));
  desktop.accessibility.failAttribute(desktop.accessibility.applicationElement(kHudDockProcess),
                                      "AXChildren");
  EXPECT_EQ(desktop.readers.appSwitcherHudSelection().state,
            AppSwitcherHudState(AppSwitcherHudUnreadable{}));
}

TEST(AppSwitcherHudReaders, AbsentWithoutTheListVisibleWithoutASelection) {
  SwitcherHudDesktop desktop;
  desktop.launchDock();
  EXPECT_EQ(desktop.readers.appSwitcherHudSelection().state,
            AppSwitcherHudState(AppSwitcherHudAbsent{}));

  struct Case {
    const char* name;
    std::vector<std::string> selected;
    std::optional<std::string> title;
  };
  desktop.launch(5, "com.example.other", "Other");
  const Case cases[] = {
      {"nothing selected", {}, std::nullopt},
      {"an empty title", {""}, std::nullopt},
      {"a title no regular application has", {"Nobody"}, "Nobody"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    desktop.showSwitcher(c.selected);
    const auto reading = desktop.readers.appSwitcherHudSelection();
    EXPECT_EQ(reading.state, AppSwitcherHudState(AppSwitcherHudVisible{}));
    EXPECT_EQ(reading.application, std::nullopt);
    EXPECT_EQ(desktop.readers.appSwitcherSelectedApplication(), std::nullopt);
    EXPECT_EQ(desktop.readers.appSwitcherHighlightedTitle(), c.title);
  }
}

TEST(AppSwitcherHudReaders, ChoosesTheInactiveOfTwoMatchingRegularApplications) {
  SwitcherHudDesktop desktop;
  desktop.launchDock();
  desktop.launch(10, "com.example.gone", "Notes", true);
  desktop.launch(11, "com.example.helper", "Notes", false,
                 lumaro::platform::ApplicationActivationPolicy::accessory);
  desktop.launch(12, "com.apple.Notes", "Notes");
  desktop.launch(13, "com.apple.Notes.second", "Notes");
  desktop.workspace.activateApplication(12);
  desktop.showSwitcher({"Notes", "Other"});

  const auto reading = desktop.readers.appSwitcherHudSelection();
  EXPECT_EQ(reading.state,
            AppSwitcherHudState(AppSwitcherHudVisible{std::string("com.apple.Notes.second")}));
  ASSERT_TRUE(reading.application);
  EXPECT_EQ(reading.application->processIdentifier, 13);
  EXPECT_EQ(desktop.readers.appSwitcherSelectedApplication(),
            (AppSwitcherSelection{13, "com.apple.Notes.second"}));
  EXPECT_EQ(desktop.readers.appSwitcherHighlightedTitle(), "Notes");

  desktop.workspace.quitApplication(13);  // only the active one is left: it is chosen
  EXPECT_EQ(desktop.readers.appSwitcherSelectedApplication(),
            (AppSwitcherSelection{12, "com.apple.Notes"}));
}

TEST(AppSwitcherHudReaders, AnApplicationWithoutBundleIdentifierIsVisibleWithoutOne) {
  SwitcherHudDesktop desktop;
  desktop.launchDock();
  desktop.workspace.launchApplication(RunningApplication{20, std::nullopt, "Script"});
  desktop.showSwitcher({"Script"});
  const auto reading = desktop.readers.appSwitcherHudSelection();
  EXPECT_EQ(reading.state, AppSwitcherHudState(AppSwitcherHudVisible{}));
  EXPECT_EQ(desktop.readers.appSwitcherSelectedApplication(),
            (AppSwitcherSelection{20, std::nullopt}));
}

TEST(AppSwitcherHudReaders, CountsTheDockWindowsOfTheWholeList) {
  SwitcherHudDesktop desktop;
  desktop.launchDock();
  desktop.windowList.addWindow({.ownerProcessIdentifier = kHudDockProcess, .layer = 20});
  desktop.windowList.addWindow(
      {.ownerProcessIdentifier = kHudDockProcess, .onScreen = false, .desktopElement = true});
  desktop.windowList.addWindow({.ownerProcessIdentifier = 5});
  desktop.windowList.addEntry({{"kCGWindowOwnerPID", {std::string("90")}}});
  EXPECT_EQ(desktop.readers.dockWindowCount(), 2);
  desktop.windowList.setUnreadable(true);
  EXPECT_EQ(desktop.readers.dockWindowCount(), 0);
}

}  // namespace
}  // namespace kestrune
