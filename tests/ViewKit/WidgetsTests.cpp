#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <memory>

#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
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

}  // namespace
}  // namespace lumaro::viewkit
