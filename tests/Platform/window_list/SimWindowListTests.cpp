#include "Platform/window_list/sim/SimWindowList.h"

#include <gtest/gtest.h>

#include "Platform/accessibility/sim/SimAccessibility.h"

namespace lumaro::platform {
namespace {

std::vector<double> windowListOwners(const std::vector<WindowInfo>& entries) {
  std::vector<double> owners;
  for (const auto& entry : entries) {
    owners.push_back(*entry.at(std::string(kWindowOwnerPIDKey)).number());
  }
  return owners;
}

TEST(SimWindowList, FiltersByTheTwoOptionsIndependently) {
  SimWindowList list;
  list.addWindow({.ownerProcessIdentifier = 1});
  list.addWindow({.ownerProcessIdentifier = 2, .onScreen = false});
  list.addWindow({.ownerProcessIdentifier = 3, .desktopElement = true});
  EXPECT_EQ(windowListOwners(*list.copyWindowInfo({})), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(windowListOwners(*list.copyWindowInfo({.onScreenOnly = true})),
            (std::vector<double>{1, 3}));
  EXPECT_EQ(windowListOwners(*list.copyWindowInfo({.excludeDesktopElements = true})),
            (std::vector<double>{1, 2}));
  EXPECT_EQ(windowListOwners(
                *list.copyWindowInfo({.onScreenOnly = true, .excludeDesktopElements = true})),
            (std::vector<double>{1}));
  const auto entry = list.copyWindowInfo({})->front();
  EXPECT_EQ(*entry.at("kCGWindowLayer").number(), 0);
  EXPECT_EQ(entry.at("kCGWindowBounds").dictionary()->at("Width"), 800);
  list.setUnreadable(true);
  EXPECT_EQ(list.copyWindowInfo({}), std::nullopt);
  EXPECT_EQ(list.reads().size(), 6u);
}

TEST(SimWindowList, AMinimisedWindowLeavesTheScreenAndComesBackWhenRestored) {
  SimAccessibility accessibility;
  SimWindowList list(&accessibility);
  const auto window = accessibility.addElement(9, {{"AXMinimized", {true}}});
  list.addWindow({.ownerProcessIdentifier = 9, .element = window});
  list.addEntry({{"kCGWindowOwnerPID", {std::string("9")}}});
  EXPECT_EQ(list.copyWindowInfo({.onScreenOnly = true})->size(), 1u);  // only the raw entry
  EXPECT_EQ(list.copyWindowInfo({})->size(), 2u);
  ASSERT_TRUE(accessibility.setAttributeValue(window, "AXMinimized", {false}).has_value());
  EXPECT_EQ(list.copyWindowInfo({.onScreenOnly = true})->size(), 2u);
  list.removeWindowsOf(9);
  EXPECT_EQ(list.copyWindowInfo({})->size(), 1u);
}

}  // namespace
}  // namespace lumaro::platform
