#pragma once

// Connections to a named service's Unix stream socket, "<folder>/<service name>.sock". Before
// any request leaves, the connection checks the service itself: the process that listens must
// run as the service's user (root for the privileged helper); any other peer ends the
// connection. Requests are answered in the order they were sent, each once; every connection
// reads on a thread of its own, where its replies and handlers run. Any thread.

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string_view>

#include "Platform/xpc/ServiceClient.h"

namespace lumaro::platform {

class UnixSocketServiceConnector final : public ServiceConnector {
 public:
  explicit UnixSocketServiceConnector(std::filesystem::path folder, uid_t serviceUser = 0)
      : folder_(std::move(folder)), serviceUser_(serviceUser) {}

  std::shared_ptr<ServiceClientConnection> connectToService(std::string_view name) override;

 private:
  std::filesystem::path folder_;
  uid_t serviceUser_;
};

}  // namespace lumaro::platform
