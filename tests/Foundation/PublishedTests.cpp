#include "Foundation/Signal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lumaro {
namespace {

TEST(Published, DeliversCurrentValueThenWillChangeAndDidChangeInOrder) {
  Published<int> value(1);
  std::vector<std::string> events;
  auto will = value.onWillChange([&](const int& incoming) {
    events.push_back("will old=" + std::to_string(value.get()) +
                     " new=" + std::to_string(incoming));
  });
  auto did = value.subscribe(
      [&](const int& current) { events.push_back("did " + std::to_string(current)); });
  value = 2;
  value = 2;  // equal values still notify
  EXPECT_EQ(events, (std::vector<std::string>{"did 1", "will old=1 new=2", "did 2",
                                              "will old=2 new=2", "did 2"}));
}

TEST(Published, SubscriptionEndsWhenItsTokenIsReleased) {
  Published<std::string> name("a");
  int calls = 0;
  {
    auto token = name.onDidChange([&](const std::string&) { ++calls; });
    name = "b";
  }
  name = "c";
  EXPECT_EQ(calls, 1);

  auto token = name.onDidChange([&](const std::string&) { ++calls; });
  token.reset();
  name = "d";
  EXPECT_EQ(calls, 1);
}

TEST(Signal, SubscriberRemovedDuringEmissionIsNotCalledAfterwards) {
  Signal<int> signal;
  std::vector<std::string> calls;
  Subscription second;
  auto first = signal.connect([&](int) {
    calls.push_back("first");
    second.reset();
  });
  second = signal.connect([&](int) { calls.push_back("second"); });
  signal.emit(1);
  signal.emit(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "first"}));
  EXPECT_EQ(signal.subscriberCount(), 1u);
}

TEST(Signal, EmissionMeetsSubscribersAsTheyStoodWhenItBegan) {
  Signal<int> signal;
  std::vector<std::string> calls;
  Subscription late;
  Subscription self;
  auto first = signal.connect([&](int value) {
    calls.push_back("first " + std::to_string(value));
    if (value == 1) {
      late = signal.connect([&](int heard) { calls.push_back("late " + std::to_string(heard)); });
      signal.emit(2);  // a nested emission: the new subscriber hears it, and the next ones
    }
  });
  self = signal.connect([&](int value) {
    calls.push_back("self " + std::to_string(value));
    self.reset();  // ends itself while the outer emission still walks the list
  });
  signal.emit(1);
  signal.emit(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "first 2", "self 2", "late 2", "first 3",
                                             "late 3"}));
  EXPECT_EQ(signal.subscriberCount(), 2u);
  EXPECT_FALSE(self.isActive());
  EXPECT_TRUE(late.isActive());
}

TEST(Signal, SubscriberMayEndTheSignalItHears) {
  auto signal = std::make_unique<Signal<>>();
  std::vector<std::string> calls;
  auto first = signal->connect([&] {
    calls.emplace_back("first");
    signal.reset();
  });
  auto second = signal->connect([&] { calls.emplace_back("second"); });
  signal->emit();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  first.reset();
  EXPECT_FALSE(first.isActive());
}

TEST(Signal, TokenOutlivingTheSignalIsHarmless) {
  Subscription token;
  {
    Signal<> signal;
    token = signal.connect([] {});
  }
  token.reset();
  SUCCEED();
}

}  // namespace
}  // namespace lumaro

#include "Foundation/Log.h"

namespace lumaro {
namespace {

TEST(Log, CaptureGuardsNestAndRestoreThePreviousSink) {
  writeLog("dropped: no sink");
  ScopedLogCapture outer;
  writeLog("APP START");
  {
    ScopedLogCapture inner;
    writeLog("HID PRESS button=ok");
    EXPECT_EQ(inner.linesStartingWith("HID PRESS"),
              (std::vector<std::string>{"HID PRESS button=ok"}));
  }
  writeLog("APP STOP");
  EXPECT_EQ(outer.lines(), (std::vector<std::string>{"APP START", "APP STOP"}));
}

TEST(Log, APrefixedLogPutsItsWordsBeforeEachLine) {
  ScopedLogCapture capture;
  const PrefixedLog log("HID APP SWITCHER EVENT ");
  const PrefixedLog copy = log;
  log.write("open");
  copy.write(std::string("close"));
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"HID APP SWITCHER EVENT open",
                                                       "HID APP SWITCHER EVENT close"}));
}

}  // namespace
}  // namespace lumaro
