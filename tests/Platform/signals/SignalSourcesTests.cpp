#include "Platform/signals/SignalSources.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <vector>

#include "Foundation/dispatch/EventLoopMainQueue.h"

namespace lumaro::platform {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct sigaction dispositionOf(int signal) {
  struct sigaction current {};
  ::sigaction(signal, nullptr, &current);
  return current;
}

TEST(SignalSourcesTest, EachDeliveryRunsTheHandlerOnTheMainQueue) {
  EventLoopMainQueue queue;
  std::vector<int> received;
  bool onQueue = true;
  SignalSources sources({SIGUSR1, SIGUSR2}, queue, [&](int signal) {
    onQueue = onQueue && queue.isCurrent();
    received.push_back(signal);
  });
  std::raise(SIGUSR2);
  std::raise(SIGUSR1);
  EXPECT_TRUE(received.empty());  // never inside the signal handler
  ASSERT_TRUE(
      queue.runUntil(queue.clock().uptime() + seconds(20), [&] { return received.size() == 2; }));
  EXPECT_EQ(received, (std::vector<int>{SIGUSR2, SIGUSR1}));
  EXPECT_TRUE(onQueue);
}

TEST(SignalSourcesTest, CancelRestoresTheDispositionsAndDropsDeliveriesNotYetHandled) {
  struct sigaction ignoring {};
  ignoring.sa_handler = SIG_IGN;
  struct sigaction before {};
  ::sigaction(SIGUSR1, &ignoring, &before);

  EventLoopMainQueue queue;
  int handled = 0;
  SignalSources sources({SIGUSR1}, queue, [&](int) { ++handled; });
  EXPECT_NE(dispositionOf(SIGUSR1).sa_handler, SIG_IGN);
  std::raise(SIGUSR1);
  sources.cancel();
  sources.cancel();
  EXPECT_EQ(dispositionOf(SIGUSR1).sa_handler, SIG_IGN);
  std::raise(SIGUSR1);  // ignored again
  queue.runUntil(queue.clock().uptime() + milliseconds(50), [] { return false; });
  EXPECT_EQ(handled, 0);

  // A later set of sources starts afresh.
  SignalSources later({SIGUSR1}, queue, [&](int) { ++handled; });
  std::raise(SIGUSR1);
  EXPECT_TRUE(queue.runUntil(queue.clock().uptime() + seconds(20), [&] { return handled == 1; }));
  later.cancel();
  ::sigaction(SIGUSR1, &before, nullptr);
}

}  // namespace
}  // namespace lumaro::platform
