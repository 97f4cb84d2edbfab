#include "Kestrune/keyboard_output/AppSwitcherSession.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "tests/support/keyboard_output/VirtualThreadPause.h"

namespace kestrune {
namespace {

struct SwitcherEdge {
  std::uint16_t key = 0;
  bool down = false;
  std::uint64_t flags = 0;
  std::int64_t atMs = 0;
  friend bool operator==(const SwitcherEdge&, const SwitcherEdge&) = default;
};

std::ostream& operator<<(std::ostream& out, const SwitcherEdge& edge) {
  return out << "(" << edge.key << (edge.down ? " down " : " up ") << std::hex << "0x" << edge.flags
             << std::dec << " @" << edge.atMs << ")";
}

// Keeps each edge's line as the session writes it.
class RecordedEdgeLog final : public AppSwitcherSession::EdgeLog {
 public:
  explicit RecordedEdgeLog(std::vector<std::string>& lines) : lines_(lines) {}
  void write(std::string_view line) override { lines_.emplace_back(line); }

 private:
  std::vector<std::string>& lines_;
};

// A session on a virtual main queue whose taps advance the virtual clock, recording each edge
// at its virtual time in milliseconds from the start; edges listed in `failing` are refused.
struct SwitcherSessionRig {
  lumaro::VirtualMainQueue queue;
  lumaro::MonotonicTime start = queue.virtualClock().uptime();
  std::vector<SwitcherEdge> edges;
  std::vector<std::string> lines;
  std::set<std::tuple<std::uint16_t, bool>> failing;
  test::VirtualThreadPause pause{&queue.virtualClock()};
  std::unique_ptr<AppSwitcherSession> session = std::make_unique<AppSwitcherSession>(
      [this](std::uint16_t key, bool down, std::uint64_t flags) {
        edges.push_back({key, down, flags, nowMs()});
        return !failing.contains({key, down});
      },
      queue, pause, std::make_unique<RecordedEdgeLog>(lines));

  std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(queue.virtualClock().uptime() -
                                                                 start)
        .count();
  }
  // Opens the switcher and forgets its edges; the clock then reads 0 again.
  void open() {
    ASSERT_TRUE(session->advance());
    edges.clear();
    lines.clear();
    start = queue.virtualClock().uptime();
  }
};

constexpr std::uint16_t kSwitcherTab = AppSwitcherSession::kTab;
constexpr std::uint16_t kSwitcherCommand = AppSwitcherSession::kCommand;
constexpr std::uint16_t kSwitcherOption = AppSwitcherSession::kOption;
constexpr std::uint16_t kSwitcherEscape = AppSwitcherSession::kEscape;
constexpr std::uint64_t kSwitcherCommandFlag = 0x100000;

TEST(AppSwitcherSession, IdleSessionPostsNothingAndAnswersPerStep) {
  SwitcherSessionRig rig;
  auto& session = *rig.session;
  EXPECT_FALSE(session.moveSelection(true));
  EXPECT_FALSE(session.moveWindowSelection(true));
  EXPECT_FALSE(session.cycleSelection(false));
  EXPECT_TRUE(session.confirm());
  EXPECT_TRUE(session.dismiss(false));
  EXPECT_TRUE(rig.edges.empty());
  EXPECT_EQ(rig.queue.pendingCount(), 0u);
}

TEST(AppSwitcherSession, AdvanceOpensWithCommandHeldThenStepsWithTab) {
  SwitcherSessionRig rig;
  EXPECT_TRUE(rig.session->advance());
  EXPECT_TRUE(rig.session->isActive());
  EXPECT_EQ(rig.edges,
            (std::vector<SwitcherEdge>{{kSwitcherCommand, true, kSwitcherCommandFlag, 0},
                                       {kSwitcherTab, true, kSwitcherCommandFlag, 80},
                                       {kSwitcherTab, false, kSwitcherCommandFlag, 105}}));
  rig.edges.clear();
  EXPECT_TRUE(rig.session->advance());
  EXPECT_EQ(rig.edges,
            (std::vector<SwitcherEdge>{{kSwitcherTab, true, kSwitcherCommandFlag, 105},
                                       {kSwitcherTab, false, kSwitcherCommandFlag, 130}}));
}

TEST(AppSwitcherSession, FailedOpeningEdgesLeaveNothingHeld) {
  {
    SCOPED_TRACE("Command down refused: no further edge");
    SwitcherSessionRig rig;
    rig.failing = {{kSwitcherCommand, true}};
    EXPECT_FALSE(rig.session->advance());
    EXPECT_FALSE(rig.session->isActive());
    EXPECT_EQ(rig.edges,
              (std::vector<SwitcherEdge>{{kSwitcherCommand, true, kSwitcherCommandFlag, 0}}));
  }
  {
    SCOPED_TRACE("Tab refused: Command released");
    SwitcherSessionRig rig;
    rig.failing = {{kSwitcherTab, false}};
    EXPECT_FALSE(rig.session->advance());
    EXPECT_FALSE(rig.session->isActive());
    ASSERT_EQ(rig.edges.size(), 4u);
    EXPECT_EQ(rig.edges.back(), (SwitcherEdge{kSwitcherCommand, false, 0, 105}));
  }
}

TEST(AppSwitcherSession, SelectionMovesWithArrowsOrTabCycling) {
  struct Case {
    std::optional<bool> arrowNavigation;
    bool left;
    std::uint16_t key;
    std::uint64_t flags;
    const char* role;
  };
  const Case cases[] = {
      {std::nullopt, true, 123, 0x100000, "selection"},
      {std::nullopt, false, 124, 0x100000, "selection"},
      {true, true, 123, 0x100000, "selection"},
      {false, true, kSwitcherTab, 0x120000, "cycle"},
      {false, false, kSwitcherTab, 0x100000, "cycle"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "left=" << c.left << " arrows="
                                    << (c.arrowNavigation ? int(*c.arrowNavigation) : -1));
    SwitcherSessionRig rig;
    rig.session->setArrowNavigationSupported(c.arrowNavigation);
    rig.open();
    EXPECT_TRUE(rig.session->moveSelection(c.left));
    EXPECT_EQ(rig.edges,
              (std::vector<SwitcherEdge>{{c.key, true, c.flags, 0}, {c.key, false, c.flags, 25}}));
    ASSERT_EQ(rig.lines.size(), 2u);
    EXPECT_EQ(rig.lines[0], std::string("role=") + c.role + " key_code=" + std::to_string(c.key) +
                                " edge=down command=true success=true");
  }
}

TEST(AppSwitcherSession, CycleSelectionTabsBothWays) {
  SwitcherSessionRig rig;
  rig.open();
  EXPECT_TRUE(rig.session->cycleSelection(true));
  EXPECT_TRUE(rig.session->cycleSelection(false));
  EXPECT_EQ(rig.edges, (std::vector<SwitcherEdge>{{kSwitcherTab, true, 0x120000, 0},
                                                  {kSwitcherTab, false, 0x120000, 25},
                                                  {kSwitcherTab, true, 0x100000, 25},
                                                  {kSwitcherTab, false, 0x100000, 50}}));
}

TEST(AppSwitcherSession, EnteringThePickerPostsCommandDownAndReleasesCommand80MsLater) {
  SwitcherSessionRig rig;
  rig.open();
  EXPECT_TRUE(rig.session->moveWindowSelection(true));
  EXPECT_EQ(rig.edges, (std::vector<SwitcherEdge>{{125, true, kSwitcherCommandFlag, 0},
                                                  {125, false, kSwitcherCommandFlag, 25}}));
  EXPECT_TRUE(rig.session->isWindowPickerActive());
  EXPECT_TRUE(rig.session->hasPendingRelease());
  rig.queue.advance(std::chrono::milliseconds(105));
  EXPECT_EQ(rig.edges.back(), (SwitcherEdge{kSwitcherCommand, false, 0, 105}));
  EXPECT_EQ(rig.lines.back(), "role=command key_code=55 edge=up command=false success=true");
  EXPECT_FALSE(rig.session->hasPendingRelease());
  EXPECT_FALSE(rig.session->commandReleasePending());

  rig.edges.clear();
  EXPECT_TRUE(rig.session->moveWindowSelection(false));
  EXPECT_EQ(rig.edges, (std::vector<SwitcherEdge>{{125, true, 0, 130}, {125, false, 0, 130}}));
  EXPECT_TRUE(rig.session->pickerHasHighlight());
}

TEST(AppSwitcherSession, EarlyArrowInThePickerReleasesCommandFirstAndTheTimerPostsNothing) {
  SwitcherSessionRig rig;
  rig.open();
  ASSERT_TRUE(rig.session->moveWindowSelection(false));
  rig.edges.clear();
  EXPECT_TRUE(rig.session->moveSelection(true));
  EXPECT_EQ(rig.edges,
            (std::vector<SwitcherEdge>{
                {kSwitcherCommand, false, 0, 25}, {123, true, 0, 25}, {123, false, 0, 50}}));
  EXPECT_TRUE(rig.session->pickerHasHighlight());
  rig.queue.advance(std::chrono::milliseconds(200));
  EXPECT_EQ(rig.edges.size(), 3u);
}

TEST(AppSwitcherSession, ConfirmFromTheSwitcherHoldsOptionWhileCommandIsReleased) {
  SwitcherSessionRig rig;
  rig.open();
  EXPECT_TRUE(rig.session->confirm());
  EXPECT_FALSE(rig.session->isActive());
  EXPECT_TRUE(rig.session->hasPendingRelease());
  rig.queue.advance(std::chrono::milliseconds(300));
  EXPECT_EQ(rig.edges, (std::vector<SwitcherEdge>{{kSwitcherOption, true, 0x180000, 0},
                                                  {kSwitcherCommand, false, 0x80000, 60},
                                                  {kSwitcherOption, false, 0, 160}}));
  EXPECT_FALSE(rig.session->hasPendingRelease());
  EXPECT_EQ(rig.lines, (std::vector<std::string>{
                           "role=option key_code=58 edge=down command=true success=true",
                           "role=command key_code=55 edge=up command=false success=true",
                           "role=option key_code=58 edge=up command=false success=true"}));
}

TEST(AppSwitcherSession, RefusedOptionDownReleasesCommandAtOnce) {
  SwitcherSessionRig rig;
  rig.open();
  rig.failing = {{kSwitcherOption, true}};
  EXPECT_TRUE(rig.session->confirm());  // the result of the Command release
  EXPECT_EQ(rig.edges, (std::vector<SwitcherEdge>{{kSwitcherOption, true, 0x180000, 0},
                                                  {kSwitcherCommand, false, 0, 0}}));
  EXPECT_FALSE(rig.session->isActive());
  EXPECT_FALSE(rig.session->hasPendingRelease());
  EXPECT_EQ(rig.queue.pendingCount(), 0u);
}

TEST(AppSwitcherSession, ConfirmInThePickerTapsReturn) {
  SwitcherSessionRig rig;
  rig.open();
  ASSERT_TRUE(rig.session->moveWindowSelection(true));
  rig.queue.advance(std::chrono::milliseconds(100));
  rig.edges.clear();
  EXPECT_TRUE(rig.session->confirm());
  EXPECT_EQ(rig.edges, (std::vector<SwitcherEdge>{{36, true, 0, 125}, {36, false, 0, 150}}));
  EXPECT_FALSE(rig.session->isActive());
  EXPECT_FALSE(rig.session->isWindowPickerActive());
}

TEST(AppSwitcherSession, DismissPostsEscapeAsTheStateAsks) {
  {
    SCOPED_TRACE("already dismissed in the switcher: only Command up");
    SwitcherSessionRig rig;
    rig.open();
    EXPECT_TRUE(rig.session->dismiss(true));
    EXPECT_EQ(rig.edges, (std::vector<SwitcherEdge>{{kSwitcherCommand, false, 0, 0}}));
    EXPECT_FALSE(rig.session->isActive());
  }
  {
    SCOPED_TRACE("in the switcher: Command-Escape, then Command up; a refused edge fails it");
    SwitcherSessionRig rig;
    rig.open();
    rig.failing = {{kSwitcherEscape, true}};
    EXPECT_FALSE(rig.session->dismiss(false));
    EXPECT_EQ(rig.edges,
              (std::vector<SwitcherEdge>{{kSwitcherEscape, true, kSwitcherCommandFlag, 0},
                                         {kSwitcherEscape, false, kSwitcherCommandFlag, 0},
                                         {kSwitcherCommand, false, 0, 0}}));
  }
  {
    SCOPED_TRACE("in the picker: the pending Command release, then a bare Escape");
    SwitcherSessionRig rig;
    rig.open();
    ASSERT_TRUE(rig.session->moveWindowSelection(true));
    rig.edges.clear();
    EXPECT_TRUE(rig.session->dismiss(false));
    EXPECT_EQ(rig.edges, (std::vector<SwitcherEdge>{{kSwitcherCommand, false, 0, 25},
                                                    {kSwitcherEscape, true, 0, 25},
                                                    {kSwitcherEscape, false, 0, 25}}));
    EXPECT_FALSE(rig.session->isActive());
    EXPECT_FALSE(rig.session->isWindowPickerActive());
  }
}

TEST(AppSwitcherSession, RefusedFirstEdgesAreNotFollowed) {
  {
    SCOPED_TRACE("forceEscape");
    SwitcherSessionRig rig;
    rig.open();
    rig.failing = {{kSwitcherEscape, true}};
    EXPECT_FALSE(rig.session->forceEscape());
    EXPECT_EQ(rig.edges, (std::vector<SwitcherEdge>{{kSwitcherEscape, true, 0, 0}}));
    EXPECT_FALSE(rig.session->isActive());
  }
  {
    SCOPED_TRACE("window selection in the picker");
    SwitcherSessionRig rig;
    rig.open();
    ASSERT_TRUE(rig.session->moveWindowSelection(true));
    rig.queue.advance(std::chrono::milliseconds(100));
    rig.edges.clear();
    rig.failing = {{126, true}};
    EXPECT_FALSE(rig.session->moveWindowSelection(true));
    EXPECT_EQ(rig.edges, (std::vector<SwitcherEdge>{{126, true, 0, 125}}));
    EXPECT_FALSE(rig.session->pickerHasHighlight());
  }
}

TEST(AppSwitcherSession, ReleaseHeldModifiersPostsCommandThenOptionUp) {
  SwitcherSessionRig rig;
  rig.open();
  ASSERT_TRUE(rig.session->moveWindowSelection(true));
  rig.edges.clear();
  EXPECT_TRUE(rig.session->releaseHeldModifiers());
  EXPECT_EQ(rig.edges, (std::vector<SwitcherEdge>{{kSwitcherCommand, false, 0, 25},
                                                  {kSwitcherOption, false, 0, 25}}));
  EXPECT_FALSE(rig.session->hasPendingRelease());
  EXPECT_FALSE(rig.session->isWindowPickerActive());
  EXPECT_FALSE(rig.session->commandReleasePending());
  EXPECT_TRUE(rig.session->isActive());
  rig.queue.advance(std::chrono::milliseconds(200));
  EXPECT_EQ(rig.edges.size(), 2u);  // the Command release finds nothing pending
}

// Releasing the modifiers after a confirm drops the Option steps still due: neither the Command
// release of the hold nor the Option release follows.
TEST(AppSwitcherSession, ReleaseHeldModifiersDropsTheOptionStepsStillDue) {
  struct Case {
    const char* when;
    std::int64_t releaseAtMs;
    std::vector<SwitcherEdge> edges;
  };
  const Case cases[] = {
      {"before the hold step",
       30,
       {{kSwitcherOption, true, 0x180000, 0},
        {kSwitcherCommand, false, 0, 30},
        {kSwitcherOption, false, 0, 30}}},
      {"between the hold and the release step",
       90,
       {{kSwitcherOption, true, 0x180000, 0},
        {kSwitcherCommand, false, 0x80000, 60},
        {kSwitcherCommand, false, 0, 90},
        {kSwitcherOption, false, 0, 90}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    SwitcherSessionRig rig;
    rig.open();
    ASSERT_TRUE(rig.session->confirm());
    rig.queue.advance(std::chrono::milliseconds(c.releaseAtMs));
    EXPECT_TRUE(rig.session->releaseHeldModifiers());
    rig.queue.advance(std::chrono::milliseconds(300));
    EXPECT_EQ(rig.edges, c.edges);
    EXPECT_FALSE(rig.session->hasPendingRelease());
    EXPECT_EQ(rig.queue.pendingCount(), 0u);
  }
}

TEST(AppSwitcherSession, DelayedStepsOfAGoneSessionDoNothing) {
  SwitcherSessionRig rig;
  rig.open();
  ASSERT_TRUE(rig.session->confirm());
  rig.session.reset();
  rig.queue.advance(std::chrono::milliseconds(300));
  EXPECT_EQ(rig.edges.size(), 1u);
}

}  // namespace
}  // namespace kestrune
