#include "Platform/bluetooth/linux/BluezBus.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <systemd/sd-event.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Platform/bluetooth/linux/BluezBusMessages.h"
#include "Platform/dbus/linux/BusEventLoop.h"

namespace lumaro::platform {

namespace {

constexpr const char* kService = "org.bluez";
constexpr const char* kObjectManager = "org.freedesktop.DBus.ObjectManager";
constexpr const char* kLocalInterface = "org.freedesktop.DBus.Local";
constexpr auto kLoadTimeout = std::chrono::seconds(25);
// How long the owner waits for its connection to close on the bus thread.
constexpr auto kStopWait = std::chrono::seconds(2);

constexpr const char* kOwnerMatch =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
    "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.bluez'";
constexpr const char* kPropertiesMatch =
    "type='signal',sender='org.bluez',interface='org.freedesktop.DBus.Properties',"
    "member='PropertiesChanged',path_namespace='/org/bluez'";

std::uint64_t microseconds(Duration duration) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(duration).count());
}

BluezBus::CallOutcome callError(std::string name, std::string message) {
  return unexpected(BluezBus::CallError{std::move(name), std::move(message)});
}

// A backend's call with what its caller handed over to hear the answer: the completion (none
// when nobody waits) and, for a call that acquires a notification socket, the socket's readers.
struct BluezCallRequest {
  BluezBus::Call call{};
  std::function<void(const BluezBus::CallOutcome&)> done{};
  bool acquires = false;
  std::function<void(const Bytes&)> onPacket{};
  std::function<void()> onHangup{};
};

}  // namespace

// The block the owner, the bus thread and the work posted to either share. The cross-thread
// part is guarded by `mutex`; the bus part is the bus thread's alone; the cache part is written
// on the main queue under `cacheMutex`. The connection's callbacks find it through their
// userdata: it is closed on the bus thread, by work that holds the block, before the block goes.
struct BluezBus::Shared : std::enable_shared_from_this<BluezBus::Shared> {
  // A call waiting for its answer; owned by `pending`, found again through sd-bus's userdata.
  struct PendingCall {
    Shared* owner = nullptr;
    std::uint64_t id = 0;
    std::function<void(sd_bus_message* reply)> handler;
  };
  // An acquired notification socket, read as it becomes readable.
  struct Stream {
    Shared* owner = nullptr;
    std::uint64_t id = 0;
    int fd = -1;
    sd_event_source* source = nullptr;
    std::function<void(const Bytes&)> onPacket;
    std::function<void()> onHangup;
  };

  Shared(MainQueue& queue, BusEventLoop& loop, Options options)
      : queue(queue), loop(loop), options(std::move(options)) {}

  MainQueue& queue;
  BusEventLoop& loop;
  const Options options;

  // Cross-thread.
  std::mutex mutex;
  bool stopping = false;

  // The bus thread's.
  sd_bus_support::BusHandle bus;
  std::vector<sd_bus_support::SlotHandle> matches;
  std::map<std::uint64_t, std::unique_ptr<PendingCall>> pending;
  std::map<std::uint64_t, std::unique_ptr<Stream>> streams;
  std::uint64_t nextId = 1;
  std::uint64_t loadGeneration = 0;
  bool wasPresent = false;

  // The main queue's.
  bool alive = true;  // false once the owner is gone
  Signal<BluezUpdate> updates;
  mutable std::mutex cacheMutex;
  BluezObjectMap objects;
  BluezServiceStatus status = BluezServiceStatus::loading;

  // ---- Hand-overs ----

  // Runs `work` on the main queue unless the owner has gone by then.
  void deliver(std::function<void(Shared&)> task) {
    std::lock_guard lock(mutex);
    if (stopping) {
      return;
    }
    queue.post([weak = weak_from_this(), task = std::move(task)] {
      if (auto shared = weak.lock(); shared && shared->alive) {
        task(*shared);
      }
    });
  }

  void deliverUpdate(BluezUpdate update) {
    deliver([update = std::move(update)](Shared& shared) mutable {
      {
        std::lock_guard lock(shared.cacheMutex);
        applyBluezUpdate(shared.objects, shared.status, update);
      }
      shared.updates.emit(update);
    });
  }

  bool isStopping() {
    std::lock_guard lock(mutex);
    return stopping;
  }

  // Runs `task` on the bus thread, unless the owner has gone by then.
  void perform(std::function<void(Shared&)> task) {
    if (isStopping()) {
      return;
    }
    loop.post([shared = shared_from_this(), task = std::move(task)](sd_event*) {
      if (!shared->isStopping()) {
        task(*shared);
      }
    });
  }

  // ---- The bus thread ----

  // Connects and loads on the bus thread; a bus that cannot be reached is told of once.
  void start(sd_event* event) {
    if (!connect(event)) {
      close();
      deliverUpdate(BluezUnavailable{BluezServiceStatus::noBus});
      return;
    }
    load();
  }

  bool connect(sd_event* event) {
    auto opened = sd_bus_support::openBus(options.address);
    if (!opened) {
      return false;
    }
    bus = std::move(*opened);
    if (sd_bus_attach_event(bus.get(), event, SD_EVENT_PRIORITY_NORMAL) < 0) {
      return false;
    }
    sd_bus_slot* slot = nullptr;
    if (sd_bus_add_filter(bus.get(), &slot, &Shared::onLocalMessage, this) < 0) {
      return false;
    }
    matches.emplace_back(slot);
    if (sd_bus_add_match(bus.get(), &slot, kOwnerMatch, &Shared::onOwnerChanged, this) < 0) {
      return false;
    }
    matches.emplace_back(slot);
    if (sd_bus_match_signal(bus.get(), &slot, kService, "/", kObjectManager, "InterfacesAdded",
                            &Shared::onInterfacesAdded, this) < 0) {
      return false;
    }
    matches.emplace_back(slot);
    if (sd_bus_match_signal(bus.get(), &slot, kService, "/", kObjectManager, "InterfacesRemoved",
                            &Shared::onInterfacesRemoved, this) < 0) {
      return false;
    }
    matches.emplace_back(slot);
    if (sd_bus_add_match(bus.get(), &slot, kPropertiesMatch, &Shared::onPropertiesChanged, this) <
        0) {
      return false;
    }
    matches.emplace_back(slot);
    return true;
  }

  // The connection, the calls waiting on it and the sockets it acquired, closed in that order:
  // nothing answers or reads after this.
  void close() {
    closeConnection();
    while (!streams.empty()) {
      closeStream(streams.begin()->first);
    }
  }

  void closeConnection() {
    matches.clear();
    bus.reset();
    pending.clear();
  }

  // sd-event closes a connection that fails and tells of it only as its end, the local
  // Disconnected signal; the connection is then closed, which sd-bus answers with ECONNRESET.
  // It is dropped on a later pass, outside its own callback.
  static int onLocalMessage(sd_bus_message* message, void* userdata, sd_bus_error*) {
    auto& shared = *static_cast<Shared*>(userdata);
    if (sd_bus_message_is_signal(message, kLocalInterface, "Disconnected") <= 0) {
      return 0;
    }
    writeLog("BLUEZ BUS lost error_code=" + std::to_string(ECONNRESET));
    shared.perform([](Shared& self) { self.closeConnection(); });
    shared.deliverUpdate(BluezUnavailable{BluezServiceStatus::noBus});
    return 0;
  }

  static int onStreamReadable(sd_event_source*, int, std::uint32_t, void* userdata) {
    const auto& stream = *static_cast<Stream*>(userdata);
    stream.owner->readStream(stream.id);
    return 0;
  }

  // One packet is one notification; the end of the socket is the end of the notifications.
  void readStream(std::uint64_t id) {
    const auto found = streams.find(id);
    if (found == streams.end()) {
      return;
    }
    const Stream& stream = *found->second;
    std::uint8_t buffer[1024];
    const ssize_t size = ::recv(stream.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (size > 0) {
      deliver([packet = Bytes(buffer, buffer + size), onPacket = stream.onPacket](Shared&) {
        onPacket(packet);
      });
      return;
    }
    if (size < 0 && (errno == EAGAIN || errno == EINTR)) {
      return;
    }
    deliver([onHangup = stream.onHangup](Shared&) { onHangup(); });
    closeStream(id);
  }

  // Sends the message; `handler` gets the answer (an error message when it failed or timed out).
  void send(sd_bus_support::MessageHandle message, Duration timeout,
            std::function<void(sd_bus_message* reply)> handler) {
    auto call = std::make_unique<PendingCall>(PendingCall{this, nextId++, std::move(handler)});
    PendingCall& waiting = *call;
    if (!bus || sd_bus_message_set_auto_start(message.get(), 0) < 0 ||
        sd_bus_call_async(bus.get(), nullptr, message.get(), &Shared::onReply, &waiting,
                          microseconds(timeout)) < 0) {
      waiting.handler(nullptr);
      return;
    }
    pending.emplace(waiting.id, std::move(call));
  }

  static int onReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    auto* call = static_cast<PendingCall*>(userdata);
    Shared& owner = *call->owner;
    const std::uint64_t id = call->id;
    call->handler(reply);
    owner.pending.erase(id);
    return 0;
  }

  // bluetoothd's objects, afresh.
  void load() {
    const std::uint64_t generation = ++loadGeneration;
    sd_bus_message* raw = nullptr;
    if (!bus || sd_bus_message_new_method_call(bus.get(), &raw, kService, "/", kObjectManager,
                                               "GetManagedObjects") < 0) {
      return;
    }
    send(sd_bus_support::MessageHandle(raw), kLoadTimeout,
         [this, generation](sd_bus_message* reply) {
           if (generation != loadGeneration) {
             return;  // the owner changed since
           }
           if (reply == nullptr || sd_bus_message_is_method_error(reply, nullptr)) {
             const sd_bus_error* error = reply ? sd_bus_message_get_error(reply) : nullptr;
             const std::string_view name = error && error->name ? error->name : "";
             BluezServiceStatus status =
                 wasPresent ? BluezServiceStatus::lost : BluezServiceStatus::absent;
             if (name == "org.freedesktop.DBus.Error.AccessDenied") {
               status = BluezServiceStatus::denied;
             }
             deliverUpdate(BluezUnavailable{status});
             return;
           }
           BluezLoaded loaded;
           if (!bluez_bus::readObjects(reply, loaded.objects)) {
             writeLog("BLUEZ BUS objects_unreadable");
             deliverUpdate(BluezUnavailable{BluezServiceStatus::absent});
             return;
           }
           wasPresent = true;
           deliverUpdate(std::move(loaded));
         });
  }

  static int onOwnerChanged(sd_bus_message* message, void* userdata, sd_bus_error*) {
    auto& shared = *static_cast<Shared*>(userdata);
    const char* name = nullptr;
    const char* before = nullptr;
    const char* after = nullptr;
    if (sd_bus_message_read(message, "sss", &name, &before, &after) < 0 ||
        std::string_view(name) != kService) {
      return 0;
    }
    if (*after != '\0') {
      shared.load();
      return 0;
    }
    ++shared.loadGeneration;  // a load still under way answers for the owner that left
    shared.deliverUpdate(BluezUnavailable{shared.wasPresent ? BluezServiceStatus::lost
                                                            : BluezServiceStatus::absent});
    return 0;
  }

  static int onInterfacesAdded(sd_bus_message* message, void* userdata, sd_bus_error*) {
    auto& shared = *static_cast<Shared*>(userdata);
    const char* path = nullptr;
    BluezInterfacesAdded added;
    if (sd_bus_message_read_basic(message, 'o', &path) > 0 &&
        bluez_bus::readInterfaces(message, added.interfaces)) {
      added.path = path;
      shared.deliverUpdate(std::move(added));
    }
    return 0;
  }

  static int onInterfacesRemoved(sd_bus_message* message, void* userdata, sd_bus_error*) {
    auto& shared = *static_cast<Shared*>(userdata);
    const char* path = nullptr;
    BluezInterfacesRemoved removed;
    if (sd_bus_message_read_basic(message, 'o', &path) > 0 &&
        bluez_bus::readStrings(message, removed.interfaces)) {
      removed.path = path;
      shared.deliverUpdate(std::move(removed));
    }
    return 0;
  }

  static int onPropertiesChanged(sd_bus_message* message, void* userdata, sd_bus_error*) {
    auto& shared = *static_cast<Shared*>(userdata);
    const char* interface = nullptr;
    BluezPropertiesChanged changed;
    const char* path = sd_bus_message_get_path(message);
    if (path != nullptr && sd_bus_message_read_basic(message, 's', &interface) > 0 &&
        bluez_bus::readProperties(message, changed.changed) &&
        bluez_bus::readStrings(message, changed.invalidated)) {
      changed.path = path;
      changed.interface = interface;
      shared.deliverUpdate(std::move(changed));
    }
    return 0;
  }

  // Any thread: hands a backend's call to the bus thread.
  void request(BluezCallRequest request) {
    perform([request = std::move(request)](Shared& shared) mutable {
      shared.sendCall(std::move(request));
    });
  }

  // A backend's call, on the bus thread.
  void sendCall(BluezCallRequest request) {
    const Call& call = request.call;
    sd_bus_message* raw = nullptr;
    if (!bus || sd_bus_message_new_method_call(bus.get(), &raw, kService, call.path.c_str(),
                                               call.interface.c_str(), call.member.c_str()) < 0) {
      finish(request, callError("org.freedesktop.DBus.Error.Disconnected",
                                "The system bus cannot be reached."));
      return;
    }
    sd_bus_support::MessageHandle message(raw);
    if (bluez_bus::appendArguments(raw, call.arguments) < 0) {
      finish(request,
             callError("org.freedesktop.DBus.Error.InvalidArgs", "The arguments cannot be sent."));
      return;
    }
    const Duration timeout = call.timeout;
    send(std::move(message), timeout,
         [this, request = std::move(request)](sd_bus_message* reply) { answer(request, reply); });
  }

  void answer(const BluezCallRequest& request, sd_bus_message* reply) {
    if (reply == nullptr) {
      finish(request, callError("org.freedesktop.DBus.Error.Disconnected",
                                "The system bus cannot be reached."));
      return;
    }
    if (sd_bus_message_is_method_error(reply, nullptr)) {
      const sd_bus_error* error = sd_bus_message_get_error(reply);
      finish(request, callError(error && error->name ? error->name : "",
                                error && error->message ? error->message : ""));
      return;
    }
    const auto malformed = callError("org.freedesktop.DBus.Error.InvalidSignature",
                                     "The answer is not of the expected type.");
    Reply result;
    if (request.acquires) {
      int fd = -1;
      std::uint16_t mtu = 0;
      if (!sd_bus_message_has_signature(reply, "hq") ||
          sd_bus_message_read(reply, "hq", &fd, &mtu) < 0) {
        finish(request, malformed);
        return;
      }
      const int owned = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
      if (owned < 0) {
        finish(request, callError("org.freedesktop.DBus.Error.Failed",
                                  "The notification socket cannot be kept."));
        return;
      }
      const std::uint64_t id = nextId++;
      auto stream = std::make_unique<Stream>(
          Stream{this, id, owned, nullptr, request.onPacket, request.onHangup});
      if (sd_event_add_io(sd_bus_get_event(bus.get()), &stream->source, owned, EPOLLIN,
                          &Shared::onStreamReadable, stream.get()) < 0) {
        ::close(owned);
        finish(request, callError("org.freedesktop.DBus.Error.Failed",
                                  "The notification socket cannot be kept."));
        return;
      }
      streams.emplace(id, std::move(stream));
      result.stream = id;
    } else if (request.call.shape == ReplyShape::bytes) {
      const void* data = nullptr;
      std::size_t size = 0;
      if (!sd_bus_message_has_signature(reply, "ay") ||
          sd_bus_message_read_array(reply, 'y', &data, &size) < 0) {
        finish(request, malformed);
        return;
      }
      const auto* bytes = static_cast<const std::uint8_t*>(data);
      result.bytes = size == 0 ? Bytes{} : Bytes(bytes, bytes + size);
    }
    finish(request, result);
  }

  void finish(const BluezCallRequest& request, CallOutcome outcome) {
    if (!request.done) {
      return;
    }
    deliver([done = request.done, outcome = std::move(outcome)](Shared&) { done(outcome); });
  }

  // The socket's watch goes before the socket: it may be closed from its own callback.
  void closeStream(std::uint64_t id) {
    const auto found = streams.find(id);
    if (found != streams.end()) {
      sd_event_source_disable_unref(found->second->source);
      ::close(found->second->fd);
      streams.erase(found);
    }
  }
};

BluezBus::BluezBus(MainQueue& queue, BusEventLoop& loop, Options options)
    : shared_(std::make_shared<Shared>(queue, loop, std::move(options))) {
  if (!loop.post([shared = shared_](sd_event* event) { shared->start(event); })) {
    shared_->status = BluezServiceStatus::noBus;
  }
}

// The connection closes on the bus thread, by work that holds the shared block; should that
// thread not get to it in time, it closes there later, before the block goes. The wait is for
// the thread to come past the close.
BluezBus::~BluezBus() {
  shared_->alive = false;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  if (shared_->loop.post([shared = shared_](sd_event*) { shared->close(); })) {
    shared_->loop.performAndWait(kStopWait, [](sd_event*) {});
  }
}

BluezServiceStatus BluezBus::status() const {
  return shared_->status;
}

const BluezObjectMap& BluezBus::objects() const {
  return shared_->objects;
}

Subscription BluezBus::subscribe(std::function<void(const BluezUpdate&)> subscriber) {
  return shared_->updates.connect(std::move(subscriber));
}

void BluezBus::call(Call call) {
  shared_->request(BluezCallRequest{.call = std::move(call)});
}

void BluezBus::call(Call call, std::function<void(const CallOutcome&)> done) {
  shared_->request(BluezCallRequest{.call = std::move(call), .done = std::move(done)});
}

void BluezBus::acquire(Call call, std::function<void(const CallOutcome&)> done,
                       std::function<void(const Bytes&)> onPacket, std::function<void()> onHangup) {
  shared_->request(BluezCallRequest{.call = std::move(call),
                                    .done = std::move(done),
                                    .acquires = true,
                                    .onPacket = std::move(onPacket),
                                    .onHangup = std::move(onHangup)});
}

void BluezBus::closeStream(std::uint64_t stream) {
  shared_->perform([stream](Shared& shared) { shared.closeStream(stream); });
}

std::pair<BluezServiceStatus, BluezObjectMap> BluezBus::snapshot() const {
  std::lock_guard lock(shared_->cacheMutex);
  return {shared_->status, shared_->objects};
}

BluezServiceStatus BluezBus::currentStatus() const {
  std::lock_guard lock(shared_->cacheMutex);
  return shared_->status;
}

}  // namespace lumaro::platform
