#include "Kestrune/app/qt/QtAppIcons.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QWidget>
#include <filesystem>

#include "Foundation/Log.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

QImage filled(int side, QColor colour) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

void savePng(const QImage& image, const fs::path& file) {
  fs::create_directories(file.parent_path());
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
}

TEST(QtAppIconsTest, aScaledIconIsDrawnCentredOnATransparentCanvasOfTheSameSize) {
  const QImage red = filled(100, Qt::red);
  // 0.05 is clamped to a tenth: a 10 × 10 square in the middle.
  const QImage scaled = applicationIconImage(red, 0.05);
  ASSERT_EQ(scaled.size(), red.size());
  EXPECT_EQ(scaled.pixelColor(50, 50), QColor(Qt::red));
  EXPECT_EQ(scaled.pixelColor(46, 46), QColor(Qt::red));
  EXPECT_EQ(scaled.pixelColor(53, 53), QColor(Qt::red));
  EXPECT_EQ(scaled.pixelColor(44, 50).alpha(), 0);
  EXPECT_EQ(scaled.pixelColor(56, 50).alpha(), 0);
  EXPECT_EQ(scaled.pixelColor(0, 0).alpha(), 0);

  const QImage duck = applicationIconImage(red, 0.92);
  EXPECT_EQ(duck.pixelColor(2, 2).alpha(), 0);
  EXPECT_EQ(duck.pixelColor(5, 50), QColor(Qt::red));
  for (double whole : {1.0, 2.5}) {
    EXPECT_EQ(applicationIconImage(red, whole).cacheKey(), red.cacheKey());
  }
}

TEST(QtAppIconsTest, aMissingResourceIconFallsBackToTheStandardOne) {
  lumaro::test::TemporaryFolder resources;
  savePng(filled(64, Qt::blue), resources.path() / "AppIcons/standard.png");
  // An unreadable file counts as missing.
  fs::create_directories(resources.path() / "AppIcons/faceted-duck.png");
  std::vector<QImage> applied;
  QtAppIconController icons(liveAppIconCatalog(resources.path()),
                            [&applied](const QImage& image) { applied.push_back(image); });
  ASSERT_EQ(icons.catalog().options().size(), 1U);
  lumaro::ScopedLogCapture log;
  EXPECT_EQ(icons.apply(AppIconIdentifier::facetedDuck(), "preference"),
            AppIconIdentifier::standard());
  ASSERT_EQ(applied.size(), 1U);
  EXPECT_EQ(applied[0].pixelColor(32, 32), QColor(Qt::blue));
  EXPECT_EQ(log.lines().back(),
            "APP_ICON CHANGE operation_id=1 phase=completed result=fallback "
            "reason=resource_unavailable applied=standard");
}

TEST(QtAppIconsTest, withoutAStandardImageTheCatalogueUsesAnEmptyIcon) {
  QApplication::setWindowIcon(QIcon());
  const auto catalog = liveAppIconCatalog(fs::path());
  ASSERT_EQ(catalog.options().size(), 1U);
  EXPECT_EQ(catalog.options()[0].image.size(), QSize(512, 512));
  EXPECT_EQ(catalog.options()[0].image.pixelColor(256, 256).alpha(), 0);
}

TEST(QtAppIconsTest, theCommittedIconsLoadAndTheApplierSetsEveryWindowsIcon) {
  const auto catalog = liveAppIconCatalog(lumaro::test::sourceRoot() / "Kestrune/resources");
  ASSERT_EQ(catalog.options().size(), 2U);
  const QImage& duck = catalog.image(AppIconIdentifier::facetedDuck());
  ASSERT_FALSE(duck.isNull());
  // The duck keeps a transparent margin.
  EXPECT_EQ(duck.pixelColor(1, 1).alpha(), 0);

  QWidget window;
  applyApplicationIconImage(duck);
  EXPECT_FALSE(QApplication::windowIcon().isNull());
  EXPECT_EQ(window.windowIcon().pixmap(64, 64).toImage(),
            QApplication::windowIcon().pixmap(64, 64).toImage());
}

}  // namespace
}  // namespace kestrune
