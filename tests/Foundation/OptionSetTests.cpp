// The set algebra of option sets over their raw bits.

#include "Foundation/OptionSet.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace lumaro {
namespace {

struct TestOptions : OptionSet<TestOptions> {
  using OptionSet::OptionSet;
  static const TestOptions a;
  static const TestOptions b;
  static const TestOptions c;
};
inline constexpr TestOptions TestOptions::a{1};
inline constexpr TestOptions TestOptions::b{2};
inline constexpr TestOptions TestOptions::c{4};

TEST(OptionSet, AlgebraOverTheRawBits) {
  using O = TestOptions;
  const O ab{O::a, O::b};
  const O bc{O::b, O::c};
  EXPECT_EQ((ab | bc).rawValue, 7);
  EXPECT_EQ((ab & bc).rawValue, 2);
  EXPECT_EQ((ab ^ bc).rawValue, 5);
  EXPECT_EQ((ab - bc).rawValue, 1);
  EXPECT_TRUE(O().isEmpty());
  EXPECT_FALSE(ab.isEmpty());
  EXPECT_TRUE(ab.contains(O::a));
  EXPECT_FALSE(ab.contains(O::c));
  EXPECT_TRUE(ab.contains(O{}));
  EXPECT_TRUE(O(O::a).isSubset(ab));
  EXPECT_FALSE(ab.isSubset(bc));
  EXPECT_TRUE(ab.isSuperset(O::b));
  EXPECT_TRUE(O(O::a).isDisjoint(bc));
  EXPECT_FALSE(ab.isDisjoint(bc));
  EXPECT_EQ(ab, O(3));
  EXPECT_NE(ab, bc);
}

TEST(OptionSet, ChangesAnswerWhatWasThere) {
  using O = TestOptions;
  O set;
  EXPECT_TRUE(set.insert(O::a));
  EXPECT_FALSE(set.insert(O::a));
  EXPECT_EQ(set.update(O::b), std::nullopt);
  EXPECT_EQ(set.update(O{O::a, O::c}), O::a);
  EXPECT_EQ(set.rawValue, 7);
  EXPECT_TRUE(set.remove(O::b));
  EXPECT_FALSE(set.remove(O::b));
  EXPECT_EQ(set.rawValue, 5);
  const std::unordered_set<O> sets{O::a, O(1), O::c};
  EXPECT_EQ(sets.size(), 2U);
}

}  // namespace
}  // namespace lumaro
