// The permission reader on a real thread of its own, as the application makes it: questions
// asked from two threads are answered on the reader's queue and handed to the main queue. Also
// built and run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/hid/RuntimePermissionPoll.h"

namespace kestrune {
namespace {

TEST(RuntimePermissionReaderThreadTest, QuestionsFromTwoThreadsAreAnsweredOnTheMainQueue) {
  lumaro::VirtualMainQueue main;
  lumaro::ThreadWorkQueue permissions{std::string(RuntimePermissionReader::queueLabel)};
  std::atomic<int> offQueue = 0;
  auto onQueue = [&permissions, &offQueue](bool answer) {
    return [&permissions, &offQueue, answer] {
      offQueue += permissions.isCurrent() ? 0 : 1;
      return answer;
    };
  };
  RuntimePermissionReader reader(permissions, main, onQueue(true), onQueue(false));

  constexpr int kEach = 50;
  std::vector<RuntimePermissionSnapshot> answers;
  std::vector<std::thread> askers;
  for (int asker = 0; asker < 2; ++asker) {
    askers.emplace_back([&reader, &answers, &main, asker] {
      for (int i = 0; i < kEach; ++i) {
        reader.query(asker == 1, [&answers, &main](RuntimePermissionSnapshot snapshot) {
          EXPECT_TRUE(main.isCurrent());
          answers.push_back(snapshot);
        });
      }
    });
  }
  for (auto& asker : askers) {
    asker.join();
  }
  // The answers cross from the reader's thread; a distant bound only.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (answers.size() < 2 * kEach && std::chrono::steady_clock::now() < deadline) {
    main.runDue();
    std::this_thread::yield();
  }
  ASSERT_EQ(answers.size(), 2u * kEach);
  EXPECT_EQ(offQueue.load(), 0);
  EXPECT_EQ(std::count(answers.begin(), answers.end(), RuntimePermissionSnapshot{true, false}),
            2 * kEach);
}

}  // namespace
}  // namespace kestrune
