#include "Kestrune/keyboard_output/ScrollAreaDiscovery.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "tests/Kestrune/keyboard_output/KeyboardOutputFixture.h"
#include "tests/support/AccessibilityTreeFixture.h"

namespace kestrune {
namespace {

constexpr std::int32_t kDiscoveryOwnPid = 100;
constexpr std::int32_t kDiscoveryNotesPid = 200;
constexpr std::int32_t kDiscoveryOtherPid = 300;

struct DiscoveryDesktop {
  lumaro::VirtualClock clock;
  lumaro::platform::SimAccessibility ax;
  lumaro::platform::SimWorkspace workspace;
  lumaro::ScopedLogCapture log;
  ScrollAreaDiscovery discovery{{ax, workspace, clock, kDiscoveryOwnPid}};

  DiscoveryDesktop() {
    workspace.launchApplication({kDiscoveryOwnPid, "com.fernwick.k4t4t", "Kestrune"});
    workspace.launchApplication({kDiscoveryNotesPid, "com.example.notes", "Notes"});
    workspace.launchApplication({kDiscoveryOtherPid, "com.example.other", "Other"});
  }
};

// A window with a chain of groups, each the only child of the one before.
nlohmann::json discoveryGroupChain(int groups, nlohmann::json innermost) {
  nlohmann::json node = std::move(innermost);
  for (int i = 0; i < groups; ++i) {
    node = {{"role", "AXGroup"}, {"children", nlohmann::json::array({node})}};
  }
  return node;
}

TEST(ScrollAreaDiscovery, ScanFindsAreasDownToDepthFortyOuterFirst) {
  DiscoveryDesktop desktop;
  // Depth 40 is read but its children are not: the area there is found, the one inside it not.
  nlohmann::json deepArea = {{"name", "deep"},
                             {"role", "AXScrollArea"},
                             {"frame", {0, 0, 100, 100}},
                             {"children", {{{"role", "AXScrollArea"}, {"frame", {0, 0, 50, 50}}}}}};
  nlohmann::json window = {{"role", "AXWindow"},
                           {"frame", {0, 0, 1000, 800}},
                           {"children",
                            {discoveryGroupChain(39, deepArea),
                             {{"role", "AXGroup"},
                              {"children",
                               {{{"name", "outer"},
                                 {"role", "AXScrollArea"},
                                 {"identifier", "messages"},
                                 {"frame", {0, 0, 500, 800}},
                                 {"children",
                                  {{{"role", "AXWebArea"}, {"frame", {0, 0, 500, 400}}},
                                   {{"role", "AXScrollArea"}, {"identifier", "no frame"}}}}}}}}}}};
  AccessibilityTreeFixture tree(desktop.ax, kDiscoveryNotesPid, window.dump());

  const AccessibilityRect windowFrame{0, 0, 1000, 800};
  const auto found = desktop.discovery.scrollCandidates(tree.root(), windowFrame);
  ASSERT_EQ(found.size(), 3u);
  // The last child is visited first: the group with the nested areas, then the deep chain.
  EXPECT_EQ(found[0].element, tree["outer"]);
  EXPECT_EQ(found[0].descriptor, (ScrollRegionDescriptor{"AXScrollArea",
                                                         "messages",
                                                         "AXWindow AXGroup AXScrollArea:messages",
                                                         {0, 0, 500, 800},
                                                         windowFrame}));
  EXPECT_EQ(found[1].descriptor.context, "AXWindow AXGroup AXScrollArea:messages AXWebArea");
  EXPECT_EQ(found[2].element, tree["deep"]);
  EXPECT_EQ(desktop.ax.readCount(tree["deep"], "AXChildren"), 0);
  // Window, group, three areas (one without a frame), 39 groups and the deep area.
  EXPECT_EQ(desktop.log.lines(),
            std::vector<std::string>{"SCROLL SCAN nodes=45 candidates=3 elapsed_ms=0"});
}

TEST(ScrollAreaDiscovery, ScanStopsAfterFiveThousandElementsAndKeepsTheLastContext) {
  DiscoveryDesktop desktop;
  nlohmann::json children = nlohmann::json::array();
  // Visited last child first: the area comes after 5000 other elements and is never reached.
  children.push_back({{"role", "AXScrollArea"}, {"frame", {0, 0, 100, 100}}});
  for (int i = 0; i < 5100; ++i) {
    children.push_back({{"role", "AXStaticText"}});
  }
  nlohmann::json window = {{"role", "AXWindow"}, {"children", children}};
  AccessibilityTreeFixture tree(desktop.ax, kDiscoveryNotesPid, window.dump());
  EXPECT_TRUE(desktop.discovery.scrollCandidates(tree.root(), {0, 0, 1000, 800}).empty());
  EXPECT_EQ(desktop.log.lines(),
            std::vector<std::string>{"SCROLL SCAN nodes=5000 candidates=0 elapsed_ms=0"});

  // A context longer than 256 characters keeps its end.
  desktop.log.clear();
  nlohmann::json area = {{"role", "AXScrollArea"}, {"identifier", "end"}, {"frame", {0, 0, 9, 9}}};
  AccessibilityTreeFixture deep(
      desktop.ax, kDiscoveryNotesPid,
      nlohmann::json({{"role", "AXWindow"}, {"children", {discoveryGroupChain(30, area)}}}).dump());
  const auto found = desktop.discovery.scrollCandidates(deep.root(), {0, 0, 1000, 800});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].descriptor.context.size(), 256u);
  EXPECT_TRUE(found[0].descriptor.context.ends_with("AXGroup AXGroup AXScrollArea:end"));
}

// A notes window of 1000 × 800 whose left half is the "messages" area with one text inside.
constexpr const char* kDiscoveryNotesWindow = R"({
  "role": "AXWindow", "frame": [0, 0, 1000, 800], "children": [
    {"name": "group", "role": "AXGroup", "frame": [0, 0, 1000, 800], "children": [
      {"name": "area", "role": "AXScrollArea", "identifier": "messages",
       "frame": [0, 0, 500, 800], "children": [
         {"name": "text", "role": "AXStaticText", "identifier": "line",
          "frame": [20, 380, 300, 40]}]}]}]})";

ScrollRegionTarget learnedNotesArea() {
  ScrollRegionTarget target;
  target.role = "AXScrollArea";
  target.identifier = "messages";
  target.context = "AXGroup";
  target.normalizedFrame = NormalizedAccessibilityFrame{0, 0, 0.5, 1};
  return target;
}

TEST(ScrollAreaDiscovery, DirectHitFindsTheLearnedAreaOrSaysWhyNot) {
  struct Case {
    const char* name;
    ScrollRegionTarget target;
    std::int32_t expectedPid;
    std::string line;
  };
  auto with = [](auto change) {
    ScrollRegionTarget target = learnedNotesArea();
    change(target);
    return target;
  };
  const Case cases[] = {
      {"hit", learnedNotesArea(), kDiscoveryNotesPid,
       "SCROLL DIRECT role=AXScrollArea nodes_skipped=true elapsed_ms=0"},
      {"no identifier", with([](auto& t) { t.identifier.clear(); }), kDiscoveryNotesPid,
       "SCROLL DIRECT miss=no_identifier"},
      {"no frame", with([](auto& t) { t.normalizedFrame.reset(); }), kDiscoveryNotesPid,
       "SCROLL DIRECT miss=no_identifier"},
      {"invalid frame", with([](auto& t) { t.normalizedFrame->x = -0.5; }), kDiscoveryNotesPid,
       "SCROLL DIRECT miss=no_identifier"},
      {"rectangle under 8 points", with([](auto& t) { t.normalizedFrame->width = 0.007; }),
       kDiscoveryNotesPid, "SCROLL DIRECT miss=rect"},
      {"another process", learnedNotesArea(), kDiscoveryOtherPid, "SCROLL DIRECT miss=pid"},
      {"no container there", with([](auto& t) { t.normalizedFrame->x = 0.5; }), kDiscoveryNotesPid,
       "SCROLL DIRECT miss=no_container"},
      {"other role", with([](auto& t) { t.role = "AXWebArea"; }), kDiscoveryNotesPid,
       "SCROLL DIRECT miss=role_AXScrollArea"},
      {"other identifier", with([](auto& t) { t.identifier = "Messages"; }), kDiscoveryNotesPid,
       "SCROLL DIRECT miss=identifier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DiscoveryDesktop desktop;
    AccessibilityTreeFixture tree(desktop.ax, kDiscoveryNotesPid, kDiscoveryNotesWindow);
    const AccessibilityRect windowFrame{0, 0, 1000, 800};
    const auto hit =
        desktop.discovery.candidateAtLearnedPoint(c.target, windowFrame, c.expectedPid);
    EXPECT_EQ(desktop.log.lines(), std::vector<std::string>{c.line});
    EXPECT_EQ(hit.has_value(), c.line.starts_with("SCROLL DIRECT role="));
    if (hit) {
      EXPECT_EQ(hit->element, tree["area"]);
      EXPECT_EQ(hit->descriptor,
                (ScrollRegionDescriptor{
                    "AXScrollArea", "messages", "AXGroup", {0, 0, 500, 800}, windowFrame}));
    }
    // The direct hit never walks the window's children.
    EXPECT_EQ(desktop.ax.readCount(tree.root(), "AXChildren"), 0);
  }
}

TEST(ScrollAreaDiscovery, DirectHitRefusesAContainerTooSmallOrOutsideTheWindow) {
  DiscoveryDesktop desktop;
  // The text sticks out of its six-point-wide area.
  AccessibilityTreeFixture tree(desktop.ax, kDiscoveryNotesPid, R"({
    "role": "AXWindow", "frame": [0, 0, 1000, 800], "children": [
      {"role": "AXScrollArea", "identifier": "messages", "frame": [0, 0, 6, 800], "children": [
        {"role": "AXStaticText", "frame": [240, 390, 20, 20]}]}]})");
  ScrollRegionTarget target = learnedNotesArea();
  target.normalizedFrame = NormalizedAccessibilityFrame{0.2, 0.45, 0.1, 0.1};
  EXPECT_FALSE(
      desktop.discovery.candidateAtLearnedPoint(target, {0, 0, 1000, 800}, kDiscoveryNotesPid));
  EXPECT_EQ(desktop.log.lines(), std::vector<std::string>{"SCROLL DIRECT miss=frame"});
}

TEST(ScrollAreaDiscovery, DirectHitWritesAnotherApplicationsRoleAsAToken) {
  DiscoveryDesktop desktop;
  AccessibilityTreeFixture tree(desktop.ax, kDiscoveryNotesPid, kDiscoveryNotesWindow);
  // The application changes the area's role after the walk up has read it.
  desktop.ax.changeAttributeAfterReads(
      tree["area"], "AXRole", lumaro::platform::AccessibilityValue{std::string("AX Scroll\nX=1")},
      1);
  EXPECT_FALSE(desktop.discovery.candidateAtLearnedPoint(learnedNotesArea(), {0, 0, 1000, 800},
                                                         kDiscoveryNotesPid));
  EXPECT_EQ(desktop.log.lines(), std::vector<std::string>{"SCROLL DIRECT miss=role_AX_Scroll_X_1"});
}

TEST(ScrollAreaDiscovery, LearnsOnlyAnotherNamedApplicationsRegion) {
  DiscoveryDesktop desktop;
  AccessibilityTreeFixture notes(desktop.ax, kDiscoveryNotesPid, kDiscoveryNotesWindow);
  AccessibilityTreeFixture own(desktop.ax, kDiscoveryOwnPid, R"({
    "role": "AXWindow", "frame": [2000, 0, 600, 400], "children": [
      {"role": "AXScrollArea", "frame": [2000, 0, 300, 400]}]})");
  // An element without any window.
  desktop.ax.addElement(kDiscoveryOtherPid,
                        {{"AXRole", {std::string("AXStaticText")}},
                         {"AXPosition", {lumaro::platform::AccessibilityPoint{3000, 0}}},
                         {"AXSize", {lumaro::platform::AccessibilitySize{100, 100}}}});

  EXPECT_FALSE(desktop.discovery.captureTarget("com.fernwick.k4t4t", {2100, 100}));
  EXPECT_FALSE(desktop.discovery.captureTarget("com.example.other", {100, 400}));
  EXPECT_FALSE(desktop.discovery.captureTarget("com.example.other", {3050, 50}));
  EXPECT_FALSE(desktop.discovery.captureTarget("com.example.notes", {5000, 5000}));
  desktop.ax.setTrusted(false);
  EXPECT_FALSE(desktop.discovery.captureTarget("com.example.notes", {100, 400}));
  EXPECT_TRUE(desktop.log.lines().empty());
}

TEST(ScrollAreaDiscovery, LearnsAHalfWindowAreaWithItsPageActionAndAWholeWindowArea) {
  DiscoveryDesktop desktop;
  AccessibilityTreeFixture notes(desktop.ax, kDiscoveryNotesPid, kDiscoveryNotesWindow);
  desktop.ax.setActions(notes["area"], {"AXScrollUpByPage", "AXScrollDownByPage"});
  ScrollRegionTarget expected;
  expected.role = "AXScrollArea";
  expected.identifier = "messages";
  expected.windowTitle = "";
  expected.context = "AXScrollArea:messages AXGroup";
  expected.normalizedFrame = NormalizedAccessibilityFrame{0, 0, 0.5, 1};
  expected.source = ScrollRegionTarget::Source::learned;
  expected.strategy = ScrollRegionTarget::Strategy::accessibilityPageAction;
  EXPECT_EQ(desktop.discovery.captureTarget("com.example.notes", {100, 400}), expected);

  // An area of 95 % of the window stands for the window itself.
  AccessibilityTreeFixture wide(desktop.ax, kDiscoveryOtherPid, R"({
    "role": "AXWindow", "frame": [0, 1000, 1000, 800], "children": [
      {"role": "AXScrollArea", "identifier": "feed", "frame": [0, 1040, 1000, 760], "children": [
        {"role": "AXStaticText", "frame": [10, 1400, 100, 20]}]}]})");
  desktop.ax.setActions(wide.root(), {"AXRaise"});
  ScrollRegionTarget window;
  window.role = "AXWindow";
  window.context = "AXScrollArea:feed";
  window.normalizedFrame = NormalizedAccessibilityFrame{0, 0, 1, 1};
  window.strategy = ScrollRegionTarget::Strategy::lineWheel;
  EXPECT_EQ(desktop.discovery.captureTarget("com.example.other", {50, 1410}), window);
}

}  // namespace
}  // namespace kestrune
