#include "Kestrune/voice_input_sources/PreferredInputSourceMonitor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Platform/events/sim/SimGlobalEventMonitor.h"
#include "Platform/input_sources/sim/SimInputSources.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using lumaro::platform::SimGlobalEventMonitor;
using lumaro::platform::SimInputSources;
using SessionOwner = ManagedInputSourceSession::Owner;
using Tool = OnboardingVoiceTool;
using Timeline = std::vector<std::string>;

constexpr const char* kAbc = "com.apple.keylayout.ABC";
constexpr const char* kDoubao = "com.bytedance.inputmethod.doubaoime.pinyin";
constexpr const char* kWeType = "com.tencent.inputmethod.wetype.pinyin";
constexpr const char* kPinyin = "com.apple.inputmethod.SCIM.ITABC";

constexpr std::uint64_t kFn = 0x800000;
constexpr std::uint64_t kShift = 0x20000;
constexpr std::uint64_t kCommand = 0x100008;

// A line of the monitor's log at `milliseconds`.
std::string line(std::int64_t milliseconds, const std::string& rest) {
  return std::to_string(milliseconds) + " VOICE INPUT " + rest;
}

std::string at(std::int64_t milliseconds, const std::string& what) {
  return std::to_string(milliseconds) + " " + what;
}

// The application's monitor on the virtual main queue, over simulated input sources (the ABC
// layout current; Doubao's and WeChat's input methods and Pinyin installed and enabled) and a
// simulated Fn key. The log lines and what the test did go into one timeline stamped with
// milliseconds since the start.
struct InputSourceWorld : lumaro::LogSink {
  InputSourceWorld() {
    sources.makeCurrent(abc);
    monitor->start();
  }

  void write(std::string text) override { record(text); }

  void record(const std::string& what) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(queue.clock().uptime() - start);
    timeline.push_back(std::to_string(elapsed.count()) + " " + what);
  }

  // Moves the clock to `milliseconds` since the start, running what falls due.
  void moveTo(std::int64_t milliseconds) {
    queue.advance(start + std::chrono::milliseconds(milliseconds) - queue.clock().uptime());
  }

  // Runs `work` at `milliseconds` since the start, also inside a wait that runs the queue.
  void later(std::int64_t milliseconds, std::function<void()> work) {
    queue.postAfter(start + std::chrono::milliseconds(milliseconds) - queue.clock().uptime(),
                    std::move(work));
  }

  // The user's modifier flags change; the monitor hears of it on the next turn.
  void flags(std::int64_t milliseconds, std::uint64_t modifierFlags) {
    moveTo(milliseconds);
    events.changeModifierFlags(modifierFlags);
    queue.runDue();
  }
  void fnDown(std::int64_t milliseconds) { flags(milliseconds, kFn); }
  void fnUp(std::int64_t milliseconds) { flags(milliseconds, 0); }

  // The coordinator's explicit begin for a remote whose voice key is not Fn.
  void beginExplicit(std::int64_t milliseconds) {
    moveTo(milliseconds);
    record(monitor->beginVoiceSession() ? "begin true" : "begin false");
  }
  // The coordinator's end of that session.
  void endExplicit() {
    monitor->setExplicitVoiceSessionActivationPending(false);
    monitor->finishManagedInputSourceSession("voice_session_end", SessionOwner::explicitVoice);
  }
  void endExplicit(std::int64_t milliseconds) {
    moveTo(milliseconds);
    endExplicit();
  }

  // Writes the monitor's session into the timeline.
  void noteSession() {
    const auto& current = monitor->managedInputSourceSession();
    if (!current) {
      record("no session");
      return;
    }
    std::string owners;
    for (SessionOwner owner : current->owners) {
      owners += owners.empty() ? "" : ",";
      owners += owner == SessionOwner::functionKey ? "functionKey" : "explicitVoice";
    }
    record("session owners=" + owners +
           " pending=" + (current->activationPending ? "true" : "false"));
  }

  ManagedInputSourceSession session(std::optional<std::string> previous,
                                    std::set<SessionOwner> owners,
                                    bool activationPending = false) const {
    return ManagedInputSourceSession{std::move(previous), kDoubao, std::move(owners),
                                     activationPending};
  }

  lumaro::VirtualMainQueue queue;
  lumaro::MonotonicTime start = queue.clock().uptime();
  SimInputSources sources{queue};
  SimInputSources::SourceHandle abc = sources.install(kAbc);
  SimInputSources::SourceHandle doubao = sources.install(kDoubao);
  SimInputSources::SourceHandle weType = sources.install(kWeType);
  SimInputSources::SourceHandle pinyin = sources.install(kPinyin);
  SimGlobalEventMonitor events{queue};
  lumaro::ScopedLogSink logGuard{*this};
  Tool tool = Tool::doubao;
  Timeline timeline;
  std::unique_ptr<PreferredInputSourceMonitor> monitor =
      std::make_unique<PreferredInputSourceMonitor>([this] { return tool; },
                                                    OnboardingInputSourceSwitcher(sources), events,
                                                    queue, queue.clock());
};

TEST(PreferredInputSourceMonitor, ToolsThatAreNotInputMethodsChangeNoSourceAndLogNothing) {
  for (Tool tool : {Tool::typeless, Tool::melra, Tool::other, Tool::unselected}) {
    SCOPED_TRACE(lumaro::toRaw(tool));
    InputSourceWorld world;
    world.tool = tool;
    world.fnDown(0);
    world.beginExplicit(100);
    world.fnUp(200);
    world.endExplicit(300);
    world.fnDown(400);
    world.monitor->stop(false);
    EXPECT_EQ(world.timeline, Timeline{at(100, "begin true")});
    EXPECT_TRUE(world.sources.requests().empty());
    EXPECT_EQ(world.sources.currentIdentifier(), kAbc);
    EXPECT_FALSE(world.monitor->managedInputSourceSession());
  }
}

TEST(PreferredInputSourceMonitor, AnOlderSessionStillEndsAfterTheToolChanged) {
  InputSourceWorld world;
  world.fnDown(0);
  world.tool = Tool::typeless;
  world.beginExplicit(100);
  world.fnUp(200);
  EXPECT_EQ(world.timeline,
            (Timeline{line(0, "function_key edge=down tool=doubao"),
                      line(0, "session edge=down reason=function_key_down tool=doubao"),
                      line(0, "source_prepare tool=doubao result=selected managed=true"),
                      line(100, "session edge=down reason=voice_session_start tool=typeless"),
                      at(100, "begin true"), line(200, "function_key edge=up tool=typeless"),
                      line(200, "source_restore result=selected reason=function_key_up")}));
  EXPECT_EQ(world.sources.currentIdentifier(), kAbc);
}

TEST(PreferredInputSourceMonitor, AToolAlreadyCurrentIsNotSwitchedNorRestored) {
  InputSourceWorld world;
  world.sources.makeCurrent(world.doubao);
  world.fnDown(0);
  world.fnUp(100);
  world.beginExplicit(200);
  world.endExplicit(300);
  EXPECT_EQ(world.timeline,
            (Timeline{line(0, "function_key edge=down tool=doubao"),
                      line(0, "session edge=down reason=function_key_down tool=doubao"),
                      line(0, "source_prepare tool=doubao result=selected managed=false"),
                      line(100, "function_key edge=up tool=doubao"),
                      line(200, "session edge=down reason=voice_session_start tool=doubao"),
                      line(200, "source_prepare tool=doubao result=selected managed=false"),
                      at(200, "begin true")}));
  EXPECT_TRUE(world.sources.requests().empty());
  EXPECT_EQ(world.sources.currentIdentifier(), kDoubao);
}

TEST(PreferredInputSourceMonitor, FnAndAnExplicitSessionRestoreOnlyAfterBothLetGo) {
  InputSourceWorld world;
  world.fnDown(0);
  world.beginExplicit(100);
  EXPECT_EQ(world.monitor->managedInputSourceSession(),
            world.session(kAbc, {SessionOwner::functionKey, SessionOwner::explicitVoice}));
  world.fnUp(200);
  EXPECT_EQ(world.sources.currentIdentifier(), kDoubao);
  world.endExplicit(300);
  EXPECT_EQ(world.timeline,
            (Timeline{line(0, "function_key edge=down tool=doubao"),
                      line(0, "session edge=down reason=function_key_down tool=doubao"),
                      line(0, "source_prepare tool=doubao result=selected managed=true"),
                      line(100, "session edge=down reason=voice_session_start tool=doubao"),
                      at(100, "begin true"), line(200, "function_key edge=up tool=doubao"),
                      line(300, "source_restore result=selected reason=voice_session_end")}));
  EXPECT_EQ(world.sources.currentIdentifier(), kAbc);
  EXPECT_FALSE(world.monitor->managedInputSourceSession());
}

// The input method takes 90 ms to become current; the explicit begin waits for it, and the Fn
// key goes down and up while it waits.
TEST(PreferredInputSourceMonitor, FnJoinsAndLeavesWhileTheActivationIsPending) {
  InputSourceWorld world;
  world.sources.activateSelectionAfter(world.doubao, 90ms);
  world.later(30, [&] { world.events.changeModifierFlags(kFn); });
  world.later(50, [&] { world.noteSession(); });
  world.later(70, [&] { world.events.changeModifierFlags(0); });
  world.beginExplicit(0);
  EXPECT_EQ(world.monitor->managedInputSourceSession(),
            world.session(kAbc, {SessionOwner::explicitVoice}));
  world.endExplicit(200);
  EXPECT_EQ(world.timeline,
            (Timeline{line(0, "session edge=down reason=voice_session_start tool=doubao"),
                      line(0, "source_prepare tool=doubao result=selected managed=true"),
                      line(30, "function_key edge=down tool=doubao"),
                      line(30, "session edge=down reason=function_key_down tool=doubao"),
                      at(50, "session owners=functionKey,explicitVoice pending=true"),
                      line(70, "function_key edge=up tool=doubao"), at(100, "begin true"),
                      line(200, "source_restore result=selected reason=voice_session_end")}));
  EXPECT_FALSE(world.monitor->explicitVoiceSessionActivationPending());
}

TEST(PreferredInputSourceMonitor, FnHeldPastTheExplicitEndRestoresAtFnUp) {
  InputSourceWorld world;
  world.sources.activateSelectionAfter(world.doubao, 90ms);
  world.beginExplicit(0);
  world.fnDown(150);
  world.endExplicit(200);
  world.fnUp(300);
  EXPECT_EQ(world.timeline,
            (Timeline{line(0, "session edge=down reason=voice_session_start tool=doubao"),
                      line(0, "source_prepare tool=doubao result=selected managed=true"),
                      at(100, "begin true"), line(150, "function_key edge=down tool=doubao"),
                      line(150, "session edge=down reason=function_key_down tool=doubao"),
                      line(300, "function_key edge=up tool=doubao"),
                      line(300, "source_restore result=selected reason=function_key_up")}));
}

// A Fn session ends at 100 ms; what happened to the sources before decides the restore.
TEST(PreferredInputSourceMonitor, RestoreAtTheEndOfASession) {
  struct Case {
    const char* name;
    std::function<void(InputSourceWorld&)> meanwhile;
    std::string restoreLine;
    std::optional<std::string> currentAfter;
  };
  const std::vector<Case> cases = {
      {"nothing", [](InputSourceWorld&) {}, "source_restore result=selected reason=function_key_up",
       kAbc},
      {"the user switched to a third source",
       [](InputSourceWorld& w) { w.sources.makeCurrent(w.pinyin); },
       "source_restore skipped reason=user_changed session_reason=function_key_up", kPinyin},
      {"the user switched back", [](InputSourceWorld& w) { w.sources.makeCurrent(w.abc); },
       "source_restore result=selected reason=function_key_up", kAbc},
      {"the current source cannot be read", [](InputSourceWorld& w) { w.sources.clearCurrent(); },
       "source_restore skipped reason=user_changed session_reason=function_key_up", std::nullopt},
      {"the previous source was disabled",
       [](InputSourceWorld& w) { w.sources.setEnabled(w.abc, false); },
       "source_restore result=unavailable reason=function_key_up", kDoubao},
      {"the previous source refuses selection",
       [](InputSourceWorld& w) { w.sources.refuseSelection(w.abc); },
       "source_restore result=failed reason=function_key_up", kDoubao},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputSourceWorld world;
    world.fnDown(0);
    c.meanwhile(world);
    world.fnUp(100);
    EXPECT_EQ(world.timeline.back(), line(100, c.restoreLine));
    EXPECT_EQ(world.sources.currentIdentifier(), c.currentAfter);
    EXPECT_FALSE(world.monitor->managedInputSourceSession());
  }
}

// An explicit begin for the Doubao input method, which would take 2 s to become current, and
// what happens on the main queue while the begin waits for it.
TEST(PreferredInputSourceMonitor, WhatHappensDuringTheActivationWait) {
  struct Case {
    const char* name;
    std::function<void(InputSourceWorld&)> during;
    Timeline after;
    std::optional<std::string> currentAfter;
  };
  const std::vector<Case> cases = {
      {"nothing: the target is not current within 0.5 s",
       [](InputSourceWorld&) {},
       {line(500, "source_prepare tool=doubao result=activation_timeout"),
        line(500, "source_restore result=selected reason=activation_timeout"),
        at(500, "begin false")},
       kAbc},
      {"the coordinator clears the pending flag",
       [](InputSourceWorld& w) {
         w.later(50, [&w] { w.monitor->setExplicitVoiceSessionActivationPending(false); });
       },
       {line(60, "source_prepare tool=doubao result=activation_cancelled"),
        line(60, "source_restore result=selected reason=activation_cancelled"),
        at(60, "begin false")},
       kAbc},
      {"the coordinator ends the session",
       [](InputSourceWorld& w) { w.later(50, [&w] { w.endExplicit(); }); },
       {line(50, "source_restore result=selected reason=voice_session_end"),
        line(60, "source_prepare tool=doubao result=activation_cancelled"), at(60, "begin false")},
       kAbc},
      {"the session ends, then the target becomes current anyway",
       [](InputSourceWorld& w) {
         w.later(30, [&w] {
           w.monitor->finishManagedInputSourceSession("voice_session_end", std::nullopt);
         });
         w.later(50, [&w] { w.sources.makeCurrent(w.doubao); });
       },
       {line(30, "source_restore result=selected reason=voice_session_end"), at(60, "begin false")},
       kDoubao},
      {"the user switches to a third source and presses Fn",
       [](InputSourceWorld& w) {
         w.later(30, [&w] { w.sources.makeCurrent(w.pinyin); });
         w.later(50, [&w] { w.events.changeModifierFlags(kFn); });
         w.later(70, [&w] { w.noteSession(); });
       },
       {line(50, "function_key edge=down tool=doubao"),
        line(50, "session edge=down reason=function_key_down tool=doubao"),
        line(50, "session_rejected reason=source_changed"),
        at(70, "session owners=explicitVoice pending=true"),
        line(500, "source_prepare tool=doubao result=activation_timeout"),
        line(500, "source_restore skipped reason=user_changed session_reason=activation_timeout"),
        at(500, "begin false")},
       kPinyin},
      {"the monitor is released",
       [](InputSourceWorld& w) { w.later(50, [&w] { w.monitor.reset(); }); },
       {line(50, "source_restore result=selected reason=monitor_stop"), at(60, "begin false")},
       kAbc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputSourceWorld world;
    world.sources.activateSelectionAfter(world.doubao, 2s);
    c.during(world);
    world.beginExplicit(0);
    Timeline expected{line(0, "session edge=down reason=voice_session_start tool=doubao"),
                      line(0, "source_prepare tool=doubao result=selected managed=true")};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(world.timeline, expected);
    if (world.monitor) {
      EXPECT_FALSE(world.monitor->managedInputSourceSession());
      EXPECT_FALSE(world.monitor->explicitVoiceSessionActivationPending());
    }
    EXPECT_EQ(world.events.installedMonitorCount(), world.monitor ? 1u : 0u);
    world.moveTo(3000);
    EXPECT_EQ(world.sources.currentIdentifier(), c.currentAfter);
  }
}

TEST(PreferredInputSourceMonitor, RepeatedFnReportsOfOneStateAreIgnored) {
  InputSourceWorld world;
  world.sources.makeCurrent(world.doubao);
  world.fnDown(0);
  world.flags(10, kFn | kShift);
  world.flags(20, kFn | kCommand);
  world.flags(30, kShift);
  world.flags(40, 0);
  world.flags(50, kCommand);
  EXPECT_EQ(world.timeline,
            (Timeline{line(0, "function_key edge=down tool=doubao"),
                      line(0, "session edge=down reason=function_key_down tool=doubao"),
                      line(0, "source_prepare tool=doubao result=selected managed=false"),
                      line(30, "function_key edge=up tool=doubao")}));
  EXPECT_EQ(world.monitor->lastFunctionKeyDownAtForDiagnostics(), world.start);
  EXPECT_EQ(world.monitor->lastFunctionKeyUpAtForDiagnostics(), world.start + 30ms);
  world.fnDown(60);
  EXPECT_TRUE(world.monitor->functionKeyIsPressed());
  EXPECT_EQ(world.monitor->lastFunctionKeyDownAtForDiagnostics(), world.start + 60ms);
  EXPECT_EQ(world.monitor->lastFunctionKeyUpAtForDiagnostics(), std::nullopt);
}

TEST(PreferredInputSourceMonitor, ANewOwnerForAnotherTargetIsRejected) {
  InputSourceWorld world;
  world.fnDown(0);
  const auto before = world.monitor->managedInputSourceSession();
  world.tool = Tool::weixin;
  world.beginExplicit(100);
  EXPECT_EQ(world.timeline.back(), at(100, "begin false"));
  EXPECT_EQ(world.timeline[world.timeline.size() - 3],
            line(100, "session edge=down reason=voice_session_start tool=weixin"));
  EXPECT_EQ(world.timeline[world.timeline.size() - 2],
            line(100, "session_rejected reason=target_changed"));
  EXPECT_EQ(world.monitor->managedInputSourceSession(), before);
}

TEST(PreferredInputSourceMonitor, FnIsRejectedWhenTheUserSwitchedAwayFromAnActiveSession) {
  InputSourceWorld world;
  world.beginExplicit(0);
  world.sources.makeCurrent(world.pinyin);
  world.fnDown(100);
  EXPECT_EQ(world.timeline.back(), line(100, "session_rejected reason=source_changed"));
  EXPECT_EQ(world.monitor->managedInputSourceSession(),
            world.session(kAbc, {SessionOwner::explicitVoice}));
}

// An explicit owner that finds another source current waits for the target again, without
// switching; when it never comes, only the explicit owner lets go.
TEST(PreferredInputSourceMonitor, AnExplicitOwnerJoiningAfterTheUserSwitchedWaitsAgain) {
  InputSourceWorld world;
  world.fnDown(0);
  world.sources.makeCurrent(world.pinyin);
  world.sources.clearRequests();
  world.beginExplicit(100);
  EXPECT_EQ(world.timeline,
            (Timeline{line(0, "function_key edge=down tool=doubao"),
                      line(0, "session edge=down reason=function_key_down tool=doubao"),
                      line(0, "source_prepare tool=doubao result=selected managed=true"),
                      line(100, "session edge=down reason=voice_session_start tool=doubao"),
                      line(600, "source_prepare tool=doubao result=activation_timeout"),
                      at(600, "begin false")}));
  EXPECT_TRUE(world.sources.requests().empty());
  EXPECT_EQ(world.monitor->managedInputSourceSession(),
            world.session(kAbc, {SessionOwner::functionKey}));
}

TEST(PreferredInputSourceMonitor, AnInputSourceThatCannotBePreparedOpensNoSession) {
  struct Case {
    const char* name;
    std::function<void(InputSourceWorld&)> arrange;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"disabled", [](InputSourceWorld& w) { w.sources.setEnabled(w.doubao, false); },
       "unavailable"},
      {"selection refused", [](InputSourceWorld& w) { w.sources.refuseSelection(w.doubao); },
       "failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputSourceWorld world;
    c.arrange(world);
    world.fnDown(0);
    world.beginExplicit(100);
    const std::string prepared = "source_prepare tool=doubao result=" + c.result + " managed=false";
    EXPECT_EQ(world.timeline,
              (Timeline{line(0, "function_key edge=down tool=doubao"),
                        line(0, "session edge=down reason=function_key_down tool=doubao"),
                        line(0, prepared),
                        line(100, "session edge=down reason=voice_session_start tool=doubao"),
                        line(100, prepared), at(100, "begin false")}));
    EXPECT_FALSE(world.monitor->managedInputSourceSession());
    EXPECT_EQ(world.sources.currentIdentifier(), kAbc);
  }
}

TEST(PreferredInputSourceMonitor, AnUnreadablePreviousSourceIsNeverRestored) {
  InputSourceWorld world;
  world.sources.clearCurrent();
  world.beginExplicit(0);
  EXPECT_EQ(world.monitor->managedInputSourceSession(),
            world.session(std::nullopt, {SessionOwner::explicitVoice}));
  world.endExplicit(100);
  EXPECT_EQ(world.timeline,
            (Timeline{line(0, "session edge=down reason=voice_session_start tool=doubao"),
                      line(0, "source_prepare tool=doubao result=selected managed=false"),
                      at(0, "begin true")}));
  EXPECT_EQ(world.sources.currentIdentifier(), kDoubao);
}

TEST(PreferredInputSourceMonitor, StopPreservingTheExplicitSessionLetsOnlyFnGo) {
  InputSourceWorld world;
  world.fnDown(0);
  world.beginExplicit(100);
  world.monitor->stop(true);
  EXPECT_EQ(world.monitor->managedInputSourceSession(),
            world.session(kAbc, {SessionOwner::explicitVoice}));
  EXPECT_FALSE(world.monitor->functionKeyIsPressed());
  EXPECT_EQ(world.events.installedMonitorCount(), 0u);
  world.fnUp(200);
  world.endExplicit(300);
  EXPECT_EQ(world.timeline.back(),
            line(300, "source_restore result=selected reason=voice_session_end"));
}

TEST(PreferredInputSourceMonitor, StopWithoutPreservingEndsEverything) {
  InputSourceWorld world;
  world.fnDown(0);
  world.beginExplicit(100);
  world.monitor->setExplicitVoiceSessionActivationPending(true);
  world.monitor->stop(false);
  EXPECT_EQ(world.timeline.back(), line(100, "source_restore result=selected reason=monitor_stop"));
  EXPECT_FALSE(world.monitor->managedInputSourceSession());
  EXPECT_FALSE(world.monitor->explicitVoiceSessionActivationPending());
  EXPECT_FALSE(world.monitor->functionKeyIsPressed());
  EXPECT_EQ(world.events.installedMonitorCount(), 0u);
  EXPECT_EQ(world.sources.currentIdentifier(), kAbc);
}

TEST(PreferredInputSourceMonitor, AMonitorRefusedAtStartIsTriedAgainByTheNextStart) {
  InputSourceWorld world;
  world.monitor->stop(false);
  world.events.refuseInstallation(true);
  world.monitor->start();
  world.fnDown(0);
  EXPECT_TRUE(world.timeline.empty());
  EXPECT_FALSE(world.monitor->functionKeyIsPressed());

  world.events.refuseInstallation(false);
  world.monitor->start();
  world.monitor->start();
  EXPECT_EQ(world.events.installedMonitorCount(), 1u);
  world.fnUp(100);
  world.fnDown(200);
  EXPECT_EQ(world.timeline.front(), line(200, "function_key edge=down tool=doubao"));
  EXPECT_EQ(world.sources.currentIdentifier(), kDoubao);
}

TEST(PreferredInputSourceMonitor, ReleasingTheMonitorEndsItsSessionAndRemovesItsMonitor) {
  InputSourceWorld world;
  world.fnDown(0);
  world.monitor.reset();
  EXPECT_EQ(world.timeline.back(), line(0, "source_restore result=selected reason=monitor_stop"));
  EXPECT_EQ(world.events.installedMonitorCount(), 0u);
  world.fnUp(100);
  EXPECT_EQ(world.sources.currentIdentifier(), kAbc);
}

}  // namespace
}  // namespace kestrune
