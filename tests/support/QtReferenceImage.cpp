#include "tests/support/QtReferenceImage.h"

#include <gtest/gtest.h>

#include <QColor>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/support/TemporaryFolder.h"

namespace lumaro::test {

namespace {

int channelDifference(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                   std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

QImage loadPng(const std::filesystem::path& path) {
  QImage image;
  image.load(QString::fromStdString(path.string()), "PNG");
  return image;
}

bool savePng(const QImage& image, const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  return image.save(QString::fromStdString(path.string()), "PNG");
}

}  // namespace

bool ImageComparison::within(const ImageTolerance& tolerance) const {
  return sizesMatch && static_cast<double>(differingPixels) <=
                           tolerance.differingPixelFraction * static_cast<double>(pixels);
}

ImageComparison compareImages(const QImage& actual, const QImage& reference, int channelTolerance) {
  ImageComparison result;
  result.pixels = static_cast<long>(reference.width()) * reference.height();
  result.sizesMatch = actual.size() == reference.size();
  if (!result.sizesMatch) {
    return result;
  }
  const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
  const QImage r = reference.convertToFormat(QImage::Format_ARGB32);
  result.differences = QImage(r.size(), QImage::Format_ARGB32);
  const QRgb marked = qRgb(255, 0, 0);
  for (int y = 0; y < r.height(); ++y) {
    const auto* actualLine = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* referenceLine = reinterpret_cast<const QRgb*>(r.constScanLine(y));
    auto* differenceLine = reinterpret_cast<QRgb*>(result.differences.scanLine(y));
    for (int x = 0; x < r.width(); ++x) {
      const int difference = channelDifference(actualLine[x], referenceLine[x]);
      result.largestChannelDifference = std::max(result.largestChannelDifference, difference);
      if (difference > channelTolerance) {
        ++result.differingPixels;
        differenceLine[x] = marked;
      } else {
        const int grey = 128 + qGray(referenceLine[x]) / 2;
        differenceLine[x] = qRgb(grey, grey, grey);
      }
    }
  }
  return result;
}

void expectMatchesReferenceImage(const QImage& image, const std::filesystem::path& referencePath,
                                 const std::filesystem::path& renderFolder,
                                 const ImageTolerance& tolerance) {
  ASSERT_FALSE(image.isNull()) << referencePath.string();
  const std::string name = referencePath.stem().string();
  const std::filesystem::path differencesPath = renderFolder / (name + "-differences.png");
  std::error_code ignored;
  std::filesystem::remove(differencesPath, ignored);  // from an earlier run
  ASSERT_TRUE(savePng(image, renderFolder / (name + ".png"))) << renderFolder.string();

  const std::filesystem::path path = sourceRoot() / referencePath;
  if (std::getenv("LUMARO_REGENERATE_GOLDEN") != nullptr) {
    EXPECT_TRUE(savePng(image, path)) << path.string();
    return;
  }
  const QImage reference = loadPng(path);
  ASSERT_FALSE(reference.isNull())
      << referencePath.string()
      << " is missing or unreadable (scripts/refresh-render-references.sh writes it)";
  const ImageComparison comparison = compareImages(image, reference, tolerance.channelTolerance);
  if (comparison.within(tolerance)) {
    return;
  }
  if (!comparison.sizesMatch) {
    ADD_FAILURE() << referencePath.string() << ": the render is " << image.width() << "x"
                  << image.height() << " pixels, the reference " << reference.width() << "x"
                  << reference.height();
    return;
  }
  savePng(comparison.differences, differencesPath);
  ADD_FAILURE() << referencePath.string() << ": " << comparison.differingPixels << " of "
                << comparison.pixels << " pixels differ by more than " << tolerance.channelTolerance
                << " (at most "
                << static_cast<long>(tolerance.differingPixelFraction *
                                     static_cast<double>(comparison.pixels))
                << " may; largest difference " << comparison.largestChannelDifference << "); see "
                << differencesPath.string()
                << ". If the change is intended, run scripts/refresh-render-references.sh and "
                   "review the new images";
}

}  // namespace lumaro::test
