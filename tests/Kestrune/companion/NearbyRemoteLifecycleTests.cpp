// The nearby remote lifecycle gate on the virtual main queue: the transitions of its updates
// through sleep and wake, as one timeline of its log lines and the start and stop it calls; and
// the callbacks it delivers, dropped when a transition or a stop came between.

#include "Kestrune/companion/NearbyRemoteLifecycle.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "LumaroMacRemoteCore/PhoneRemoteServer.h"

namespace kestrune {
namespace {

using GateTimeline = std::vector<std::string>;

class NearbyRemoteGateBench : public ::testing::Test {
 protected:
  NearbyRemoteGateBench()
      : gate(std::make_unique<NearbyRemoteLifecycle>(
            queue,
            [this] {
              timeline.push_back("start");
              if (duringStart) {
                duringStart();
              }
            },
            [this] {
              timeline.push_back("stop");
              if (duringStop) {
                duringStop();
              }
            },
            [this](std::string line) { timeline.push_back(std::move(line)); })) {}

  // Delivers a callback that notes in the timeline whether it ran or was ignored.
  void deliverNoted(const std::string& name) {
    gate->deliver([this, name] { timeline.push_back(name + " ignored"); },
                  [this, name] { timeline.push_back(name + " ran"); });
  }

  lumaro::VirtualMainQueue queue;
  GateTimeline timeline;
  std::function<void()> duringStart;
  std::function<void()> duringStop;
  std::unique_ptr<NearbyRemoteLifecycle> gate;
};

struct GateScenario {
  const char* name;
  std::function<void(NearbyRemoteLifecycle&)> steps;
  GateTimeline expected;
  std::uint64_t generation;
};

void startForPhone(NearbyRemoteLifecycle& gate) {
  gate.update(true, false, "phone_connection_changed");
}

// Sleeps through a phone voice session and wakes.
void sleepThroughVoice(NearbyRemoteLifecycle& gate) {
  gate.systemWillSleep();
  gate.update(true, true, "system_will_sleep");
  gate.systemDidWake();
}

TEST_F(NearbyRemoteGateBench, UpdatesTurnIntoNumberedTransitions) {
  const GateScenario scenarios[] = {
      {"two enabled updates start once",
       [](NearbyRemoteLifecycle& gate) {
         startForPhone(gate);
         startForPhone(gate);
       },
       {"NEARBY REMOTE lifecycle generation=1 phase=submitted result=start_requested "
        "reason=phone_connection_changed system_sleeping=false",
        "start"},
       1},
      {"a disabled update on a fresh gate does nothing",
       [](NearbyRemoteLifecycle& gate) { gate.update(false, false, "disabled_by_user"); },
       {},
       0},
      {"enabled then disabled",
       [](NearbyRemoteLifecycle& gate) {
         startForPhone(gate);
         gate.update(false, false, "disabled_by_user");
         gate.update(false, false, "app_stop");
       },
       {"NEARBY REMOTE lifecycle generation=1 phase=submitted result=start_requested "
        "reason=phone_connection_changed system_sleeping=false",
        "start",
        "NEARBY REMOTE lifecycle generation=2 phase=submitted result=stop_requested "
        "reason=disabled_by_user system_sleeping=false",
        "stop"},
       2},
      {"a voice session keeps the servers through the sleep and restarts them once after it",
       [](NearbyRemoteLifecycle& gate) {
         startForPhone(gate);
         sleepThroughVoice(gate);
         gate.update(true, true, "system_did_wake");
         gate.update(true, false, "voice_drained");
       },
       {"NEARBY REMOTE lifecycle generation=1 phase=submitted result=start_requested "
        "reason=phone_connection_changed system_sleeping=false",
        "start",
        "NEARBY REMOTE lifecycle generation=2 phase=submitted result=stop_requested "
        "reason=system_did_wake_restart wake_restart_attempt=1/1 system_sleeping=false",
        "stop",
        "NEARBY REMOTE lifecycle generation=3 phase=submitted result=start_requested "
        "reason=system_did_wake_restart wake_restart_attempt=1/1 system_sleeping=false",
        "start"},
       3},
      {"each sleep allows its own restart",
       [](NearbyRemoteLifecycle& gate) {
         startForPhone(gate);
         sleepThroughVoice(gate);
         gate.update(true, true, "system_did_wake");
         sleepThroughVoice(gate);
         gate.update(true, true, "screen_did_wake");
       },
       {"NEARBY REMOTE lifecycle generation=1 phase=submitted result=start_requested "
        "reason=phone_connection_changed system_sleeping=false",
        "start",
        "NEARBY REMOTE lifecycle generation=2 phase=submitted result=stop_requested "
        "reason=system_did_wake_restart wake_restart_attempt=1/1 system_sleeping=false",
        "stop",
        "NEARBY REMOTE lifecycle generation=3 phase=submitted result=start_requested "
        "reason=system_did_wake_restart wake_restart_attempt=1/1 system_sleeping=false",
        "start",
        "NEARBY REMOTE lifecycle generation=4 phase=submitted result=stop_requested "
        "reason=screen_did_wake_restart wake_restart_attempt=1/1 system_sleeping=false",
        "stop",
        "NEARBY REMOTE lifecycle generation=5 phase=submitted result=start_requested "
        "reason=screen_did_wake_restart wake_restart_attempt=1/1 system_sleeping=false",
        "start"},
       5},
      {"without voice the sleep stops the servers and the wake starts them plainly",
       [](NearbyRemoteLifecycle& gate) {
         startForPhone(gate);
         gate.systemWillSleep();
         gate.update(true, false, "system_will_sleep");
         gate.update(true, true, "screen_did_sleep");
         gate.systemDidWake();
         gate.update(true, false, "system_did_wake");
       },
       {"NEARBY REMOTE lifecycle generation=1 phase=submitted result=start_requested "
        "reason=phone_connection_changed system_sleeping=false",
        "start",
        "NEARBY REMOTE lifecycle generation=2 phase=submitted result=stop_requested "
        "reason=system_will_sleep system_sleeping=true",
        "stop",
        "NEARBY REMOTE lifecycle generation=3 phase=submitted result=start_requested "
        "reason=system_did_wake system_sleeping=false",
        "start"},
       3},
      {"a pending restart while disabled becomes a plain stop",
       [](NearbyRemoteLifecycle& gate) {
         startForPhone(gate);
         sleepThroughVoice(gate);
         gate.update(false, true, "disabled_by_user");
         gate.update(true, false, "phone_connection_changed");
       },
       {"NEARBY REMOTE lifecycle generation=1 phase=submitted result=start_requested "
        "reason=phone_connection_changed system_sleeping=false",
        "start",
        "NEARBY REMOTE lifecycle generation=2 phase=submitted result=stop_requested "
        "reason=disabled_by_user system_sleeping=false",
        "stop",
        "NEARBY REMOTE lifecycle generation=3 phase=submitted result=start_requested "
        "reason=phone_connection_changed system_sleeping=false",
        "start"},
       3},
      {"stopped servers are not started while the system sleeps",
       [](NearbyRemoteLifecycle& gate) {
         sleepThroughVoice(gate);
         gate.update(true, true, "system_did_wake");
       },
       {"NEARBY REMOTE lifecycle generation=1 phase=submitted result=start_requested "
        "reason=system_did_wake system_sleeping=false",
        "start"},
       1},
  };
  for (const GateScenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    timeline.clear();
    NearbyRemoteLifecycle fresh(
        queue, [this] { timeline.push_back("start"); }, [this] { timeline.push_back("stop"); },
        [this](std::string line) { timeline.push_back(std::move(line)); });
    scenario.steps(fresh);
    EXPECT_EQ(timeline, scenario.expected);
    EXPECT_EQ(fresh.snapshotGeneration(), scenario.generation);
  }
  EXPECT_EQ(queue.pendingCount(), 0U);
}

TEST_F(NearbyRemoteGateBench, CurrentOnlyWhileRunningInTheGeneration) {
  EXPECT_FALSE(gate->isCurrent(0));
  startForPhone(*gate);
  EXPECT_TRUE(gate->isCurrent(1));
  EXPECT_FALSE(gate->isCurrent(0));
  gate->update(false, false, "disabled_by_user");
  EXPECT_FALSE(gate->isCurrent(2));
}

TEST_F(NearbyRemoteGateBench, CallbacksRaisedInsideStopAreIgnored) {
  // The phone server wired through the gate as the coordinator wires it.
  lumaro_mac_remote_core::PhoneRemoteServer server(
      [this](std::string line) { timeline.push_back(std::move(line)); });
  server.onButtonEventsReset = [this] { deliverNoted("button reset"); };
  server.onConnectionStateChange = [this](bool) { deliverNoted("connection"); };
  server.onInvitationChange = [this](const auto&) { deliverNoted("invitation"); };
  duringStart = [&server] { server.start(); };
  duringStop = [&server] { server.stop(); };

  startForPhone(*gate);
  queue.runDue();
  timeline.clear();
  gate->update(false, false, "disabled_by_user");
  queue.runDue();
  const std::string stale =
      "NEARBY REMOTE callback generation=2 phase=ignored result=ignored reason=stale_generation";
  EXPECT_EQ(timeline, (GateTimeline{"NEARBY REMOTE lifecycle generation=2 phase=submitted "
                                    "result=stop_requested reason=disabled_by_user "
                                    "system_sleeping=false",
                                    "stop", stale, "button reset ignored", stale,
                                    "connection ignored", stale, "invitation ignored"}));
}

TEST_F(NearbyRemoteGateBench, AWakeRestartDropsTheCallbacksOfItsStopHalfOnly) {
  lumaro_mac_remote_core::PhoneRemoteServer server(
      [this](std::string line) { timeline.push_back(std::move(line)); });
  server.onButtonEventsReset = [this] { deliverNoted("button reset"); };
  server.onConnectionStateChange = [this](bool) { deliverNoted("connection"); };
  duringStart = [&server] { server.start(); };
  duringStop = [&server] { server.stop(); };

  startForPhone(*gate);
  sleepThroughVoice(*gate);
  queue.runDue();
  timeline.clear();
  gate->update(true, true, "system_did_wake");
  queue.runDue();
  const std::string stale =
      "NEARBY REMOTE callback generation=2 phase=ignored result=ignored reason=stale_generation";
  EXPECT_EQ(timeline,
            (GateTimeline{"NEARBY REMOTE lifecycle generation=2 phase=submitted "
                          "result=stop_requested reason=system_did_wake_restart "
                          "wake_restart_attempt=1/1 system_sleeping=false",
                          "stop",
                          "NEARBY REMOTE lifecycle generation=3 phase=submitted "
                          "result=start_requested reason=system_did_wake_restart "
                          "wake_restart_attempt=1/1 system_sleeping=false",
                          "start", "PHONE REMOTE unavailable_public_build", stale,
                          "button reset ignored", stale, "connection ignored", "connection ran"}));
}

TEST_F(NearbyRemoteGateBench, ACallbackFromBeforeAStopAndStartIsIgnoredInDeliverOrder) {
  startForPhone(*gate);
  deliverNoted("early");
  gate->update(false, false, "disabled_by_user");
  startForPhone(*gate);
  deliverNoted("late");
  timeline.clear();
  queue.runDue();
  // The line names the generation the callback was issued in, not the current one.
  EXPECT_EQ(timeline, (GateTimeline{"NEARBY REMOTE callback generation=1 phase=ignored "
                                    "result=ignored reason=stale_generation",
                                    "early ignored", "late ran"}));
}

TEST_F(NearbyRemoteGateBench, AGoneGateRunsTheFallbackSilentlyAndNothingElse) {
  startForPhone(*gate);
  deliverNoted("pending");
  timeline.clear();
  gate.reset();
  EXPECT_TRUE(timeline.empty());
  queue.runDue();
  EXPECT_EQ(timeline, (GateTimeline{"pending ignored"}));
}

TEST_F(NearbyRemoteGateBench, ClosuresMayCallBackIntoTheGate) {
  bool currentInsideStop = true;
  duringStop = [this, &currentInsideStop] {
    currentInsideStop = gate->isCurrent(gate->snapshotGeneration());
  };
  startForPhone(*gate);
  // A delivered action that stops the servers, and a fallback that reads the gate.
  gate->deliver([] {}, [this] { gate->update(false, false, "disabled_by_user"); });
  queue.runDue();
  EXPECT_FALSE(currentInsideStop);
  std::uint64_t seenByFallback = 0;
  gate->deliver([this, &seenByFallback] { seenByFallback = gate->snapshotGeneration(); }, [] {});
  queue.runDue();
  EXPECT_EQ(seenByFallback, 2U);
  EXPECT_EQ(timeline.back(),
            "NEARBY REMOTE callback generation=2 phase=ignored result=ignored "
            "reason=stale_generation");
}

}  // namespace
}  // namespace kestrune
