#include "Platform/xpc/linux/UnixSocketServiceConnector.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/files/Files.h"
#include "Platform/xpc/ServiceFrames.h"
#include "Platform/xpc/linux/UnixSocketServiceListener.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::platform {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kServiceName = "com.example.Service";

// A service on a socket that serves one peer: it answers each request frame with what `answer`
// returns for its selector, or, given none, closes the connection.
class ScriptedSocketService {
 public:
  using Answer = std::function<std::optional<ServiceReplyMessage>(const std::string&)>;

  ScriptedSocketService(const std::filesystem::path& folder, Answer answer)
      : answer_(std::move(answer)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = serviceSocketPath(folder, kServiceName).string();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    socket_ = FileDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    EXPECT_EQ(::bind(socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)),
              0);
    EXPECT_EQ(::listen(socket_.get(), 1), 0);
    thread_ = std::thread([this] { serve(); });
  }

  ~ScriptedSocketService() {
    ::shutdown(socket_.get(), SHUT_RDWR);
    thread_.join();
  }

  std::vector<std::string> selectors() {
    std::lock_guard lock(mutex_);
    return selectors_;
  }

 private:
  void serve() {
    FileDescriptor peer(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!peer.isValid())
      return;
    ServiceFrameReader reader;
    std::uint8_t buffer[256];
    for (;;) {
      const ssize_t count = ::recv(peer.get(), buffer, sizeof(buffer), 0);
      if (count <= 0 || !reader.append(std::span(buffer, static_cast<std::size_t>(count))))
        return;
      while (auto frame = reader.nextFrame()) {
        std::string selector(frame->begin(), frame->end());
        {
          std::lock_guard lock(mutex_);
          selectors_.push_back(selector);
        }
        auto reply = answer_(selector);
        if (!reply)
          return;
        Bytes bytes = serviceReplyFrame(reply->ok, reply->detail);
        ASSERT_EQ(::send(peer.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
      }
    }
  }

  Answer answer_;
  FileDescriptor socket_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> selectors_;
};

// What a connection reported: its replies and errors in order, and how it ended.
struct ConnectionEvents {
  std::mutex mutex;
  std::vector<std::string> events;
  std::promise<void> ended;

  void add(std::string event) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(event));
  }
  void observe(ServiceClientConnection& connection) {
    connection.setInvalidationHandler([this] {
      add("invalidated");
      ended.set_value();
    });
    connection.setInterruptionHandler([this] {
      add("interrupted");
      ended.set_value();
    });
  }
  void send(ServiceClientConnection& connection, std::string_view selector) {
    connection.send(
        selector, [this](bool ok, std::string detail) { add((ok ? "true " : "false ") + detail); },
        [this, name = std::string(selector)] { add("error " + name); });
  }
  std::vector<std::string> waitForEnd() {
    EXPECT_EQ(ended.get_future().wait_for(10s), std::future_status::ready);
    std::lock_guard lock(mutex);
    return events;
  }
};

TEST(UnixSocketServiceConnectorTest, AnswersRequestsInOrderFromTheServicesUser) {
  test::TemporaryFolder folder;
  ScriptedSocketService service(folder.path(), [](const std::string& selector) {
    return std::optional(ServiceReplyMessage{selector != "b", "re " + selector});
  });
  UnixSocketServiceConnector connector(folder.path(), ::getuid());
  auto connection = connector.connectToService(kServiceName);
  ConnectionEvents events;
  events.observe(*connection);
  events.send(*connection, "a");  // sent before the connection is up
  connection->resume();
  events.send(*connection, "b");
  events.send(*connection, "c");
  // Ends once the fourth request is answered.
  std::promise<void> fourth;
  connection->send(
      "d", [&](bool, std::string) { fourth.set_value(); }, [&] { fourth.set_value(); });
  ASSERT_EQ(fourth.get_future().wait_for(10s), std::future_status::ready);
  connection->invalidate();
  EXPECT_EQ(events.waitForEnd(),
            (std::vector<std::string>{"true re a", "false re b", "true re c", "invalidated"}));
  EXPECT_EQ(service.selectors(), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(UnixSocketServiceConnectorTest, RefusesAServiceOfAnotherUserBeforeAnyRequestLeaves) {
  test::TemporaryFolder folder;
  ScriptedSocketService service(folder.path(), [](const std::string&) {
    return std::optional(ServiceReplyMessage{true, "ok"});
  });
  UnixSocketServiceConnector connector(folder.path(), ::getuid() + 1);
  auto connection = connector.connectToService(kServiceName);
  ConnectionEvents events;
  events.observe(*connection);
  events.send(*connection, "a");
  connection->resume();
  EXPECT_EQ(events.waitForEnd(), (std::vector<std::string>{"error a", "invalidated"}));
  EXPECT_TRUE(service.selectors().empty());
  // Later requests fail at once.
  events.send(*connection, "b");
  EXPECT_EQ(events.events.back(), "error b");
}

TEST(UnixSocketServiceConnectorTest, AMissingServiceEndsTheConnection) {
  test::TemporaryFolder folder;
  UnixSocketServiceConnector connector(folder.path(), ::getuid());
  auto connection = connector.connectToService(kServiceName);
  ConnectionEvents events;
  events.observe(*connection);
  connection->resume();
  events.send(*connection, "a");
  EXPECT_EQ(events.waitForEnd(), (std::vector<std::string>{"error a", "invalidated"}));
}

TEST(UnixSocketServiceConnectorTest, AServiceThatGoesAwayInterruptsAndFailsWhatIsOutstanding) {
  test::TemporaryFolder folder;
  ScriptedSocketService service(folder.path(), [](const std::string& selector) {
    return selector == "a" ? std::optional(ServiceReplyMessage{true, "ok"}) : std::nullopt;
  });
  UnixSocketServiceConnector connector(folder.path(), ::getuid());
  auto connection = connector.connectToService(kServiceName);
  ConnectionEvents events;
  events.observe(*connection);
  connection->resume();
  events.send(*connection, "a");
  events.send(*connection, "b");
  EXPECT_EQ(events.waitForEnd(), (std::vector<std::string>{"true ok", "error b", "interrupted"}));
}

sockaddr_un listenerTestAddress(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.string().size() + 1);
  return address;
}

// Whether a peer that connects to `path` now reaches a listening socket.
bool listenerConnectsAt(const std::filesystem::path& path) {
  const sockaddr_un address = listenerTestAddress(path);
  FileDescriptor peer(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  return ::connect(peer.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

// A peer finds the listener's socket at its path only once the service is published, serving
// (until then a socket left by an earlier run stays), and not after the listener has gone.
TEST(UnixSocketServiceListenerTest, TheSocketIsAtItsPathOnlyWhileTheServiceServes) {
  test::TemporaryFolder folder;
  const std::filesystem::path path = serviceSocketPath(folder.path() / "run", kServiceName);
  std::filesystem::create_directories(path.parent_path());
  {
    const sockaddr_un address = listenerTestAddress(path);
    FileDescriptor left(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(::bind(left.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  }
  auto listener = UnixSocketServiceListener::open(
      {.socketPath = path, .clientGroup = ::getgid(), .clientExecutable = "/bin/true"});
  ASSERT_TRUE(listener.has_value());
  EXPECT_FALSE(listenerConnectsAt(path));
  (*listener)->resume();
  EXPECT_FALSE(listenerConnectsAt(path));
  ASSERT_TRUE((*listener)->publish().has_value());
  EXPECT_TRUE(listenerConnectsAt(path));
  listener->reset();
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace lumaro::platform
