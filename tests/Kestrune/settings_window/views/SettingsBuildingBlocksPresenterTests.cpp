// The building blocks' decisions without Qt: the two card panels' values and which file a
// remote's catalogue photo reads.

#include "Kestrune/settings_window/views/SettingsBuildingBlocksPresenter.h"

#include <gtest/gtest.h>

#include <fstream>

#include "Kestrune/theme/K4T4TTheme.h"
#include "Platform/bundle/ResourceBundle.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune {
namespace {

using lumaro::viewkit::ColorSpec;

TEST(CardPanelLookTests, GlassPanelIsAThemedCardAndTheProfilePanelATighterOne) {
  const CardPanelLook glass = glassPanelLook();
  EXPECT_EQ(glass.contentInset, 16);
  EXPECT_EQ(glass.cornerRadius, 14);
  EXPECT_EQ(glass.fill, ColorSpec::dynamic(K4T4TTheme::cardSurface));
  EXPECT_EQ(glass.shadow, ColorSpec::dynamic(K4T4TTheme::cardShadow));
  EXPECT_EQ(glass.shadowRadius, 5);
  EXPECT_EQ(glass.shadowOffset, (lumaro::viewkit::Point{0, 1.5}));
  EXPECT_EQ(glass.border, ColorSpec::dynamic(K4T4TTheme::hairlineBorder));
  EXPECT_EQ(glass.borderWidth, 1);

  CardPanelLook profile = glass;
  profile.cornerRadius = 12;
  profile.shadowRadius = 4;
  profile.shadowOffset = {0, 1};
  EXPECT_EQ(profilePanelLook(), profile);
}

TEST(RemoteCatalogPhotoFileTests, OnlyAPngAtTheTopOfTheBundleIsThePhoto) {
  lumaro::test::TemporaryFolder folder;
  std::filesystem::create_directories(folder / "en.lproj");
  for (const char* file :
       {"RC003-remote-photo.png", "RC001-remote-photo.jpg", "en.lproj/localized-photo.png"}) {
    std::ofstream(folder / file) << "image";
  }
  const auto bundle = lumaro::platform::ResourceBundle::open(folder.path()).value();
  EXPECT_EQ(remoteCatalogPhotoFile(bundle, "RC003-remote-photo"),
            folder / "RC003-remote-photo.png");
  for (const char* name : {"RC001-remote-photo", "localized-photo", "missing-photo"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(remoteCatalogPhotoFile(bundle, name), std::nullopt);
  }
}

}  // namespace
}  // namespace kestrune
