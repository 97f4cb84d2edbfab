#pragma once

// A named service's listener on a Unix stream socket. The socket lies in a folder that must be
// the service's own (owned by its user, writable by no one else); its mode lets any local user
// connect, since each peer is checked at accept: its process must run the configured client
// program. Every connection is served on a thread of its own; replies are sent with
// MSG_NOSIGNAL, so a peer that left raises no SIGPIPE. Any thread.
//
// Unlike a code signature, the program check does not prove what code runs in the peer: it is
// a filter that admits the processes of one root-owned executable file.

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string_view>

#include "Foundation/Expected.h"
#include "Foundation/SystemError.h"
#include "Platform/xpc/ServiceConnection.h"

namespace lumaro::platform {

struct UnixSocketServiceSettings {
  std::filesystem::path socketPath;
  // Any local user may connect; whom the service serves, the peer check decides.
  mode_t socketMode = 0666;
  // Only processes running this program are served.
  std::filesystem::path clientExecutable;
};

// The socket of a service in a folder: "<folder>/<service name>.sock".
std::filesystem::path serviceSocketPath(const std::filesystem::path& folder,
                                        std::string_view serviceName);

// Whether the process at the other end of a connected Unix socket runs the client program:
// its credentials taken at connect (pinned by a process handle where the kernel gives one),
// its executable the same file (device and inode) as `clientExecutable`, which, with every
// folder above it, is root's and writable by no one else.
bool peerRunsClientExecutable(int socket, const std::filesystem::path& clientExecutable);

class UnixSocketServiceListener final : public ServiceListener {
 public:
  // Binds and listens, making the socket's folder (mode 0755) when missing and replacing a
  // socket left by an earlier run. Fails when the folder is not the service's own.
  static Expected<std::unique_ptr<UnixSocketServiceListener>, SystemError> open(
      UnixSocketServiceSettings settings);
  // Stops accepting, ends every connection and joins their threads.
  ~UnixSocketServiceListener() override;
  UnixSocketServiceListener(const UnixSocketServiceListener&) = delete;
  UnixSocketServiceListener& operator=(const UnixSocketServiceListener&) = delete;

  void setDelegate(ServiceListenerDelegate& delegate) override;
  void resume() override;

  struct State;

 private:
  explicit UnixSocketServiceListener(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace lumaro::platform
