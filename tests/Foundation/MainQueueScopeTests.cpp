// The main-queue scope's contract: what an owner posts, delays, repeats or hops through it runs
// on the main queue while the scope lives, in the queue's own order; once the scope ends (by
// end(), by its destruction, or from inside one of its own bodies) nothing queued through it
// runs, and a hop kept by a collaborator after the owner went does nothing.

#include "Foundation/dispatch/MainQueueScope.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"

namespace lumaro {
namespace {

using std::chrono::milliseconds;

TEST(MainQueueScope, RunsItsWorkWhileItLivesAndNoneOnceItIsGone) {
  VirtualMainQueue queue;
  std::vector<std::string> ran;
  auto scope = std::make_unique<MainQueueScope>(queue);
  scope->post([&] { ran.push_back("posted"); });
  scope->postAfter(milliseconds(100), [&] { ran.push_back("delayed"); });
  const WorkItem cancelled =
      scope->postAfter(milliseconds(50), [&] { ran.push_back("cancelled"); });
  scope->scheduleRepeating(milliseconds(40), milliseconds(40), [&] { ran.push_back("tick"); });
  cancelled.cancel();

  queue.advance(milliseconds(100));
  EXPECT_EQ(ran, (std::vector<std::string>{"posted", "tick", "tick", "delayed"}));

  scope->post([&] { ran.push_back("queued before the end"); });
  scope->postAfter(milliseconds(10), [&] { ran.push_back("delayed before the end"); });
  scope.reset();
  queue.advance(milliseconds(500));
  EXPECT_EQ(ran.size(), 4u) << "nothing queued through a destroyed scope runs";
}

TEST(MainQueueScope, EndingFromInsideABodyStopsTheRest) {
  VirtualMainQueue queue;
  MainQueueScope scope(queue);
  std::vector<int> ran;
  scope.post([&] {
    ran.push_back(1);
    scope.end();
  });
  scope.post([&] { ran.push_back(2); });
  queue.runDue();
  scope.post([&] { ran.push_back(3); });
  queue.advance(milliseconds(10));
  EXPECT_EQ(ran, std::vector<int>{1});
  EXPECT_TRUE(scope.ended());
}

TEST(MainQueueScope, AHopCarriesItsArgumentsToALaterTurnAndOutlivesItsOwnerHarmlessly) {
  VirtualMainQueue queue;
  std::vector<std::string> received;
  std::function<void(std::string, int)> callback;
  {
    MainQueueScope scope(queue);
    callback = scope.hop<std::string, int>([&](std::string text, int number) {
      received.push_back(text + " " + std::to_string(number));
    });
    callback("first", 1);
    EXPECT_TRUE(received.empty()) << "a hop never runs inline";
    queue.runDue();
    EXPECT_EQ(received, std::vector<std::string>{"first 1"});

    callback("queued", 2);  // the owner goes before the main queue's next turn
  }
  callback("after", 3);  // the collaborator still holds the callable
  queue.advance(milliseconds(10));
  EXPECT_EQ(received, std::vector<std::string>{"first 1"});
}

}  // namespace
}  // namespace lumaro
