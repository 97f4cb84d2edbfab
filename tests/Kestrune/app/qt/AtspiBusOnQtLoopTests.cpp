// The connection to the accessibility bus made while Qt's loop runs on the main thread, as on the
// Linux host: Qt's loop owns GLib's default context, on which libatspi first hangs its
// connection, so no message of that connection may be dispatched on the main thread before the
// connection has moved to the AT-SPI thread's own context. libatspi is initialised once in a
// process, so each start runs in a process of its own, in the run's private desktop session.

#include <atspi/atspi.h>
#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "Platform/accessibility/linux/AtspiBus.h"
#include "tests/support/atspi/AtspiTestSession.h"

namespace lumaro::platform {
namespace {

using namespace std::chrono_literals;

// The threads that dispatched a message of libatspi's connection.
struct Dispatchers {
  std::mutex mutex;
  std::set<std::thread::id> threads;

  bool any() {
    std::lock_guard lock(mutex);
    return !threads.empty();
  }
  bool includes(std::thread::id thread) {
    std::lock_guard lock(mutex);
    return threads.contains(thread);
  }
};

DBusHandlerResult noteDispatcher(DBusConnection*, DBusMessage*, void* data) {
  auto& dispatchers = *static_cast<Dispatchers*>(data);
  std::lock_guard lock(dispatchers.mutex);
  dispatchers.threads.insert(std::this_thread::get_id());
  return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

// Exit statuses of one start.
constexpr int kNothingOnTheMainThread = 0;
constexpr int kDispatchedOnTheMainThread = 1;
constexpr int kNoAccessibilityBus = 2;
constexpr int kNeverConnected = 3;
constexpr int kNothingDispatched = 4;

// Qt's loop runs; from within it the bus is made, and a thread of the test waits for it to
// connect (the main thread waits for nothing). Messages wait on libatspi's connection for
// whichever thread dispatches it first: the connection is the one libatspi keeps for the
// process, joined here beforehand, and it has signals of its own coming back to it.
[[noreturn]] void connectWhileQtsLoopRuns(const std::string& sessionBus) {
  int argc = 1;
  char name[] = "AtspiBusOnQtLoopTests";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  DBusConnection* connection = atspi_get_a11y_bus();
  if (connection == nullptr) {
    std::_Exit(kNoAccessibilityBus);
  }
  static Dispatchers dispatchers;
  dbus_connection_add_filter(connection, &noteDispatcher, &dispatchers, nullptr);
  dbus_bus_add_match(connection, "type='signal',interface='org.lumaro.Probe'", nullptr);
  for (int signal = 0; signal < 50; ++signal) {
    DBusMessage* probe = dbus_message_new_signal("/org/lumaro/Probe", "org.lumaro.Probe", "Ping");
    dbus_connection_send(connection, probe, nullptr);
    dbus_message_unref(probe);
  }
  dbus_connection_flush(connection);

  std::unique_ptr<AtspiBus> bus;
  std::atomic<bool> connected = false;
  std::thread waiter;
  QTimer::singleShot(0, &application, [&] {
    bus = std::make_unique<AtspiBus>(AtspiBus::Options{.sessionBusAddress = sessionBus});
    waiter = std::thread([&] {
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      while (std::chrono::steady_clock::now() < deadline && !(connected && dispatchers.any())) {
        bus->perform(1s, [&] { connected = bus->isConnected(); });
        std::this_thread::sleep_for(20ms);
      }
      QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);
    });
  });
  QCoreApplication::exec();
  waiter.join();
  bus.reset();
  if (!connected) {
    std::_Exit(kNeverConnected);
  }
  if (!dispatchers.any()) {
    std::_Exit(kNothingDispatched);
  }
  std::_Exit(dispatchers.includes(std::this_thread::get_id()) ? kDispatchedOnTheMainThread
                                                              : kNothingOnTheMainThread);
}

TEST(AtspiBusOnQtLoopTest, nothingOfTheConnectionIsDispatchedOnTheMainThread) {
  const test::AtspiTestSession session;
  LUMARO_REQUIRE_ATSPI_SESSION(session);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The main thread could win the race only now and then: the start is tried several times.
  for (int start = 0; start < 10; ++start) {
    SCOPED_TRACE(start);
    EXPECT_EXIT(connectWhileQtsLoopRuns(session.sessionBus()),
                testing::ExitedWithCode(kNothingOnTheMainThread), "");
  }
}

}  // namespace
}  // namespace lumaro::platform
