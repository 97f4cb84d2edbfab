#include "Kestrune/keyboard/ScrollRegionTargetStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace kestrune {
namespace {

ScrollRegionTarget region(std::string identifier) {
  return {"AXScrollArea",
          std::move(identifier),
          "",
          "AXGroup",
          NormalizedAccessibilityFrame{0, 0.1, 1, 0.9},
          ScrollRegionTarget::Source::learned,
          ScrollRegionTarget::Strategy::lineWheel};
}

TEST(ScrollRegionTargetStore, ReplaceKeepsOnlyTheNewTargetsTheLaterOfTwoWinning) {
  ScrollRegionTargetStore store;
  EXPECT_EQ(store.target("com.example.chat"), std::nullopt);

  store.replace({{"com.example.chat", region("old")}, {"com.example.notes", region("notes")}});
  store.replace({{"com.example.chat", region("first")},
                 {"com.example.mail", region("inbox")},
                 {"com.example.chat", region("second")}});
  EXPECT_EQ(store.target("com.example.chat"), region("second"));
  EXPECT_EQ(store.target("com.example.mail"), region("inbox"));
  EXPECT_EQ(store.target("com.example.notes"), std::nullopt);
  // Bundle identifiers are taken exactly as given.
  for (const char* other : {"com.Example.chat", "com.example.chat ", " com.example.chat", ""}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(store.target(other), std::nullopt);
  }

  store.replace({});
  EXPECT_EQ(store.target("com.example.chat"), std::nullopt);
}

TEST(ScrollRegionTargetStore, ReadersOnOtherThreadsSeeTheOldMapOrTheNewOne) {
  ScrollRegionTargetStore store;
  store.replace({{"com.example.chat", region("a")}, {"com.example.mail", region("a")}});
  std::atomic<bool> done = false;
  std::atomic<int> unexpected = 0;
  std::vector<std::thread> readers;
  for (int i = 0; i < 2; ++i) {
    readers.emplace_back([&] {
      while (!done) {
        auto target = store.target("com.example.chat");
        if (!target || (target->identifier != "a" && target->identifier != "b")) {
          ++unexpected;
        }
      }
    });
  }
  for (int i = 0; i < 2000; ++i) {
    const char* identifier = i % 2 == 0 ? "b" : "a";
    store.replace(
        {{"com.example.mail", region(identifier)}, {"com.example.chat", region(identifier)}});
  }
  done = true;
  for (auto& reader : readers) {
    reader.join();
  }
  EXPECT_EQ(unexpected, 0);
}

}  // namespace
}  // namespace kestrune
