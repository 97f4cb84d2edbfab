#include "ViewKit/Symbols.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <string>
#include <vector>

namespace lumaro::viewkit {
namespace {

int opaquePixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    }
  }
  return count;
}

TEST(SymbolsTests, EverySymbolOfTheTableDrawsAGlyphOfItsOwn) {
  const QImage placeholder = symbolImage("no.such.symbol", 24, FontWeight::regular, Qt::black, 1);
  for (std::string_view name : symbolNames()) {
    SCOPED_TRACE(std::string(name));
    EXPECT_TRUE(hasSymbol(name));
    const QImage image = symbolImage(name, 24, FontWeight::regular, Qt::black, 1);
    EXPECT_GT(opaquePixels(image), 10);
    if (image.size() == placeholder.size()) {
      EXPECT_NE(image, placeholder);
    }
  }
}

TEST(SymbolsTests, EveryNameHasOneDrawing) {
  // The table is kept in more than one file; a name drawn twice would hide one of them.
  const std::vector<std::string_view> names = symbolNames();
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  EXPECT_TRUE(hasSymbol("battery.50percent"));
  EXPECT_TRUE(hasSymbol("exclamationmark.triangle.fill"));
}

TEST(SymbolsTests, UnknownNameDrawsAVisiblePlaceholder) {
  EXPECT_FALSE(hasSymbol("battery.110percent"));
  const QImage image = symbolImage("battery.110percent", 24, FontWeight::regular, Qt::black, 1);
  EXPECT_EQ(image.size(), QSize(24, 24));
  EXPECT_GT(opaquePixels(image), 40);
}

TEST(SymbolsTests, GlyphIsTintedWithTheColourAsked) {
  const QColor green(40, 205, 65);
  const QImage image = symbolImage("bolt.fill", 28, FontWeight::bold, green, 2)
                           .convertToFormat(QImage::Format_ARGB32);
  bool sawOpaqueGreen = false;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      if (qAlpha(pixel) == 255) {
        sawOpaqueGreen = true;
        EXPECT_EQ(QColor(pixel), green);
      }
    }
  }
  EXPECT_TRUE(sawOpaqueGreen);
}

TEST(SymbolsTests, BatteryGlyphsFillWithTheLevel) {
  const auto filled = [](std::string_view name) {
    return opaquePixels(symbolImage(name, 26, FontWeight::medium, Qt::black, 2));
  };
  EXPECT_LT(filled("battery.0percent"), filled("battery.25percent"));
  EXPECT_LT(filled("battery.25percent"), filled("battery.50percent"));
  EXPECT_LT(filled("battery.50percent"), filled("battery.75percent"));
  EXPECT_LT(filled("battery.75percent"), filled("battery.100percent"));
  EXPECT_GT(symbolSize("battery.50percent", 13).width(), 13);
  EXPECT_DOUBLE_EQ(symbolSize("battery.50percent", 13).height(), 13);
}

}  // namespace
}  // namespace lumaro::viewkit
