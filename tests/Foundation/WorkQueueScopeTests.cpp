// The work-queue scope's contract: what an owner posts through it runs on its queue, in the
// queue's order, while the scope lives, and a callback handed out through it runs at once on the
// caller's queue; once the scope ends (by end(), by its destruction, or from inside one of its
// own bodies) nothing handed out through it starts, also what was queued before the end and a
// callback a collaborator kept after the owner went.

#include "Foundation/dispatch/WorkQueueScope.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"

namespace lumaro {
namespace {

TEST(WorkQueueScope, RunsItsWorkWhileItLivesAndNoneThatStartsAfterItsEnd) {
  VirtualClock clock;
  VirtualWorkQueue queue(clock);
  std::vector<std::string> ran;
  auto scope = std::make_unique<WorkQueueScope>();
  scope->post(queue, [&] { ran.push_back("first"); });
  scope->post(queue, [&] {
    ran.push_back("second, which ends the scope");
    scope->end();
  });
  scope->post(queue, [&] { ran.push_back("queued before the end"); });
  queue.post([&] { ran.push_back("the queue's own work"); });
  queue.runDue();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second, which ends the scope",
                                           "the queue's own work"}));
  EXPECT_TRUE(scope->ended());

  scope->post(queue, [&] { ran.push_back("posted after the end"); });
  queue.runDue();
  EXPECT_EQ(ran.size(), 3u);

  auto destroyed = std::make_unique<WorkQueueScope>();
  destroyed->post(queue, [&] { ran.push_back("queued before the scope went"); });
  destroyed.reset();
  queue.runDue();
  EXPECT_EQ(ran.size(), 3u) << "nothing queued through a destroyed scope runs";
}

TEST(WorkQueueScope, ACallbackRunsAtOnceWhileTheScopeLivesAndOutlivesItHarmlessly) {
  std::vector<std::string> received;
  std::function<void(std::string, int)> callback;
  {
    WorkQueueScope scope;
    callback = scope.callback<std::string, int>([&](std::string text, int number) {
      received.push_back(text + " " + std::to_string(number));
    });
    callback("first", 1);
    EXPECT_EQ(received, std::vector<std::string>{"first 1"}) << "a callback runs inline";
  }
  callback("after", 2);  // the collaborator still holds the callable
  EXPECT_EQ(received, std::vector<std::string>{"first 1"});
}

}  // namespace
}  // namespace lumaro
