#pragma once

// The connection to bluetoothd over the system bus, shared by the Bluetooth backends over BlueZ.
// The D-Bus connection is its own and runs on the bus thread (BusEventLoop, which the other
// system-bus clients share): there it follows org.bluez's owner, loads bluetoothd's objects with
// GetManagedObjects, follows their change signals, sends the backends' calls with their
// time-outs and reads the notification sockets they acquire. What it learns reaches the main
// queue in the order it learned it; there this object keeps the object cache the backends read
// and tells its subscribers what changed. The composition root makes it after the bus thread,
// hands it to the backends and destroys it after them. Main queue only, except where a member
// says otherwise.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Expected.h"
#include "Foundation/Signal.h"
#include "Foundation/Time.h"
#include "Platform/bluetooth/linux/BluezObjects.h"

namespace lumaro {
class MainQueue;
}

namespace lumaro::platform {

class BusEventLoop;

class BluezBus final {
 public:
  struct Options {
    // The system bus's address; none for the system's own.
    std::optional<std::string> address;
  };

  // A call's arguments, in the few shapes bluetoothd's methods take here.
  struct NoArguments {};
  // An empty options dictionary (ReadValue, AcquireNotify).
  struct EmptyOptions {};
  // SetDiscoveryFilter: Low Energy only, duplicate reports off, and the service UUIDs (all
  // services without a list).
  struct DiscoveryFilter {
    std::optional<std::vector<std::string>> uuids;
  };
  // WriteValue: the value and the write type ("request" or "command").
  struct WriteArguments {
    Bytes value;
    std::string type;
  };
  using Arguments = std::variant<NoArguments, EmptyOptions, DiscoveryFilter, WriteArguments>;

  // What a call's answer is read as.
  enum class ReplyShape {
    none,   // nothing is read
    bytes,  // "ay"
  };

  struct CallError {
    std::string name;  // the D-Bus error name
    std::string message;
  };
  struct Reply {
    std::optional<Bytes> bytes;
    // The socket acquire() got, to be closed with closeStream().
    std::optional<std::uint64_t> stream;
  };
  using CallOutcome = Expected<Reply, CallError>;

  struct Call {
    std::string path{};
    std::string interface {};
    std::string member{};
    Arguments arguments{};
    ReplyShape shape = ReplyShape::none;
    Duration timeout = std::chrono::seconds(25);
  };

  // Connects on the bus thread, which outlives this object, and returns at once: the cache
  // reads as loading until the first answer comes.
  BluezBus(MainQueue& queue, BusEventLoop& loop, Options options);
  // Closes the connection on the bus thread with a bounded wait; nothing is delivered
  // afterwards.
  ~BluezBus();
  BluezBus(const BluezBus&) = delete;
  BluezBus& operator=(const BluezBus&) = delete;

  BluezServiceStatus status() const;
  const BluezObjectMap& objects() const;
  // Each update once it is applied to the cache, as applyBluezUpdate() left it.
  [[nodiscard]] Subscription subscribe(std::function<void(const BluezUpdate&)> subscriber);

  // Sends a method call to org.bluez whose answer nobody waits for.
  void call(Call call);
  // Sends a method call to org.bluez; `done` gets the outcome on the main queue on a later turn.
  // An answer that is not of the call's shape is an error
  // ("org.freedesktop.DBus.Error.InvalidSignature").
  void call(Call call, std::function<void(const CallOutcome&)> done);
  // Sends a call answered with a notification socket ("hq", as AcquireNotify answers), whatever
  // the call's shape: `done` gets the socket as the reply's stream. From then on each packet
  // (one notification) reaches `onPacket` and the socket's end `onHangup`, on the main queue
  // after `done`, until the socket is closed.
  void acquire(Call call, std::function<void(const CallOutcome&)> done,
               std::function<void(const Bytes&)> onPacket, std::function<void()> onHangup);
  // Closes an acquired socket; nothing more is delivered from it.
  void closeStream(std::uint64_t stream);

  // Any thread: the cache and the status as the main queue has them now.
  std::pair<BluezServiceStatus, BluezObjectMap> snapshot() const;
  // Any thread: the status as the main queue has it now.
  BluezServiceStatus currentStatus() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace lumaro::platform
