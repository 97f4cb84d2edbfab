#pragma once

// A named service's listener on a Unix stream socket. The socket lies in a folder that must be
// the service's own (owned by its user, writable by no one else) and is reached as a root
// daemon's socket is: mode 0660, owned by a group of the service's own. Each peer is checked at
// accept, before a byte is read: its credentials must name root or a member of that group, and
// its process must run the configured client program. Peers are served at most so many at once,
// in all and per user id; one that sends nothing for the idle time, or takes longer than that
// over one request, is dropped. Every connection is served on a thread of its own; replies are
// sent with MSG_NOSIGNAL, so a peer that left raises no SIGPIPE. When the process runs out of
// descriptors the listener keeps accepting, with one spare descriptor, only to close what it
// accepts, and backs off when even that fails. Any thread.
//
// Unlike a code signature, the program check does not prove what code runs in the peer (a
// dynamically linked program runs what a preloaded library brings): it is a second filter behind
// the credentials, and admits the processes of one root-owned executable file.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

#include "Foundation/Expected.h"
#include "Foundation/SystemError.h"
#include "Platform/xpc/ServiceConnection.h"

namespace lumaro::platform {

struct UnixSocketServiceSettings {
  std::filesystem::path socketPath;
  // Root and the members of `clientGroup` may connect; others are kept out by the mode and are
  // refused by the credentials check should they reach the socket anyway.
  mode_t socketMode = 0660;
  gid_t clientGroup = 0;
  // Only processes running this program are served.
  std::filesystem::path clientExecutable;
  // Peers served at once, in all (never more than the descriptors the process may open leave
  // beside those its own work needs) and per user id.
  std::size_t maximumConnections = 64;
  std::size_t maximumConnectionsPerUser = 8;
  // A peer that sends nothing, takes no reply, or takes longer over the frame of one request,
  // for this long is dropped.
  std::chrono::milliseconds idleTimeout = std::chrono::seconds(150);
};

// The socket of a service in a folder: "<folder>/<service name>.sock".
std::filesystem::path serviceSocketPath(const std::filesystem::path& folder,
                                        std::string_view serviceName);

// Whether the credentials the peer of a connected Unix socket had at connect name root, or a
// member of `group` (its group or one of its supplementary groups).
bool peerIsRootOrMemberOf(int socket, gid_t group);

// Whether the process at the other end of a connected Unix socket runs the client program:
// its credentials taken at connect (pinned by a process handle where the kernel gives one),
// its executable the same file (device and inode) as `clientExecutable`, which, with every
// folder above it, is root's and writable by no one else.
bool peerRunsClientExecutable(int socket, const std::filesystem::path& clientExecutable);

class UnixSocketServiceListener final : public ServiceListener {
 public:
  // Binds and listens under a name of its own beside the socket's path, making the socket's
  // folder (mode 0755) when missing; the socket gets the settings' mode and group. Fails when the
  // folder is not the service's own, or when a file that is no socket is in the way.
  static Expected<std::unique_ptr<UnixSocketServiceListener>, SystemError> open(
      UnixSocketServiceSettings settings);
  // Stops accepting, ends every connection and joins their threads.
  ~UnixSocketServiceListener() override;
  UnixSocketServiceListener(const UnixSocketServiceListener&) = delete;
  UnixSocketServiceListener& operator=(const UnixSocketServiceListener&) = delete;

  void setDelegate(ServiceListenerDelegate& delegate) override;
  void resume() override;
  // Moves the socket to its path, replacing one left by an earlier run; done once the service
  // has resumed and has nothing left to start, so that a peer that finds the socket finds the
  // service serving.
  Expected<void, SystemError> publish();

  struct State;

 private:
  explicit UnixSocketServiceListener(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace lumaro::platform
