#pragma once

// The Siri Remote's own application switcher, as the button road keeps it: the system switcher's
// key session, the operation that opened it with the application in front then and its six
// counters, its finish with the lines it writes, and the visibility probes that follow a
// confirmed finish. This build has no Siri Remote adapter to open it; the common phrases finish
// one that is open. Main queue only: the probes of a finish end with the switcher.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Signal.h"
#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/MainQueueScope.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro
namespace lumaro::platform {
class Accessibility;
class InputSession;
class WindowList;
class Workspace;
}  // namespace lumaro::platform

namespace kestrune {

class AppSwitcherSession;
class ThreadPause;

class SiriRemoteAppSwitcher {
 public:
  // Each outlives the switcher.
  struct Services {
    lumaro::MainQueue& mainQueue;
    lumaro::platform::InputSession& inputEvents;
    ThreadPause& pause;
    lumaro::platform::Workspace& workspace;
    lumaro::platform::Accessibility& accessibility;
    const lumaro::platform::WindowList& windowList;
  };

  explicit SiriRemoteAppSwitcher(Services services);
  ~SiriRemoteAppSwitcher();
  SiriRemoteAppSwitcher(const SiriRemoteAppSwitcher&) = delete;
  SiriRemoteAppSwitcher& operator=(const SiriRemoteAppSwitcher&) = delete;

  // Emitted by each finish, before the key session is dismissed.
  lumaro::Signal<>& finishing() { return finishing_; }

  // The system switcher's key session, which the switcher's steps post through.
  AppSwitcherSession& session() { return *session_; }
  bool isActive() const;

  // Opens an operation for the remote, from the application that was in front (none when
  // unknown); it is numbered after the operations before it. Each Tab step it takes is counted.
  void open(const std::optional<lumaro::Uuid>& profileID, std::optional<std::string> origin);
  void countTab();

  // Ends the operation with the reason: the session dismissed, the ending (and for a confirmed
  // one the visibility probes) logged, the operation and its counters forgotten; the operation
  // count stays.
  void finish(std::string_view reason, bool confirmed);
  // The six counters and the milliseconds since the operation opened.
  std::string summary() const;

 private:
  void resetDiagnostics();
  // One visibility probe after a confirmed finish (index 0 to 3, at 0, 150, 500 and 1000 ms);
  // each but the last schedules the next with the target it found.
  void scheduleVisibilityProbe(const std::string& operationID, const std::string& origin,
                               const std::string& summary, std::size_t probeIndex,
                               std::optional<std::string> targetBundleIdentifier);

  lumaro::MainQueue& mainQueue_;
  lumaro::platform::Workspace& workspace_;
  lumaro::platform::Accessibility& accessibility_;
  const lumaro::platform::WindowList& windowList_;
  lumaro::Signal<> finishing_;

  std::optional<std::string> originBundleIdentifier_;
  std::optional<std::uint64_t> operationID_;
  std::uint64_t operationCounter_ = 0;
  std::optional<lumaro::Uuid> profileID_;
  std::optional<lumaro::MonotonicTime> startedUptime_;
  int tabCount_ = 0;
  int touchNavigationSteps_ = 0;
  int buttonLeftCount_ = 0;
  int buttonRightCount_ = 0;
  int touchConfirmationCount_ = 0;
  int buttonConfirmationCount_ = 0;

  std::unique_ptr<AppSwitcherSession> session_;
  // For the probes, which are posted without a slot: a chain is not tied to an operation.
  // Declared last: ends first.
  lumaro::MainQueueScope queued_;
};

}  // namespace kestrune
