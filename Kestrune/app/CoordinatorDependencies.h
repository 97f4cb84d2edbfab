#pragma once

// What the application hands its coordinator, filled from the application's host and the
// object graph it built. The delegate passes real threads and the system's boot session; tests
// pass virtual queues and a boot session of their own, or none.

#include <optional>
#include <string>

#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/model/BridgeAppModelDependencies.h"

namespace kestrune {

class Application;

// The coordinator's dependencies over `application`, which outlives the coordinator: no initial
// audio devices, the coordinator's own action dispatcher, and applications found through the
// host's workspace.
BridgeAppModelDependencies bridgeAppModelDependencies(Application& application,
                                                      lumaro::WorkQueueFactory workQueues,
                                                      std::optional<std::string> bootSession);

}  // namespace kestrune
