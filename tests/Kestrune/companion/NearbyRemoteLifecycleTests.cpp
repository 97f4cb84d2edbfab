// The nearby remote lifecycle gate on the virtual main queue: the transitions of its updates
// through sleep and wake, as one timeline of its log lines and the start and stop it calls; and
// the callbacks it delivers, dropped when a transition or a stop came between.

#include "Kestrune/companion/NearbyRemoteLifecycle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "LumaroMacRemoteCore/PhoneRemoteServer.h"
#include "tests/support/LogIntoTimeline.h"

namespace kestrune {
namespace {

using GateTimeline = std::vector<std::string>;

class NearbyRemoteGateBench : public ::testing::Test {
 public:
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
            })) {}

  // Delivers a callback that notes in the timeline whether it ran or was ignored.
  void deliverNoted(const std::string& name) {
    gate->deliver([this, name] { timeline.push_back(name + " ignored"); },
                  [this, name] { timeline.push_back(name + " ran"); });
  }

  lumaro::VirtualMainQueue queue;
  GateTimeline timeline;
  lumaro::test::LogIntoTimeline log{timeline};
  std::function<void()> duringStart;
  std::function<void()> duringStop;
  std::unique_ptr<NearbyRemoteLifecycle> gate;
};

// The phone server's listener wired through the gate as the coordinator wires it: what the
// server reports is delivered, noted as run or ignored; `notesInvitations` says whether the
// invitation is too.
class GateWiredPhoneListener final : public lumaro_mac_remote_core::PhoneRemoteListener {
 public:
  GateWiredPhoneListener(NearbyRemoteGateBench& bench, bool notesInvitations)
      : bench_(bench), notesInvitations_(notesInvitations) {}

  bool isIdentityTrusted(const std::string&) override { return false; }
  void approvalRequested(const std::string&, const std::string&, const std::optional<std::string>&,
                         lumaro_mac_remote_core::BoolCompletion completion) override {
    completion(false);
  }
  void approvalCancelled() override {}
  void command(lumaro_mac_remote_core::RemoteButton,
               lumaro_mac_remote_core::BoolCompletion completion) override {
    completion(false);
  }
  void buttonEvent(lumaro_mac_remote_core::RemoteButton, lumaro_mac_remote_core::RemoteButtonPhase,
                   lumaro_mac_remote_core::BoolCompletion completion) override {
    completion(false);
  }
  void buttonEventsReset() override { bench_.deliverNoted("button reset"); }
  void voiceStartRequested(lumaro_mac_remote_core::VoiceStartResultCompletion completion) override {
    completion(lumaro_mac_remote_core::RemoteVoiceStartResult::unavailable);
  }
  void voiceStopped() override {}
  void audioReceived(std::vector<std::int16_t>) override {}
  void connectionStateChanged(bool) override { bench_.deliverNoted("connection"); }
  void invitationChanged(
      const std::optional<lumaro_mac_remote_core::PhoneRemoteInvitation>&) override {
    if (notesInvitations_) {
      bench_.deliverNoted("invitation");
    }
  }

 private:
  NearbyRemoteGateBench& bench_;
  bool notesInvitations_;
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
        queue, [this] { timeline.push_back("start"); }, [this] { timeline.push_back("stop"); });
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
  GateWiredPhoneListener listener(*this, true);
  lumaro_mac_remote_core::PhoneRemoteServer server(listener);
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
  GateWiredPhoneListener listener(*this, false);
  lumaro_mac_remote_core::PhoneRemoteServer server(listener);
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
