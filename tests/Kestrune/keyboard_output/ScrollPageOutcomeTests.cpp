#include "Kestrune/keyboard/ScrollPageOutcome.h"

#include <gtest/gtest.h>

#include <set>

#include "Kestrune/keyboard_output/ScrollRegionPreset.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "tests/support/RawValueTable.h"

namespace kestrune {
namespace {

TEST(ScrollPageOutcome, RawValuesAreSoundAndOnlyScrollsAreHandled) {
  lumaro::test::expectSoundRawValueTable<ScrollPageOutcome>();
  using O = ScrollPageOutcome;
  const std::set<O> handled = {O::scrolledByPageAction, O::scrolledToEdge, O::scrolledByPixelWheel,
                               O::queued};
  for (O outcome : lumaro::allCases<O>()) {
    SCOPED_TRACE(lumaro::toRaw(outcome));
    EXPECT_EQ(wasHandled(outcome), handled.contains(outcome));
  }
  EXPECT_EQ(lumaro::fromRaw<O>("eventFailed"), O::eventFailed);
  EXPECT_EQ(lumaro::fromRaw<O>("EventFailed"), std::nullopt);
  EXPECT_EQ(verifiedMovementText(std::nullopt), "unknown");
  EXPECT_EQ(verifiedMovementText(true), "true");
  EXPECT_EQ(verifiedMovementText(false), "false");
}

TEST(ScrollRegionPreset, ExplicitRulesWinOverThePresetFallback) {
  using K = ScrollRegionPreset::Kind;
  struct Case {
    const char* bundle;
    std::optional<K> kind;
  };
  const Case cases[] = {
      {"com.apple.Safari", K::windowRect},
      {"com.google.Chrome", K::container},
      {"com.Google.Chrome", std::nullopt},
      {"com.tencent.workbuddy.mac", K::windowRect},
      {"com.fernwick.k4t4t", K::windowRect},
      {"com.example.notes", std::nullopt},
      {"", std::nullopt},
      {"com.cmuxterm.app ", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bundle);
    const auto rule = ScrollRegionPreset::rule(c.bundle);
    ASSERT_EQ(rule.has_value(), c.kind.has_value());
    if (rule) {
      EXPECT_EQ(rule->kind, *c.kind);
      EXPECT_EQ(rule->bundleIdentifier, c.bundle);
    }
  }
  // Every preset application is covered by some rule.
  for (PresetApplication application : lumaro::allCases<PresetApplication>()) {
    EXPECT_TRUE(ScrollRegionPreset::rule(bundleIdentifier(application)))
        << bundleIdentifier(application);
  }
}

}  // namespace
}  // namespace kestrune
