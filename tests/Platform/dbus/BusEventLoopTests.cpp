// The bus thread's sd-event loop on a real thread: each kind of source it drives fires there,
// and work waited for with a bound is withdrawn or still done as its caller was told.

#include "Platform/dbus/linux/BusEventLoop.h"

#include <sys/socket.h>
#include <systemd/sd-event.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <memory>

#include "Foundation/files/Files.h"

namespace lumaro::platform {
namespace {

constexpr std::chrono::seconds kBusPatience{60};
constexpr Duration kStuckBusBound = std::chrono::milliseconds(50);

struct SourceDeleter {
  void operator()(sd_event_source* source) const { sd_event_source_disable_unref(source); }
};
using SourceHandle = std::unique_ptr<sd_event_source, SourceDeleter>;

// Each callback tells whether it ran on the bus thread.
struct Fired {
  BusEventLoop* loop = nullptr;
  std::promise<bool> timer;
  std::promise<bool> readable;
  std::promise<bool> deferred;

  static void tell(std::promise<bool>& promise, const BusEventLoop& loop) {
    try {
      promise.set_value(loop.isCurrent());
    } catch (const std::future_error&) {
      // fired again before it was turned off
    }
  }
};

TEST(BusEventLoopTest, timersReadyDescriptorsAndDeferredSourcesFireOnTheBusThread) {
  BusEventLoop loop;
  ASSERT_TRUE(loop.isRunning());
  EXPECT_FALSE(loop.isCurrent());
  int ends[2] = {-1, -1};
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends), 0);
  FileDescriptor readEnd(ends[0]);
  FileDescriptor writeEnd(ends[1]);
  Fired fired;
  fired.loop = &loop;
  SourceHandle timer;
  SourceHandle watch;
  SourceHandle defer;
  ASSERT_TRUE(loop.performAndWait(kBusPatience, [&](sd_event* event) {
    sd_event_source* source = nullptr;
    ASSERT_GE(sd_event_add_time_relative(
                  event, &source, CLOCK_MONOTONIC, 2000, 0,
                  [](sd_event_source*, std::uint64_t, void* data) {
                    auto& what = *static_cast<Fired*>(data);
                    Fired::tell(what.timer, *what.loop);
                    return 0;
                  },
                  &fired),
              0);
    timer.reset(source);
    ASSERT_GE(sd_event_add_io(
                  event, &source, readEnd.get(), EPOLLIN,
                  [](sd_event_source* self, int fd, std::uint32_t, void* data) {
                    char byte = 0;
                    while (::read(fd, &byte, 1) == 1) {
                    }
                    sd_event_source_set_enabled(self, SD_EVENT_OFF);
                    auto& what = *static_cast<Fired*>(data);
                    Fired::tell(what.readable, *what.loop);
                    return 0;
                  },
                  &fired),
              0);
    watch.reset(source);
    ASSERT_GE(sd_event_add_defer(
                  event, &source,
                  [](sd_event_source* self, void* data) {
                    sd_event_source_set_enabled(self, SD_EVENT_OFF);
                    auto& what = *static_cast<Fired*>(data);
                    Fired::tell(what.deferred, *what.loop);
                    return 0;
                  },
                  &fired),
              0);
    defer.reset(source);
  }));
  const char byte = 'r';
  ASSERT_EQ(::write(writeEnd.get(), &byte, 1), 1);
  for (auto* promise : {&fired.timer, &fired.readable, &fired.deferred}) {
    auto future = promise->get_future();
    ASSERT_EQ(future.wait_for(kBusPatience), std::future_status::ready);
    EXPECT_TRUE(future.get());
  }
  // The sources are the loop's: they go on its thread.
  EXPECT_TRUE(loop.performAndWait(kBusPatience, [&](sd_event*) {
    timer.reset();
    watch.reset();
    defer.reset();
  }));
}

TEST(BusEventLoopTest, workWaitedForWithABoundIsWithdrawnWhilePostedWorkIsStillDone) {
  BusEventLoop loop;
  std::latch release(1);
  std::atomic<bool> withdrawnRan{false};
  std::promise<void> lateWork;
  ASSERT_TRUE(loop.post([&](sd_event*) { release.wait(); }));
  // A stuck thread: work that must not start late is withdrawn; work that must be done (a
  // connection's close) is posted, waited for behind it, and done once the thread is free.
  EXPECT_FALSE(loop.performAndWait(kStuckBusBound, [&](sd_event*) { withdrawnRan = true; }));
  ASSERT_TRUE(loop.post([&](sd_event*) { lateWork.set_value(); }));
  EXPECT_FALSE(loop.performAndWait(kStuckBusBound, [](sd_event*) {}));
  release.count_down();
  EXPECT_EQ(lateWork.get_future().wait_for(kBusPatience), std::future_status::ready);
  EXPECT_TRUE(loop.performAndWait(kBusPatience, [](sd_event*) {}));
  EXPECT_FALSE(withdrawnRan);
}

}  // namespace
}  // namespace lumaro::platform
