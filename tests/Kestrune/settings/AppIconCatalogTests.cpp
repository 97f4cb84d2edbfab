#include "Kestrune/settings/AppIconCatalog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

// Images are named by the files they came from; a scaled one says at what scale.
using Image = std::string;

AppIconCatalog<Image> liveCatalog(const std::map<std::string, Image, std::less<>>& files) {
  return AppIconCatalog<Image>::live(
      [&files](std::string_view name) -> std::optional<Image> {
        const auto found = files.find(name);
        return found == files.end() ? std::nullopt : std::optional<Image>(found->second);
      },
      [] { return Image("current application icon"); },
      [](Image image, double scale) { return image + " at " + std::to_string(scale); });
}

std::vector<std::string> idsOf(const AppIconCatalog<Image>& catalog) {
  std::vector<std::string> ids;
  for (const auto& option : catalog.options()) {
    ids.push_back(option.id.rawValue);
  }
  return ids;
}

TEST(AppIconCatalogTest, theLiveCatalogHoldsTheStandardIconAndTheResourceIconsThatLoad) {
  const auto complete = liveCatalog({{"standard", "standard.png"}, {"faceted-duck", "duck.png"}});
  EXPECT_EQ(idsOf(complete), (std::vector<std::string>{"standard", "faceted-duck"}));
  EXPECT_EQ(complete.options()[0].titleKey, "about.preferences.app_icon_standard");
  EXPECT_EQ(complete.options()[1].titleKey, "about.preferences.app_icon_faceted_duck");
  EXPECT_EQ(complete.options()[1].image, "duck.png at " + std::to_string(0.92));

  const auto bare = liveCatalog({});
  EXPECT_EQ(idsOf(bare), std::vector<std::string>{"standard"});
  EXPECT_EQ(bare.options()[0].image, "current application icon");
}

TEST(AppIconCatalogTest, aChoiceResolvesToItselfThenTheDuckThenTheStandardIcon) {
  const auto complete = liveCatalog({{"faceted-duck", "duck.png"}});
  const auto standardOnly = liveCatalog({{"standard", "standard.png"}});
  const struct {
    const AppIconCatalog<Image>& catalog;
    AppIconIdentifier requested;
    AppIconIdentifier resolved;
  } cases[] = {
      {complete, AppIconIdentifier::standard(), AppIconIdentifier::standard()},
      {complete, AppIconIdentifier::facetedDuck(), AppIconIdentifier::facetedDuck()},
      {complete, AppIconIdentifier{"midnight-owl"}, AppIconIdentifier::facetedDuck()},
      {standardOnly, AppIconIdentifier::facetedDuck(), AppIconIdentifier::standard()},
      {standardOnly, AppIconIdentifier{""}, AppIconIdentifier::standard()},
  };
  for (const auto& [catalog, requested, resolved] : cases) {
    SCOPED_TRACE(requested.rawValue);
    EXPECT_EQ(catalog.resolvedIdentifier(requested), resolved);
  }
  EXPECT_EQ(standardOnly.image(AppIconIdentifier::facetedDuck()), "standard.png");
}

TEST(AppIconCatalogTest, anOptionClaimingTheStandardIdentifierIsLeftOut) {
  const AppIconCatalog<Image> catalog(
      "standard.png", {{AppIconIdentifier::standard(), "other", "impostor.png"},
                       {AppIconIdentifier{"sunrise"}, "about.sunrise", "sunrise.png"}});
  EXPECT_EQ(idsOf(catalog), (std::vector<std::string>{"standard", "sunrise"}));
  EXPECT_EQ(catalog.image(AppIconIdentifier::standard()), "standard.png");
}

TEST(AppIconCatalogTest, contentScalesAreClampedBetweenATenthAndOne) {
  const std::pair<double, double> cases[] = {
      {0.05, 0.1}, {0.1, 0.1}, {0.0, 0.1},
      {-2, 0.1},   {0.5, 0.5}, {0.92, 0.92},
      {1, 1},      {3, 1},     {std::numeric_limits<double>::quiet_NaN(), 0.1}};
  for (const auto& [scale, clamped] : cases) {
    SCOPED_TRACE(scale);
    EXPECT_EQ(clampedAppIconContentScale(scale), clamped);
  }
}

}  // namespace
}  // namespace kestrune
