#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <memory>
#include <vector>

#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Grid.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Render.h"
#include "ViewKit/Style.h"
#include "ViewKit/Surface.h"
#include "ViewKit/Text.h"

namespace lumaro::viewkit {
namespace {

constexpr DynamicColor kSurface{"surface", {1, 1, 1, 1}, {0.165, 0.165, 0.18, 1}};
constexpr DynamicColor kSurfaceHover{"surfaceHover", {0.9, 0.9, 0.9, 1}, {0.2, 0.2, 0.2, 1}};

void click(QWidget* widget, QPoint at) {
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

TEST(TextTests, ShowsMarkupVerbatimOnOneLineCutAtTheTail) {
  Text text("<b>Living room</b> remote with a very long name indeed", {13, FontWeight::semibold});
  text.resize(120, 16);
  const QStringList lines = text.displayedLines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith("<b>Living"));
  EXPECT_TRUE(lines[0].endsWith(QChar(0x2026)));
}

TEST(TextTests, MiddleTruncationKeepsTheStartAndTheEnd) {
  Text text("Living room remote with a very long name indeed", {13, FontWeight::semibold});
  text.setTruncation(Truncation::middle);
  text.resize(120, 16);
  const QStringList lines = text.displayedLines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith("Liv")) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].endsWith("eed")) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains(QChar(0x2026)));
  // A text that fits is not cut.
  text.setText("Notes");
  EXPECT_EQ(text.displayedLines(), QStringList{"Notes"});
}

TEST(TextTests, LineLimitCutsTheLastAllowedLine) {
  Text text("one two three four five six seven eight nine ten eleven twelve thirteen", {12});
  text.setLineLimit(2);
  text.resize(90, 40);
  const QStringList lines = text.displayedLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
}

TEST(TextTests, FontSizeIsInDeviceIndependentPixels) {
  EXPECT_EQ(systemFont(13, FontWeight::semibold).pixelSize(), 13);
  EXPECT_EQ(systemFont(12).pixelSize(), 12);
}

TEST(TextTests, LinesAreOneAndAFifthOfTheSizeRoundedUp) {
  const struct {
    double size;
    int lineHeight;
  } cases[] = {{10, 12}, {11, 14}, {12, 15}, {13, 16}, {14.5, 18}, {15, 18}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Text line("Launch at login", {c.size});
    EXPECT_EQ(line.sizeHint().height(), c.lineHeight);
    EXPECT_EQ(line.minimumSizeHint().height(), c.lineHeight);
    Text lines("one two three four five six seven eight nine ten", {c.size});
    lines.setLineLimit(3);
    EXPECT_EQ(lines.heightForWidth(60), 3 * c.lineHeight);
  }
}

// The alpha of a render at scale 2 on a transparent background: where the text put ink.
QImage inkOf(QWidget* widget) {
  return renderWidget(widget, 2.0).convertToFormat(QImage::Format_Alpha8);
}

long inkIn(const QImage& ink) {
  long total = 0;
  for (int y = 0; y < ink.height(); ++y) {
    const uchar* row = ink.constScanLine(y);
    for (int x = 0; x < ink.width(); ++x) {
      total += row[x];
    }
  }
  return total;
}

// The same lines drawn with no bounds: each far from the others and from the image's edges.
QImage unboundedInkOf(const Text& text) {
  const QStringList lines = text.displayedLines();
  const double spacing = 3 * text.font().pixelSize();
  QImage image(2 * (text.width() + 2 * text.font().pixelSize()),
               static_cast<int>(2 * spacing * static_cast<double>(lines.size() + 1)),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2.0);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setFont(text.font());
  painter.setPen(resolveColor(&text, text.color()));
  double baseline = spacing;
  for (const QString& line : lines) {
    painter.drawText(QPointF(text.font().pixelSize(), baseline), line);
    baseline += spacing;
  }
  painter.end();
  return image.convertToFormat(QImage::Format_Alpha8);
}

// A text at the height it asks for shows the whole of every glyph: as much ink as the same lines
// drawn with room all around, give or take what antialiasing at another offset changes.
TEST(TextTests, KeepsAscendersAndDescendersInsideItsHeight) {
  const struct {
    const char* text;
    FontSpec font;
    int lineLimit;
    int width;  // 0: as wide as the text
  } cases[] = {
      {"gpqy", {13}, 1, 0},
      {"gpqy", TextStyle::title3, 1, 0},
      {"gpqy", TextStyle::caption, 1, 0},
      {"Launch at login", {13}, 1, 0},
      {"Applications", {15, FontWeight::bold}, 1, 0},
      {"Living room remote", {12}, 1, 0},
      {"(Jelly|jig)", TextStyle::headline, 1, 0},
      {"\u5B57\u4F53 Typography", TextStyle::caption, 1, 0},
      {"\u5B57\u4F53 Typography", {15, FontWeight::bold}, 1, 0},
      {"gypsy quigley poppy yoga", {12}, 0, 70},
      {"gypsy quigley poppy yoga", {13, FontWeight::semibold}, 2, 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Text text(c.text, c.font);
    text.setLineLimit(c.lineLimit);
    const int width = c.width > 0 ? c.width : text.sizeHint().width();
    text.resize(width,
                text.hasHeightForWidth() ? text.heightForWidth(width) : text.sizeHint().height());
    const QImage shown = inkOf(&text);
    const double whole = static_cast<double>(inkIn(unboundedInkOf(text)));
    ASSERT_GT(whole, 0);
    EXPECT_NEAR(static_cast<double>(inkIn(shown)) / whole, 1.0, 0.001);
  }
}

// The descent of a line lies at its bottom: the lowest rows hold ink under g and p, and none
// under the x on either side of them.
TEST(TextTests, DescendersReachTheBottomRowsOnlyUnderTheirLetters) {
  Text text("xgxpx", {13});
  text.resize(text.sizeHint());
  const QImage ink = inkOf(&text);
  const QFontMetricsF metrics(text.font());
  const double x = metrics.horizontalAdvance("x");
  const double g = metrics.horizontalAdvance("g");
  const double p = metrics.horizontalAdvance("p");
  const auto columns = [&](double from, double to) {
    long total = 0;
    const int bottom = ink.height() - 4;  // the lowest 2 points
    for (int y = bottom; y < ink.height(); ++y) {
      for (int column = static_cast<int>(2 * from); column < static_cast<int>(2 * to); ++column) {
        total += qAlpha(ink.pixel(column, y));
      }
    }
    return total;
  };
  EXPECT_GT(columns(x, x + g), 0);
  EXPECT_GT(columns(2 * x + g, 2 * x + g + p), 0);
  EXPECT_EQ(columns(0, x), 0);
  EXPECT_EQ(columns(x + g, 2 * x + g), 0);
  EXPECT_EQ(columns(2 * x + g + p, 3 * x + g + p), 0);
}

TEST(TextTests, WrappedTextInAVerticalStackGetsItsHeightForWidth) {
  QWidget host;
  auto* title = new Text("Title", {13}, &host);
  auto* body =
      new Text("A long explanation that wraps onto several lines at this width", {12}, &host);
  body->setLineLimit(0);
  auto* footer = new Text("Footer", {12}, &host);
  Stack::vertical(&host, 4, Qt::AlignLeft, Insets::all(8)).add(title).add(body).add(footer);
  host.resize(160, host.heightForWidth(160));
  host.layout()->activate();
  ASSERT_GT(body->heightForWidth(body->width()), 2 * static_cast<int>(lineHeight(body->font())));
  EXPECT_EQ(body->height(), body->heightForWidth(body->width()));
  EXPECT_EQ(footer->y(), body->geometry().bottom() + 1 + 4);
}

TEST(AnnotationTests, ToolTipStaysPlainText) {
  QWidget widget;
  setPlainToolTip(&widget, "<i>Remote</i> · Up");
  EXPECT_EQ(plainToolTip(&widget), QString::fromUtf8("<i>Remote</i> · Up"));
  EXPECT_FALSE(widget.toolTip().contains("<i>"));
}

TEST(ButtonTests, DisabledButtonNeverCallsItsAction) {
  Button button(ButtonStyle::bordered);
  button.setTitle("Connect");
  int calls = 0;
  button.setAction([&] { ++calls; });
  button.resize(button.sizeHint());
  click(&button, button.rect().center());
  EXPECT_EQ(calls, 1);
  button.setEnabled(false);
  click(&button, button.rect().center());
  EXPECT_EQ(calls, 1);
}

// A borderless button is as high as a line of its title: centred in a taller button the same
// title comes out a whole number of pixels lower and puts no ink outside the band it takes in
// the fitted one, where the fitted one would have cut it off.
TEST(ButtonTests, TitleAtItsLineHeightKeepsItsDescenders) {
  Button fitted(ButtonStyle::borderless);
  fitted.setTitle("Typography");
  fitted.resize(fitted.sizeHint());
  ASSERT_EQ(fitted.height(), static_cast<int>(lineHeight(fitted.font())));
  Button roomy(ButtonStyle::borderless);
  roomy.setTitle("Typography");
  constexpr int kMargin = 4;
  roomy.resize(fitted.width(), fitted.height() + 2 * kMargin);
  const QImage ink = inkOf(&roomy);
  const int bandTop = 2 * kMargin;
  const int bandBottom = 2 * (kMargin + fitted.height());
  EXPECT_EQ(inkIn(ink.copy(0, 0, ink.width(), bandTop)), 0);
  EXPECT_EQ(inkIn(ink.copy(0, bandBottom, ink.width(), ink.height() - bandBottom)), 0);
  EXPECT_GT(inkIn(ink.copy(0, bandTop, ink.width(), bandBottom - bandTop)), 0);
}

class SurfaceTests : public ::testing::Test {
 protected:
  SurfaceTests() : surface_(new Surface(&host_)) {
    host_.resize(272, 112);
    surface_->setGeometry(20, 20, 232, 72);
    surface_->setSurfaceStyle({11,
                               {ColorSpec::dynamic(kSurface)},
                               std::nullopt,
                               1,
                               ColorSpec::system(SystemColor::primary, 0.2),
                               3,
                               {0, 1}});
    SurfaceStyle hover = surface_->surfaceStyle();
    hover.fills = {ColorSpec::dynamic(kSurfaceHover)};
    hover.shadowRadius = 5;
    surface_->setHoverStyle(hover);
  }

  QWidget host_;
  Surface* surface_;
};

TEST_F(SurfaceTests, TapsInsideTheRoundedShapeOnly) {
  int taps = 0;
  surface_->setOnTap([&] { ++taps; });
  click(surface_, {116, 36});
  EXPECT_EQ(taps, 1);
  click(surface_, {1, 1});  // outside the rounded corner
  EXPECT_EQ(taps, 1);
}

TEST_F(SurfaceTests, HoverSwitchesAtOnceUnderReducedMotion) {
  setEnvironment(&host_, {Appearance::light, kDefaultAccent, true});
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(surface_, &enter);
  EXPECT_TRUE(surface_->isHovered());
  EXPECT_DOUBLE_EQ(surface_->hoverProgress(), 1.0);
  EXPECT_EQ(surface_->currentLook().fills.at(0), toQColor(kSurfaceHover.light));
  EXPECT_DOUBLE_EQ(surface_->currentLook().shadowRadius, 5);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(surface_, &leave);
  EXPECT_DOUBLE_EQ(surface_->hoverProgress(), 0.0);
}

TEST_F(SurfaceTests, HoverEasesWithoutReducedMotion) {
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(surface_, &enter);
  EXPECT_TRUE(surface_->isHovered());
  EXPECT_LT(surface_->hoverProgress(), 1.0);
}

TEST_F(SurfaceTests, ResolvesColoursForTheAppearanceOfItsEnvironment) {
  setEnvironment(&host_, {Appearance::dark, kDefaultAccent, false});
  EXPECT_EQ(surface_->currentLook().fills.at(0), toQColor(kSurface.dark));
}

TEST_F(SurfaceTests, ShadowIsDrawnOutsideTheSurface) {
  const QImage image = renderWidget(&host_, 1.0, Qt::white).convertToFormat(QImage::Format_RGB32);
  EXPECT_NE(image.pixel(136, 20 + 72 + 2), QColor(Qt::white).rgb());  // just below the card
  EXPECT_EQ(image.pixel(136, 56), QColor(Qt::white).rgb());           // the white surface
  EXPECT_EQ(image.pixel(2, 2), QColor(Qt::white).rgb());              // far away
}

TEST(StackTests, LaysItemsOutWithSpacingAndPadding) {
  QWidget host;
  auto* first = new Text("First", {12}, &host);
  auto* second = new Text("Second", {12}, &host);
  Stack::vertical(&host, 4, Qt::AlignLeft, Insets::symmetric(11, 8))
      .add(first)
      .add(second)
      .spacer();
  host.resize(200, 60);
  host.layout()->activate();
  EXPECT_EQ(first->x(), 11);
  EXPECT_EQ(first->y(), 8);
  EXPECT_EQ(second->y(), first->geometry().bottom() + 1 + 4);
}

TEST(GridTests, FlexibleColumnsShareTheWidthAndItemsFillTheRowsInOrder) {
  QWidget host;
  std::vector<QWidget*> items;
  Grid grid = Grid::flexible(&host, {{10}, {10}}, 8, 6);
  for (int index = 0; index < 3; ++index) {
    auto* item = new QWidget(&host);
    item->setMinimumHeight(20);
    items.push_back(item);
    grid.add(item);
  }
  host.resize(206, 100);
  host.layout()->activate();
  EXPECT_EQ(grid.columnCount(), 2);
  EXPECT_EQ(items[0]->geometry(), QRect(0, 0, 100, 20));
  EXPECT_EQ(items[1]->geometry(), QRect(106, 0, 100, 20));
  // The third starts the second row, 8 below the first.
  EXPECT_EQ(items[2]->geometry(), QRect(0, 28, 100, 20));

  // One column never narrower than its minimum, whatever the items ask.
  QWidget narrow;
  auto* wide = new Text("A text far wider than the column", {12}, &narrow);
  wide->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  Grid::flexible(&narrow, {{40}}, 8).add(wide);
  EXPECT_EQ(narrow.layout()->minimumSize().width(), 40);
  narrow.resize(300, 40);
  narrow.layout()->activate();
  EXPECT_EQ(wide->width(), 300);
}

}  // namespace
}  // namespace lumaro::viewkit
