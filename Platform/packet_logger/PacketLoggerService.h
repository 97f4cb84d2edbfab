#pragma once

// The system's Bluetooth HCI trace service: a privileged connection that exchanges dictionaries
// (key to Boolean, data or a value of another kind) and delivers what the service sends, unasked
// or as the reply to a message, on the connection's target queue. The service demands an
// authorization for the trace right before it streams PacketLogger records. Backend:
// SimPacketLoggerService (in memory, scriptable); both hosts run it, since the kernel's HCI
// monitor channel needs a Bluetooth kernel and CAP_NET_RAW.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "Foundation/Bytes.h"
#include "Foundation/dispatch/WorkQueue.h"

namespace lumaro::platform {

// The service's name, and the right a client must hold for the trace.
inline constexpr std::string_view kPacketLoggerServiceName = "com.apple.bluetooth.BTPacketLogger";
inline constexpr std::string_view kPacketLoggerRightName = "com.apple.PacketLogger.HCI";

// A dictionary value that is neither a Boolean nor data (a number, a string ...).
struct PacketLoggerOtherValue {
  friend bool operator==(const PacketLoggerOtherValue&, const PacketLoggerOtherValue&) = default;
};
using PacketLoggerValue = std::variant<bool, Bytes, PacketLoggerOtherValue>;
using PacketLoggerDictionary = std::map<std::string, PacketLoggerValue, std::less<>>;

// The connection's errors: the service went away for a while, or the connection is unusable.
enum class PacketLoggerError { interrupted, invalid };

// An object that is neither a dictionary nor an error.
struct PacketLoggerOtherObject {
  friend bool operator==(const PacketLoggerOtherObject&, const PacketLoggerOtherObject&) = default;
};

using PacketLoggerObject =
    std::variant<PacketLoggerDictionary, PacketLoggerError, PacketLoggerOtherObject>;
using PacketLoggerHandler = std::function<void(PacketLoggerObject)>;

// One connection to the service. Its handlers run on the target queue it was made with; after
// cancel() none runs. Call it on that queue.
class PacketLoggerConnection {
 public:
  virtual ~PacketLoggerConnection() = default;

  // Installs the handler of what the service sends unasked and of the connection's errors.
  // Before activate().
  virtual void setEventHandler(PacketLoggerHandler handler) = 0;
  virtual void activate() = 0;
  // Sends a message; the service's answer, or an error, reaches `reply` once.
  virtual void send(PacketLoggerDictionary message, PacketLoggerHandler reply) = 0;
  // Ends the connection; nothing is delivered afterwards.
  virtual void cancel() = 0;
};

class PacketLoggerService {
 public:
  virtual ~PacketLoggerService() = default;

  // A privileged connection to the service, not yet active, whose handlers run on
  // `targetQueue`; the queue outlives the connection. Any thread.
  virtual std::unique_ptr<PacketLoggerConnection> connect(WorkQueue& targetQueue) = 0;
};

}  // namespace lumaro::platform
