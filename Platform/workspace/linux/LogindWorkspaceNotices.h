#pragma once

// The login manager's (systemd-logind's) notices as the workspace's: PrepareForSleep(true) is
// "will sleep" and PrepareForSleep(false) "did wake"; the session's Active property turning
// false is "session did resign active", turning true "session did become active". logind tells
// nothing of the screens, so those notices never come from here. Its connection runs on the bus
// thread (BusEventLoop), which posts into the center, which delivers on each observer's queue.
// Made and destroyed on one thread; the center and the bus thread outlive it.

#include <memory>
#include <optional>
#include <string>

#include "Foundation/Expected.h"
#include "Foundation/SystemError.h"
#include "Platform/workspace/WorkspaceNoticeSource.h"

namespace lumaro::platform {

class BusEventLoop;
class WorkspaceNotificationCenter;

class LogindWorkspaceNotices final : public WorkspaceNoticeSource {
 public:
  struct Options {
    // The bus logind answers on; none for the system bus.
    std::optional<std::string> busAddress;
    // The session to follow: its logind id, or "auto" for the session of this process.
    std::string sessionID = "auto";
  };

  // Connects and starts following on the bus thread; an error when the bus cannot be reached or
  // watched, or the bus thread does not take the connection. A session that logind does not know
  // is not followed; the sleep notices still come.
  static Expected<std::unique_ptr<LogindWorkspaceNotices>, SystemError> start(
      WorkspaceNotificationCenter& center, BusEventLoop& loop, Options options);
  // Closes the connection on the bus thread with a bounded wait; nothing is posted afterwards.
  ~LogindWorkspaceNotices() override;
  LogindWorkspaceNotices(const LogindWorkspaceNotices&) = delete;
  LogindWorkspaceNotices& operator=(const LogindWorkspaceNotices&) = delete;

  // Whether the session's activity is followed.
  bool followsSession() const;

 private:
  struct State;
  explicit LogindWorkspaceNotices(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;  // shared with the work posted to the bus thread
};

}  // namespace lumaro::platform
