#pragma once

// What the HCI button channel runs on in tests, on the main queue's virtual clock: the
// channel's queues, the helper's scripted service and signing information, the rights
// database and the simulated PacketLogger service. Made and run on the test's thread.

#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Kestrune/chromecast_driver/K4T4THCIController.h"
#include "Platform/authorization/sim/SimAuthorizationRights.h"
#include "Platform/code_signing/sim/SimCodeSigning.h"
#include "Platform/packet_logger/sim/SimPacketLoggerService.h"
#include "Platform/xpc/sim/SimServiceConnector.h"
#include "tests/support/VirtualWorkQueueSet.h"

namespace kestrune::test {

struct K4T4THCIHost {
  // The main queue outlives the host.
  explicit K4T4THCIHost(lumaro::VirtualMainQueue& main) : main(main) {}

  K4T4THCIController::Environment environment() { return environment(connector); }
  // The same, with the helper reached through `helper`.
  K4T4THCIController::Environment environment(lumaro::platform::ServiceConnector& helper) {
    return {.main = main,
            .queues = queueSet.factory(),
            .utility = utility,
            .helperConnector = helper,
            .signing = signing,
            .packetLogger = trace,
            .rights = rights,
            .identity = {"com.fernwick.k4t4t", 501}};
  }

  // The trace right as the helper's prepared rule leaves it: the application may obtain it.
  void placeTraceRight() {
    rights.placeRight(std::string(lumaro::platform::kPacketLoggerRightName),
                      {{"class", "user"},
                       {"group", "admin"},
                       {"authenticate-user", true},
                       {"allow-root", true},
                       {"shared", false},
                       {"timeout", 0},
                       {"identifier", "com.fernwick.k4t4t"},
                       {"requirement", "identifier \"com.fernwick.k4t4t\""}});
  }

  // The main queue and every queue of the channel until nothing is due now.
  void settle() { lumaro::VirtualWorkQueue::settle(main, queues()); }
  void advance(lumaro::Duration by) { lumaro::VirtualWorkQueue::advanceAll(main, queues(), by); }
  std::vector<lumaro::VirtualWorkQueue*> queues() {
    auto all = queueSet.queues();
    all.push_back(&utility);
    return all;
  }

  lumaro::VirtualMainQueue& main;
  lumaro::VirtualWorkQueue utility{main.virtualClock()};
  lumaro::test::VirtualWorkQueueSet queueSet{main.virtualClock()};
  lumaro::platform::SimServiceConnector connector;
  lumaro::platform::SimCodeSigning signing{lumaro::platform::CodeSigningIdentity{
      .identifier = "com.fernwick.k4t4t", .team = "AB12CD34EF"}};
  lumaro::platform::SimAuthorizationRights rights;
  lumaro::platform::SimPacketLoggerService trace{rights};
};

}  // namespace kestrune::test
