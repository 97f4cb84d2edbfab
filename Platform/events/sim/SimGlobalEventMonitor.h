#pragma once

// A deterministic global event monitor for tests and machines without input monitoring: a test
// changes the modifier flags or clicks a mouse button, and every installed handler of that kind
// hears of it on a later turn of the main queue; installation can be refused, as the system does
// without the user's permission. Main queue only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/events/GlobalEventMonitor.h"

namespace lumaro {
class MainQueue;
}

namespace lumaro::platform {

class SimGlobalEventMonitor final : public GlobalEventMonitor {
 public:
  // Deliveries run on `mainQueue`, which must outlive this object.
  explicit SimGlobalEventMonitor(MainQueue& mainQueue);
  SimGlobalEventMonitor(const SimGlobalEventMonitor&) = delete;
  SimGlobalEventMonitor& operator=(const SimGlobalEventMonitor&) = delete;
  ~SimGlobalEventMonitor() override;

  std::optional<EventMonitorToken> addModifierFlagsMonitor(
      std::function<void(std::uint64_t modifierFlags)> handler) override;
  std::optional<EventMonitorToken> addMouseDownMonitor(std::function<void()> handler) override;
  std::optional<EventMonitorToken> addLeftMouseDownMonitor(std::function<void()> handler) override;
  void removeMonitor(EventMonitorToken token) override;

  // The user's modifier flags become `modifierFlags`: each monitor installed now gets them on a
  // later turn of the main queue, unless it is removed first.
  void changeModifierFlags(std::uint64_t modifierFlags);
  // A mouse button goes down in another application: each mouse-down monitor installed now (each
  // left-button one for the left button) hears of it on a later turn of the main queue, unless
  // it is removed first.
  void clickMouse(MouseButtonKind button = MouseButtonKind::left);
  // While set, installing a monitor is refused.
  void refuseInstallation(bool refusing);

  std::size_t installedMonitorCount() const;

 private:
  struct State;

  MainQueue& mainQueue_;
  std::shared_ptr<State> state_;
};

}  // namespace lumaro::platform
