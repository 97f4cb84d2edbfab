// Bringing the coordinator to life and taking it down: the start, with the desktop observers it
// installs; and the stop, whose first group of steps runs on every call and whose second group
// only while started.

#include "Kestrune/model/lifecycle/Lifecycle.h"

#include <string>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/model/lifecycle/LifecyclePort.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

using lumaro::platform::WorkspaceNotification;

namespace {

// The desktop changes that end every held or half-recognised press, in the order they are
// observed.
constexpr WorkspaceNotification kButtonLifecycleNotifications[] = {
    WorkspaceNotification::willSleep,
    WorkspaceNotification::didActivateApplication,
    WorkspaceNotification::sessionDidResignActive,
};

}  // namespace

Lifecycle::Lifecycle(Services services, LifecyclePort& port)
    : mainQueue_(services.mainQueue),
      workspace_(services.workspace),
      bundle_(services.bundle),
      port_(port) {}

// The observers end with the role: a notice already queued for them does not run.
Lifecycle::~Lifecycle() = default;

void Lifecycle::startIfNeeded() {
  if (started_) {
    return;
  }
  started_ = true;
  port_.startRoads();

  lumaro::platform::WorkspaceNotificationCenter& notices = workspace_.notificationCenter();
  for (WorkspaceNotification notification : kButtonLifecycleNotifications) {
    buttonObservers_.push_back(notices.addObserver(
        notification, mainQueue_, [this] { port_.endButtonInteractions("environment_changed"); }));
  }
  terminationObserver_ =
      notices.addObserver(WorkspaceNotification::willTerminate, mainQueue_, [this] { stop(); });

  lumaro::writeLog("APP START version=" + bundle_.shortVersion().value_or("development"));
}

void Lifecycle::stop() {
  // Safe to repeat: the delegate and the will-terminate observer may both stop.
  buttonObservers_.clear();
  port_.stopHelpers();
  if (!started_) {
    return;
  }
  started_ = false;
  port_.stopRoads();
  terminationObserver_.reset();
  lumaro::writeLog("APP STOP");
}

}  // namespace kestrune
