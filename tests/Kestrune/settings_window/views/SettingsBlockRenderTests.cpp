// Renders the building blocks, light and dark, on the settings page's background and compares
// each render with its reviewed reference image (references/, refreshed by
// scripts/refresh-render-references.sh); the renders are also written under the build folder
// (renders/settings_window/) for review. Beside the references, the panels' geometry and shadow
// are read off single pixels, and the photo's fill off what it paints past its frame. Fonts are
// pinned by the test fontconfig file.

#include <gtest/gtest.h>

#include <QPainterPath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "Kestrune/settings_window/views/CardPanels.h"
#include "Kestrune/settings_window/views/PageHeader.h"
#include "Kestrune/settings_window/views/RemotePhotos.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Render.h"
#include "ViewKit/Style.h"
#include "ViewKit/Text.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestTextTable.h"

namespace kestrune {
namespace {

using namespace lumaro::viewkit;

constexpr double kScale = 2;    // pixels per point
constexpr double kMargin = 16;  // page around the block, in points
constexpr double kPhotoWidth = 82;
constexpr double kPhotoHeight = 166;

std::string appearanceName(Appearance appearance) {
  return appearance == Appearance::dark ? "dark" : "light";
}

double luminance(QRgb pixel) {
  return 0.2126 * qRed(pixel) + 0.7152 * qGreen(pixel) + 0.0722 * qBlue(pixel);
}

// A block at (margin, margin) of a page with a margin on every side, rendered over `background`
// (the page's colour when none is given).
QImage renderOnPage(const std::function<QWidget*(QWidget* page)>& build, double width,
                    double height, Appearance appearance,
                    std::optional<QColor> background = std::nullopt) {
  QWidget page;
  page.resize(points(width + 2 * kMargin), points(height + 2 * kMargin));
  QWidget* block = build(&page);
  block->setGeometry(points(kMargin), points(kMargin), points(width), points(height));
  setEnvironment(&page, {appearance, K4T4TTheme::accent, false});
  return renderWidget(
             &page, kScale,
             background.value_or(toQColor(K4T4TTheme::pageBackground.resolved(appearance))))
      .convertToFormat(QImage::Format_ARGB32);
}

// The panels' fixed content: one label.
QWidget* label() {
  return new Text("Launch at login", {13});
}

// A panel as wide as a page's column, as high as its label and insets.
constexpr double kPanelWidth = 240;
constexpr double kPanelHeight = 15 + 2 * 16;

template <class Panel>
QImage renderPanel(Appearance appearance, std::optional<QColor> background = std::nullopt) {
  return renderOnPage([](QWidget* page) { return new Panel(label(), page); }, kPanelWidth,
                      kPanelHeight, appearance, background);
}

// The pixel (in the render) at a point of the block (in points).
QRgb pixelAt(const QImage& image, double x, double y) {
  return image.pixel(static_cast<int>((kMargin + x) * kScale),
                     static_cast<int>((kMargin + y) * kScale));
}

// The first column of the given pixel row, counted from the block's leading edge, whose pixel is
// at least half opaque.
int firstOpaqueColumn(const QImage& image, int row) {
  const int left = static_cast<int>(kMargin * kScale);
  for (int x = left; x < image.width(); ++x) {
    if (qAlpha(image.pixel(x, row)) >= 128) {
      return x - left;
    }
  }
  return -1;
}

// Where a rounded rectangle of the panel's size and that corner radius begins on a pixel row,
// sampled at pixel centres as the render is.
int expectedFirstColumn(double radius, int row) {
  const QPainterPath shape = continuousRoundedRect(
      QRectF(0, 0, kPanelWidth * kScale, kPanelHeight * kScale), radius * kScale);
  const int y = row - static_cast<int>(kMargin * kScale);
  for (int x = 0; x < kPanelWidth * kScale; ++x) {
    if (shape.contains(QPointF(x + 0.5, y + 0.5))) {
      return x;
    }
  }
  return -1;
}

class SettingsBlockRenderTests : public ::testing::Test {
 protected:
  static std::filesystem::path renderFolder() {
    return lumaro::test::pathFromTestEnvironment("LUMARO_RENDER_DIR");
  }

  void SetUp() override { std::filesystem::create_directories(renderFolder()); }

  void expectMatchesReference(const QImage& image, const std::string& name) {
    SCOPED_TRACE(name);
    lumaro::test::expectMatchesReferenceImage(
        image, "tests/Kestrune/settings_window/views/references/" + name + ".png", renderFolder());
  }

  static lumaro::platform::ResourceBundle applicationResources() {
    return lumaro::platform::ResourceBundle::open(lumaro::test::sourceRoot() / "Kestrune/resources")
        .value();
  }

  QImage renderPhoto(const RemoteCatalogPhoto::BundleResolver& bundle, const std::string& name,
                     Appearance appearance) {
    return renderOnPage(
        [&](QWidget* page) { return new RemoteCatalogPhoto(bundle, texts_, name, page); },
        kPhotoWidth, kPhotoHeight, appearance);
  }

  test::TestTextTable texts_{
      {"remote.photo.missing", "Photo unavailable"},
      {"remote.device.model.unrecognized", "Unrecognized remote"},
  };
};

TEST_F(SettingsBlockRenderTests, PanelsAroundALabel) {
  for (Appearance appearance : {Appearance::light, Appearance::dark}) {
    SCOPED_TRACE(appearanceName(appearance));
    const QImage glass = renderPanel<GlassPanel>(appearance);
    expectMatchesReference(glass, "glass-panel-" + appearanceName(appearance));
    expectMatchesReference(renderPanel<ProfilePanel>(appearance),
                           "profile-panel-" + appearanceName(appearance));

    // An opaque card in the card-surface colour, shadow below rather than above.
    const QRgb centre = pixelAt(glass, kPanelWidth / 2, kPanelHeight - 8);
    EXPECT_EQ(QColor(centre).rgb(), toQColor(K4T4TTheme::cardSurface.resolved(appearance)).rgb());
    EXPECT_LT(luminance(pixelAt(glass, kPanelWidth / 2, kPanelHeight + 2)),
              luminance(pixelAt(glass, kPanelWidth / 2, -2)));
  }
}

// Over a transparent page: nothing outside the rounded corner, and each panel's corner on the
// curve of its own radius.
TEST_F(SettingsBlockRenderTests, PanelsFollowTheirCornerRadius) {
  for (Appearance appearance : {Appearance::light, Appearance::dark}) {
    SCOPED_TRACE(appearanceName(appearance));
    const QImage glass = renderPanel<GlassPanel>(appearance, Qt::transparent);
    const QImage profile = renderPanel<ProfilePanel>(appearance, Qt::transparent);
    EXPECT_EQ(qAlpha(pixelAt(glass, 0.25, 0.25)), 0);
    EXPECT_EQ(qAlpha(pixelAt(profile, 0.25, 0.25)), 0);
    for (int row : {33, 34, 36}) {  // the first rows of the panel: where the corners differ most
      SCOPED_TRACE(row);
      EXPECT_NEAR(firstOpaqueColumn(glass, row), expectedFirstColumn(14, row), 1);
      EXPECT_NEAR(firstOpaqueColumn(profile, row), expectedFirstColumn(12, row), 1);
      EXPECT_LT(firstOpaqueColumn(profile, row), firstOpaqueColumn(glass, row));
    }
  }
}

TEST_F(SettingsBlockRenderTests, PageHeader) {
  for (Appearance appearance : {Appearance::light, Appearance::dark}) {
    expectMatchesReference(
        renderOnPage([](QWidget* page) { return new PageHeader("Applications", page); }, 240, 30,
                     appearance),
        "page-header-" + appearanceName(appearance));
  }
}

TEST_F(SettingsBlockRenderTests, RemotePhotos) {
  lumaro::test::TemporaryFolder folder;
  // A PNG signature and the start of a header, then bytes that are no image.
  using namespace std::string_literals;
  std::ofstream(folder / "RC003-remote-photo.png", std::ios::binary)
      << "\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR junk that decodes to nothing"s;
  const RemoteCatalogPhoto::BundleResolver junk = [&folder] {
    return lumaro::platform::ResourceBundle::open(folder.path()).value();
  };
  for (Appearance appearance : {Appearance::light, Appearance::dark}) {
    const std::string suffix = "-" + appearanceName(appearance);
    expectMatchesReference(renderPhoto(applicationResources, "RC003-remote-photo", appearance),
                           "catalog-photo-rc003" + suffix);
    // A missing file and a file that is no image show the same placeholder.
    expectMatchesReference(renderPhoto(applicationResources, "RC002-remote-photo", appearance),
                           "catalog-photo-placeholder" + suffix);
    expectMatchesReference(renderPhoto(junk, "RC003-remote-photo", appearance),
                           "catalog-photo-placeholder" + suffix);
    expectMatchesReference(
        renderOnPage([this](QWidget* page) { return new UnrecognizedRemotePhoto(texts_, page); },
                     kPhotoWidth, kPhotoHeight, appearance),
        "unrecognized-photo" + suffix);
  }
}

// The Chromecast remote's photo keeps its 85 × 180 frame with or without its file, and is named
// in the preferred languages rather than the application's.
TEST_F(SettingsBlockRenderTests, ChromecastPhoto) {
  lumaro::test::TemporaryFolder empty;
  const RemoteCatalogPhoto::BundleResolver withoutFile = [&empty] {
    return lumaro::platform::ResourceBundle::open(empty.path()).value();
  };
  const test::TestTextTable preferred{
      {"remote.device.model.chromecast_voice_remote", "Chromecast-Sprachfernbedienung"}};
  for (Appearance appearance : {Appearance::light, Appearance::dark}) {
    const std::string suffix = "-" + appearanceName(appearance);
    for (const bool hasFile : {true, false}) {
      SCOPED_TRACE(hasFile ? "with its file" : "without it");
      const QImage image = renderOnPage(
          [&](QWidget* page) {
            auto* photo = new ChromecastConnectionPhoto(
                hasFile ? RemoteCatalogPhoto::BundleResolver(applicationResources) : withoutFile,
                preferred, page);
            EXPECT_EQ(photo->showsPlaceholder(), !hasFile);
            EXPECT_EQ(accessibilityLabel(photo).toStdString(), "Chromecast-Sprachfernbedienung");
            EXPECT_EQ(photo->graphicsEffect() != nullptr, hasFile)
                << "only the photo casts a shadow";
            return photo;
          },
          ChromecastConnectionPhoto::kWidth, ChromecastConnectionPhoto::kHeight, appearance);
      expectMatchesReference(
          image, (hasFile ? "chromecast-photo" : "chromecast-photo-placeholder") + suffix);
    }
  }

  // Drawn nearly twice as large, the frame grows with it.
  ChromecastConnectionPhoto photo(applicationResources, preferred);
  EXPECT_EQ(photo.size(), QSize(85, 180));
  photo.setDisplayScale(1.8);
  EXPECT_EQ(photo.size(), QSize(153, 324));
}

// The photo fills its frame with its aspect ratio kept, and what reaches past the frame is drawn.
TEST_F(SettingsBlockRenderTests, CatalogPhotoFillsItsFrameUncut) {
  QWidget page;
  page.resize(points(100 + 2 * kMargin), points(100 + 2 * kMargin));
  auto* photo = new RemoteCatalogPhoto(applicationResources, texts_, "RC003-remote-photo", &page);
  photo->setGeometry(points(kMargin), points(kMargin), 100, 100);
  const QImage image = renderWidget(&page, kScale).convertToFormat(QImage::Format_ARGB32);
  const QRectF covered = photo->imageRect();
  EXPECT_DOUBLE_EQ(covered.width(), 100);
  EXPECT_NEAR(covered.height(), 100 * 1020.0 / 502.0, 0.01);
  EXPECT_DOUBLE_EQ(covered.center().y(), 50);
  // The remote's body runs through the frame's top and bottom edges and on past them.
  for (double y : {-1.0, 1.0, 99.0, 101.0}) {
    SCOPED_TRACE(y);
    EXPECT_GT(qAlpha(pixelAt(image, 50, y)), 0);
  }
}

}  // namespace
}  // namespace kestrune
