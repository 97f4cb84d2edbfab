// The permission probe on virtual queues: callers that ask together share one reading, a caller
// that asks during a reading gets the next one, and every answer arrives on the main queue in
// the order of the questions.

#include "Kestrune/onboarding/PermissionStatusProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"

namespace kestrune {
namespace {

using lumaro::platform::BluetoothAuthorization;
using Snapshot = PermissionStatusProbe::Snapshot;

class PermissionStatusProbeTest : public testing::Test {
 protected:
  // Each reading answers with the count of readings so far as its Bluetooth state, and runs
  // `duringQuery` first (a caller asking while the reading runs).
  PermissionStatusProbe::Query countingQuery() {
    return [this] {
      ++queries_;
      if (duringQuery_) {
        std::exchange(duringQuery_, nullptr)();
      }
      return Snapshot{static_cast<BluetoothAuthorization>(queries_), queries_ % 2 == 1, false};
    };
  }
  // Asks, noting which caller got which reading.
  void ask(int caller) {
    probe_.fetch([this, caller](Snapshot snapshot) {
      EXPECT_TRUE(main_.isCurrent());
      answers_.push_back({caller, static_cast<int>(snapshot.bluetooth)});
    });
  }

  lumaro::VirtualMainQueue main_;
  lumaro::VirtualWorkQueue queue_{main_.virtualClock()};
  int queries_ = 0;
  std::function<void()> duringQuery_;
  PermissionStatusProbe probe_{queue_, main_, countingQuery()};
  std::vector<std::pair<int, int>> answers_;  // caller, reading
};

TEST_F(PermissionStatusProbeTest, callersThatAskTogetherShareOneReadingInTheirOrder) {
  for (int caller = 0; caller < 10; ++caller) {
    ask(caller);
  }
  EXPECT_EQ(queries_, 0);  // nothing is read on the caller's turn
  queue_.runDue();
  EXPECT_EQ(queries_, 1);
  EXPECT_TRUE(answers_.empty());  // answers wait for the main queue
  main_.runDue();
  ASSERT_EQ(answers_.size(), 10U);
  for (int caller = 0; caller < 10; ++caller) {
    EXPECT_EQ(answers_[caller], std::pair(caller, 1));
  }
}

TEST_F(PermissionStatusProbeTest, callersAskingDuringAReadingShareTheNextOne) {
  duringQuery_ = [this] {
    ask(1);
    ask(2);
  };
  ask(0);
  queue_.runDue();
  EXPECT_EQ(queries_, 2);
  main_.runDue();
  EXPECT_EQ(answers_, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 2}}));

  // The drain ended: a later question starts a reading of its own.
  ask(3);
  queue_.runDue();
  main_.runDue();
  EXPECT_EQ(queries_, 3);
  EXPECT_EQ(answers_.back(), std::pair(3, 3));
}

TEST(PermissionStatusProbeSnapshotTest, snapshotsDifferingOnlyInBluetoothAreUnequal) {
  EXPECT_NE((Snapshot{BluetoothAuthorization::denied, true, true}),
            (Snapshot{BluetoothAuthorization::allowedAlways, true, true}));
}

}  // namespace
}  // namespace kestrune
