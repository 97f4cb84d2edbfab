#pragma once

// What the application hands its coordinator, filled from the application's host and the
// object graph it built. The delegate passes real threads and the system's boot session; tests
// pass virtual queues and a boot session of their own, or none.

#include <memory>
#include <optional>
#include <string>

#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/model/BridgeAppModelDependencies.h"

namespace kestrune {

class Application;
class ChromecastFeatureIntegration;
class ChromecastNativeInput;

// The Chromecast remote's facade over the application's host: the driver's bridge on its
// Bluetooth, HID and user defaults, the HCI button channel on its trace service, rights
// database, helper connection and signing information, with queues from `workQueues`. The
// bundle's "K4T4THCICandidate" flag says whether the channel may be used. Its HID monitor has
// the remote's native keys silenced through `nativeInput`, which outlives it.
std::unique_ptr<ChromecastFeatureIntegration> makeChromecastFeature(
    Application& application, const lumaro::WorkQueueFactory& workQueues,
    ChromecastNativeInput& nativeInput);

// The coordinator's dependencies over `application`, which outlives the coordinator: no initial
// audio devices, the coordinator's own action dispatcher, applications found through the
// host's workspace, and the Chromecast facade above.
BridgeAppModelDependencies bridgeAppModelDependencies(Application& application,
                                                      lumaro::WorkQueueFactory workQueues,
                                                      std::optional<std::string> bootSession);

}  // namespace kestrune
