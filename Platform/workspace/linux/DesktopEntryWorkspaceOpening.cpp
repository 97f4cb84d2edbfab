// Opening an application from its desktop entry: finding the instance that runs already,
// starting the entry's program through the launcher, and waiting, bounded, for the application's
// window. Every step runs on the launch queue; the completion is posted to the main queue.

#include <algorithm>
#include <system_error>

#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/SerialQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Platform/workspace/linux/DesktopEntryWorkspace.h"

namespace lumaro::platform {

namespace {

// The launch-failed status of the system's launch services: the program ended before its
// application was there.
SystemError applicationEndedError() {
  return SystemError{"NSOSStatusErrorDomain", -10810,
                     "the application ended before it showed a window"};
}

bool isSameFile(const std::filesystem::path& left, const std::filesystem::path& right) {
  std::error_code error;
  return left == right || std::filesystem::equivalent(left, right, error);
}

}  // namespace

// One open on its way; read and written by its steps alone, one at a time.
struct DesktopEntryWorkspace::PendingOpen {
  std::uint64_t number = 0;
  std::filesystem::path location;
  ApplicationOpenConfiguration configuration;
  OpenCompletion completion;
  // The started program's process; none before it started, or when the desktop started it
  // without one.
  std::optional<std::int32_t> process;
  lumaro::MonotonicTime deadline{};
  // When the started program was first seen ended.
  std::optional<lumaro::MonotonicTime> endedAt;
};

void DesktopEntryWorkspace::openApplication(const std::filesystem::path& location,
                                            ApplicationOpenConfiguration configuration,
                                            OpenCompletion completion) const {
  if (!opening_) {
    std::lock_guard lock(opensMutex_);
    if (!callbacks_) {
      callbacks_ = std::make_unique<lumaro::SerialQueue>("workspace.open-callbacks");
    }
    callbacks_->async([completion = std::move(completion)] {
      completion(std::nullopt, applicationNotFoundError());
    });
    return;
  }
  auto open = std::make_shared<PendingOpen>();
  open->location = location;
  open->configuration = configuration;
  open->completion = std::move(completion);
  {
    std::lock_guard lock(opensMutex_);
    open->number = nextOpen_++;
  }
  scheduleOpenStep(open, lumaro::Duration::zero(), &DesktopEntryWorkspace::startOpen);
}

std::optional<std::int32_t> DesktopEntryWorkspace::runningInstance(
    const std::filesystem::path& location) const {
  for (const auto& entry : runningApplications()) {
    if (!entry.isTerminated && entry.bundleLocation &&
        isSameFile(*entry.bundleLocation, location)) {
      return entry.application.processIdentifier;
    }
  }
  return std::nullopt;
}

void DesktopEntryWorkspace::startOpen(const std::shared_ptr<PendingOpen>& open) const {
  if (!open->configuration.createsNewApplicationInstance) {
    if (const auto running = runningInstance(open->location)) {
      finishOpen(open, running, std::nullopt);
      return;
    }
  }
  auto launched = opening_->launcher->launch(open->location);
  if (!launched) {
    finishOpen(open, std::nullopt, std::move(launched.error()));
    return;
  }
  open->process = launched->processIdentifier;
  if (!windows_) {
    // Nothing tells when the application is there: it is, as far as anyone can see.
    finishOpen(open, open->process, std::nullopt);
    return;
  }
  open->deadline = now() + kWindowWait;
  scheduleOpenStep(open, kWindowPoll, &DesktopEntryWorkspace::watchOpen);
}

void DesktopEntryWorkspace::watchOpen(const std::shared_ptr<PendingOpen>& open) const {
  const lumaro::MonotonicTime at = now();
  if (open->process) {
    const auto owners = windows_->owners();
    const bool shown =
        owners && std::ranges::any_of(*owners, [&open](const DesktopWindowOwner& owner) {
          return owner.processIdentifier == *open->process;
        });
    if (shown) {
      finishOpen(open, open->process, std::nullopt);
      return;
    }
  }
  const bool ended = open->process && opening_->launcher->hasEnded(*open->process);
  if (ended && !open->endedAt) {
    open->endedAt = at;
  }
  // A program that handed over to another process, or that the desktop started without one,
  // leaves the application of its entry.
  if (!open->process || ended) {
    if (const auto running = runningInstance(open->location)) {
      finishOpen(open, running, std::nullopt);
      return;
    }
  }
  if (ended && at - *open->endedAt >= kHandOverWait) {
    finishOpen(open, std::nullopt, applicationEndedError());
    return;
  }
  if (at >= open->deadline && !ended) {
    // Still running without a window: it is there, whether or not it ever shows one.
    finishOpen(open, open->process, std::nullopt);
    return;
  }
  scheduleOpenStep(open, kWindowPoll, &DesktopEntryWorkspace::watchOpen);
}

void DesktopEntryWorkspace::scheduleOpenStep(
    const std::shared_ptr<PendingOpen>& open, lumaro::Duration delay,
    void (DesktopEntryWorkspace::*step)(const std::shared_ptr<PendingOpen>&) const) const {
  std::lock_guard lock(opensMutex_);
  if (ending_) {
    return;
  }
  // The workspace waits for a running step before it ends, and cancels those not yet started.
  openSteps_.insert_or_assign(open->number, opening_->launches.postAfter(delay, [this, open, step] {
    (this->*step)(open);
  }));
}

void DesktopEntryWorkspace::finishOpen(const std::shared_ptr<PendingOpen>& open,
                                       std::optional<std::int32_t> processIdentifier,
                                       std::optional<SystemError> error) const {
  if (processIdentifier && open->configuration.activates && windows_) {
    windows_->activate(*processIdentifier);
  }
  {
    std::lock_guard lock(opensMutex_);
    openSteps_.erase(open->number);
  }
  opening_->mainQueue.post([completion = std::move(open->completion), processIdentifier,
                            error = std::move(error)] { completion(processIdentifier, error); });
}

lumaro::MonotonicTime DesktopEntryWorkspace::now() const {
  return opening_->mainQueue.clock().uptime();
}

}  // namespace lumaro::platform
