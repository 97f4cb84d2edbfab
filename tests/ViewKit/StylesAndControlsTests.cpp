// The tertiary style, the regular material, the system font's faces in the default locale's
// language, the digits of one width, the large control size, letter tracking, the scroll view
// and the button-style toggle, each drawn off screen and read back from the image or measured.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHBoxLayout>
#include <QLocale>
#include <QRawFont>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <string>

#include "ViewKit/AdaptiveGrid.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/ForegroundStyles.h"
#include "ViewKit/LetterTracking.h"
#include "ViewKit/Materials.h"
#include "ViewKit/Render.h"
#include "ViewKit/ScrollView.h"
#include "ViewKit/Style.h"
#include "ViewKit/Surface.h"
#include "ViewKit/Text.h"
#include "ViewKit/Toggle.h"
#include "tests/support/QtDefaultLocale.h"

namespace lumaro::viewkit {
namespace {

// The darkest grey level of the image (0 black … 255 white).
int darkestLevel(const QImage& image) {
  int darkest = 255;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      darkest = std::min(darkest, qGray(image.pixel(x, y)));
    }
  }
  return darkest;
}

// How many pixels of the rectangle differ from `colour`.
int pixelsOtherThan(const QImage& image, const QRect& area, QRgb colour) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      count += image.pixel(x, y) == colour ? 0 : 1;
    }
  }
  return count;
}

QImage renderOnWhite(QWidget* widget) {
  return renderWidget(widget, 1.0, Qt::white).convertToFormat(QImage::Format_RGB32);
}

TEST(ForegroundStyleTests, TertiaryInkIsFainterThanSecondary) {
  // Black at 0.26 over white is a light grey; the secondary style's 0.5 is darker.
  Text tertiary("Tertiary", {24, FontWeight::bold});
  tertiary.setColor(tertiaryStyle());
  tertiary.resize(tertiary.sizeHint());
  Text secondary("Tertiary", {24, FontWeight::bold});
  secondary.setColor(ColorSpec::system(SystemColor::secondary));
  secondary.resize(secondary.sizeHint());
  EXPECT_NEAR(darkestLevel(renderOnWhite(&tertiary)), 255 * (1 - 0.26), 3);
  EXPECT_NEAR(darkestLevel(renderOnWhite(&secondary)), 255 * (1 - 0.5), 3);
  EXPECT_EQ(colorName(tertiaryStyle()), "tertiary");
  EXPECT_DOUBLE_EQ(resolve(tertiaryStyle(), Appearance::dark).alpha, 0.25);
}

TEST(MaterialTests, MaterialsLetTheBackgroundShowThroughTheThickOneLess) {
  struct Material {
    const char* name;
    DynamicColor tone;
  };
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
    double redThrough[2] = {};
    const Material materials[] = {{"regular", kRegularMaterial}, {"thick", kThickMaterial}};
    for (int index = 0; index < 2; ++index) {
      SCOPED_TRACE(materials[index].name);
      QWidget host;
      host.resize(60, 40);
      setEnvironment(&host, {appearance, kDefaultAccent, false});
      auto* panel = new Surface(&host);
      panel->setGeometry(0, 0, 60, 40);
      SurfaceStyle style;
      style.cornerRadius = 0;
      style.fills = {index == 0 ? regularMaterial() : thickMaterial()};
      panel->setSurfaceStyle(style);
      const QColor seen(
          renderWidget(&host, 1.0, Qt::red).convertToFormat(QImage::Format_RGB32).pixel(30, 20));
      const Rgba tone = materials[index].tone.resolved(appearance);
      // Red at (1 - alpha) under the material's own tone.
      EXPECT_NEAR(seen.redF(), tone.red * tone.alpha + (1 - tone.alpha), 0.02);
      EXPECT_NEAR(seen.greenF(), tone.green * tone.alpha, 0.02);
      redThrough[index] = seen.redF() - seen.greenF();
    }
    EXPECT_GT(redThrough[0], 0.1);  // the red beneath shows through the regular material
    EXPECT_GT(redThrough[0], redThrough[1] + 0.05);
  }
}

// The family of the face that draws each character of the text in the font.
QStringList facesDrawing(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QStringList faces;
  for (int index = 0; index < text.size(); ++index) {
    const QList<QGlyphRun> runs = layout.glyphRuns(index, 1);
    faces.push_back(runs.isEmpty() ? QString() : runs.first().rawFont().familyName());
  }
  return faces;
}

TEST(FontTests, TheDefaultLocalesLanguageChoosesTheFaceOfLatinTextAndChineseAlwaysDraws) {
  // Typographic quotes and apostrophes, and a Chinese name among Latin words.
  const QString text = QStringLiteral("the remote\u2019s \u201cLumaro\u201d \u6587\u5b57");
  const auto isChinese = [](QChar character) { return character.unicode() >= 0x4e00; };
  struct Case {
    const char* language;
    bool latinFaceFirst;
  };
  for (const Case c : {Case{"en", true}, Case{"en-GB", true}, Case{"de", true}, Case{"C", true},
                       Case{"zh-Hans", false}, Case{"zh_CN", false}, Case{"zh-Hant-TW", false}}) {
    const lumaro::test::DefaultLocaleScope scope(QLocale(QString::fromLatin1(c.language)));
    for (const FontSpec requested :
         {FontSpec{13}, FontSpec{13, FontWeight::semibold}, monospacedDigits({13}),
          FontSpec{13, FontWeight::regular, FontDesign::monospaced}}) {
      SCOPED_TRACE(std::string(c.language) + " design " +
                   std::to_string(static_cast<int>(requested.design)));
      const QFont font = systemFont(requested);
      const QStringList faces = facesDrawing(text, font);
      const QFontMetricsF metrics(font);
      for (int index = 0; index < text.size(); ++index) {
        if (isChinese(text[index])) {
          EXPECT_TRUE(faces[index].startsWith("Noto Sans")) << faces[index].toStdString();
          EXPECT_TRUE(faces[index].endsWith("CJK SC")) << faces[index].toStdString();
        } else {
          EXPECT_EQ(faces[index].contains("CJK"), !c.latinFaceFirst)
              << index << ": " << faces[index].toStdString();
        }
      }
      // A Latin face sets the apostrophe narrow, as a letter; the CJK face at an ideograph's
      // full width, as Chinese text sets it.
      const double apostrophe = metrics.horizontalAdvance(QChar(0x2019));
      if (c.latinFaceFirst) {
        EXPECT_LT(apostrophe, 0.65 * 13);
      } else {
        EXPECT_NEAR(apostrophe, 13, 0.5);
      }
      EXPECT_NEAR(metrics.horizontalAdvance(QChar(0x6587)), 13, 0.5);
    }
  }
}

TEST(FontTests, MonospacedDigitsKeepTheSystemFacesLettersAndGiveEveryDigitOneWidth) {
  for (const char* language : {"zh-Hans", "en"}) {
    const lumaro::test::DefaultLocaleScope scope(QLocale(QString::fromLatin1(language)));
    // Every weight a text style names, since each may come from another face of the family.
    for (const FontSpec style : {FontSpec{12}, TextStyle::caption2,
                                 FontSpec{11, FontWeight::semibold}, TextStyle::headline}) {
      const FontSpec requested = monospacedDigits(style);
      EXPECT_EQ(requested.size, style.size);
      EXPECT_EQ(requested.weight, style.weight);
      const QFont digits = systemFont(requested);
      const QFontMetricsF metrics(digits);
      const double zero = metrics.horizontalAdvance(QChar('0'));
      for (char digit = '1'; digit <= '9'; ++digit) {
        EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QChar(digit)), zero)
            << language << ": " << digit << " at " << style.size << " weight "
            << static_cast<int>(style.weight);
      }
      const QFont letters = systemFont(style.size, style.weight);
      EXPECT_EQ(QFontInfo(digits).family(), QFontInfo(letters).family()) << language;
      EXPECT_EQ(QFontInfo(digits).weight(), QFontInfo(letters).weight()) << language;
      EXPECT_FALSE(digits.fixedPitch());
    }
  }
}

TEST(ButtonTests, LargeControlSizeHasTheTallerBezel) {
  Button regular(ButtonStyle::borderedProminent);
  regular.setTitle("Continue");
  Button large(ButtonStyle::borderedProminent);
  large.setTitle("Continue");
  large.setControlSize(ControlSize::large);
  EXPECT_EQ(regular.sizeHint().height(), 22);
  EXPECT_EQ(large.sizeHint().height(), 28);
  EXPECT_GT(large.sizeHint().width(), regular.sizeHint().width());

  large.resize(large.sizeHint());
  const QImage image = renderOnWhite(&large);
  // The bezel's rows down the middle of the left half, clear of the title.
  int bezelRows = 0;
  for (int y = 0; y < image.height(); ++y) {
    bezelRows += qGray(image.pixel(8, y)) < 200 ? 1 : 0;
  }
  EXPECT_NEAR(bezelRows, 28, 1);
}

TEST(LetterTrackingTests, NegativeTrackingSetsTheLettersCloser) {
  Text natural("Welcome to Lumaro", {30, FontWeight::bold});
  Text tracked("Welcome to Lumaro", {30, FontWeight::bold});
  setLetterTracking(&tracked, -0.5);
  EXPECT_DOUBLE_EQ(letterTracking(&tracked), -0.5);
  EXPECT_DOUBLE_EQ(letterTracking(&natural), 0.0);
  // Half a point less after each of the 17 characters.
  EXPECT_NEAR(natural.sizeHint().width() - tracked.sizeHint().width(), 17 * 0.5, 1.0);

  natural.resize(natural.sizeHint());
  tracked.resize(natural.sizeHint());
  const QImage naturalImage = renderOnWhite(&natural);
  const QImage trackedImage = renderOnWhite(&tracked);
  // The last letter ends further left.
  const auto inkRight = [](const QImage& image) {
    for (int x = image.width() - 1; x >= 0; --x) {
      for (int y = 0; y < image.height(); ++y) {
        if (qGray(image.pixel(x, y)) < 128) {
          return x;
        }
      }
    }
    return -1;
  };
  EXPECT_NEAR(inkRight(naturalImage) - inkRight(trackedImage), 16 * 0.5, 1.5);
}

class ScrollViewTests : public ::testing::Test {
 protected:
  ScrollViewTests() {
    view_.resize(200, 120);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int line = 0; line < 12; ++line) {
      layout->addWidget(new Text("A line of the page", {13}));
    }
    view_.setContent(content);
  }

  // The pixels of the view's right edge, where a scroll bar would stand.
  int markedPixelsAtTheRightEdge() {
    const QImage image = renderOnWhite(&view_);
    return pixelsOtherThan(image, QRect(188, 0, 12, 120), QColor(Qt::white).rgb());
  }

  ScrollView view_;
};

TEST_F(ScrollViewTests, WithoutIndicatorsShowsNoScrollBarAndStillScrolls) {
  ASSERT_GT(view_.widget()->sizeHint().height(), 120);
  EXPECT_GT(markedPixelsAtTheRightEdge(), 0);  // the indicator of the overflowing content
  // A slim knob without arrows: the content keeps all but the indicator's edge.
  EXPECT_EQ(view_.viewport()->width(), 200 - 11);
  const QImage image = renderOnWhite(&view_);
  EXPECT_EQ(pixelsOtherThan(image, QRect(188, 0, 12, 4), QColor(Qt::white).rgb()), 0)
      << "no arrow above the knob";

  view_.setShowsIndicators(false);
  EXPECT_EQ(markedPixelsAtTheRightEdge(), 0);
  EXPECT_EQ(view_.widget()->width(), 200);  // the content takes the view's width

  QWheelEvent wheel(QPointF(100, 60), view_.mapToGlobal(QPointF(100, 60)), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view_.viewport(), &wheel);
  EXPECT_GT(view_.verticalScrollBar()->value(), 0);
}

TEST(HorizontalScrollViewTests, IsAsHighAsItsContentAndScrollsSideways) {
  ScrollView view(ScrollAxis::horizontal);
  view.setShowsIndicators(false);
  auto* content = new QWidget;
  auto* layout = new QHBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  for (int item = 0; item < 6; ++item) {
    auto* box = new QWidget;
    box->setFixedSize(100, 40);
    layout->addWidget(box);
  }
  view.setContent(content);
  EXPECT_EQ(view.sizeHint().height(), content->sizeHint().height());
  EXPECT_EQ(view.minimumSizeHint().height(), content->sizeHint().height());
  view.resize(250, view.sizeHint().height());
  view.show();
  QApplication::processEvents();
  EXPECT_EQ(view.viewport()->height(), content->sizeHint().height()) << "no indicator below";
  EXPECT_EQ(view.widget()->height(), view.viewport()->height());
  EXPECT_GE(view.widget()->width(), 600);
  EXPECT_EQ(view.horizontalScrollBar()->maximum(), view.widget()->width() - 250);
  EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
}

TEST(AdaptiveGridTests, ColumnsNeverPassTheirMaximumAndKeepToTheLeadingEdge) {
  AdaptiveGrid grid(142, 8);
  for (int item = 0; item < 5; ++item) {
    grid.add(new Text("An item", {13}));
  }
  const int row = grid.items()[0]->sizeHint().height();
  // 700 wide: four columns of 169; capped at 150 they keep to the leading edge.
  grid.resize(700, grid.heightForWidth(700));
  grid.show();
  QApplication::processEvents();
  EXPECT_EQ(grid.columnCount(700), 4);
  EXPECT_EQ(grid.items()[1]->geometry(), QRect(177, 0, 169, row));
  grid.setMaximumColumnWidth(150);
  EXPECT_EQ(grid.items()[1]->geometry(), QRect(158, 0, 150, row));
  EXPECT_EQ(grid.items()[3]->geometry(), QRect(474, 0, 150, row));
  EXPECT_EQ(grid.items()[4]->geometry(), QRect(0, row + 8, 150, row));
  EXPECT_EQ(grid.heightForWidth(700), 2 * row + 8);
}

TEST(ToggleTests, ClickFlipsTheBoundValueInsideItsShape) {
  bool on = false;
  Toggle toggle(ToggleStyle::button);
  toggle.setIsOn(Binding<bool>::over(on));
  toggle.setContentShape(12);
  toggle.resize(120, 40);
  QTest::mouseClick(&toggle, Qt::LeftButton, Qt::NoModifier, {60, 20});
  EXPECT_TRUE(on);
  EXPECT_TRUE(toggle.isOn());
  QTest::mouseClick(&toggle, Qt::LeftButton, Qt::NoModifier, {1, 1});  // the rounded corner
  EXPECT_TRUE(on);
  QTest::mouseClick(&toggle, Qt::LeftButton, Qt::NoModifier, {60, 20});
  EXPECT_FALSE(on);
  toggle.setEnabled(false);
  QTest::mouseClick(&toggle, Qt::LeftButton, Qt::NoModifier, {60, 20});
  EXPECT_FALSE(on);
}

TEST(ToggleTests, ButtonStyleDrawsOnlyItsContentAndTheFocusRing) {
  QWidget window;
  window.resize(140, 60);
  bool on = true;
  auto* toggle = new Toggle(ToggleStyle::button, &window);
  toggle->setIsOn(Binding<bool>::over(on));
  toggle->setGeometry(10, 10, 120, 40);
  const QRect area(10, 10, 120, 40);
  EXPECT_EQ(pixelsOtherThan(renderOnWhite(&window), area, QColor(Qt::white).rgb()), 0);

  window.show();
  QApplication::setActiveWindow(&window);
  toggle->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  ASSERT_TRUE(toggle->hasFocus());
  EXPECT_GT(pixelsOtherThan(renderOnWhite(&window), area, QColor(Qt::white).rgb()), 100);
}

TEST(ToggleTests, SwitchStyleKeepsTheTrailingEdgeForASwitchThatShowsTheState) {
  QWidget window;
  window.resize(200, 40);
  bool on = false;
  auto* toggle = new Toggle(ToggleStyle::switchStyle, &window);
  toggle->setIsOn(Binding<bool>::over(on));
  auto* label = new QWidget(toggle);
  label->setFixedSize(60, 14);
  auto* layout = new QHBoxLayout(toggle);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(label);
  // The label's room plus the switch's, at least the switch's height.
  EXPECT_EQ(toggle->sizeHint(),
            QSize(60 + static_cast<int>(Toggle::kSwitchWidth + Toggle::kSwitchGap),
                  static_cast<int>(Toggle::kSwitchHeight)));
  toggle->setGeometry(0, 0, 200, 40);
  window.show();
  QApplication::processEvents();
  EXPECT_LE(label->geometry().right(), 200 - Toggle::kSwitchWidth - Toggle::kSwitchGap);

  // The knob sits at the trailing end once on: the track's leading end turns to the accent.
  const QRect switchArea(200 - static_cast<int>(Toggle::kSwitchWidth), 11, 32, 18);
  const QImage off = renderOnWhite(&window);
  EXPECT_GT(pixelsOtherThan(off, switchArea, QColor(Qt::white).rgb()), 50);
  QTest::mouseClick(toggle, Qt::LeftButton, Qt::NoModifier, {100, 20});
  EXPECT_TRUE(on);
  const QImage onImage = renderOnWhite(&window);
  const QPoint leadingEnd(200 - 27, 20);
  EXPECT_NE(off.pixel(leadingEnd), onImage.pixel(leadingEnd));
  EXPECT_GT(QColor(onImage.pixel(leadingEnd)).blue(), QColor(onImage.pixel(leadingEnd)).red())
      << "the accent behind the knob's old place";

  // Disabled: faded, and a click changes nothing.
  toggle->setEnabled(false);
  QTest::mouseClick(toggle, Qt::LeftButton, Qt::NoModifier, {100, 20});
  EXPECT_TRUE(on);
  EXPECT_NE(renderOnWhite(&window).pixel(leadingEnd), onImage.pixel(leadingEnd));
}

TEST(ToggleTests, CheckboxStyleKeepsTheLeadingEdgeForABoxThatShowsTheState) {
  QWidget window;
  window.resize(200, 40);
  bool on = false;
  auto* toggle = new Toggle(ToggleStyle::checkbox, &window);
  toggle->setFocusPolicy(Qt::NoFocus);  // no focus ring over the box
  toggle->setIsOn(Binding<bool>::over(on));
  auto* label = new QWidget(toggle);
  label->setFixedSize(60, 14);
  auto* layout = new QHBoxLayout(toggle);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(label);
  EXPECT_EQ(toggle->sizeHint(),
            QSize(60 + static_cast<int>(Toggle::kCheckboxSide + Toggle::kCheckboxGap), 14));
  toggle->setGeometry(0, 0, 200, 16);
  window.show();
  QApplication::processEvents();
  EXPECT_GE(label->geometry().left(), Toggle::kCheckboxSide + Toggle::kCheckboxGap);

  // Off: an outlined box; on: the box filled with the accent, the label's room untouched.
  const QRect box(0, 1, 14, 14);
  const QImage off = renderOnWhite(&window);
  EXPECT_GT(pixelsOtherThan(off, box, QColor(Qt::white).rgb()), 20) << "the outline";
  const QPoint inside(3, 4);
  EXPECT_EQ(off.pixel(inside), QColor(Qt::white).rgb());
  QTest::mouseClick(toggle, Qt::LeftButton, Qt::NoModifier, {100, 8});
  EXPECT_TRUE(on);
  const QImage onImage = renderOnWhite(&window);
  EXPECT_GT(QColor(onImage.pixel(inside)).blue(), QColor(onImage.pixel(inside)).red())
      << "the accent fills the box";
  for (int x = 20; x < 200; ++x) {
    for (int y = 0; y < 16; ++y) {
      ASSERT_EQ(onImage.pixel(x, y), off.pixel(x, y)) << "the label's room, at " << x << "," << y;
    }
  }

  // Disabled: faded, and a click changes nothing.
  toggle->setEnabled(false);
  QTest::mouseClick(toggle, Qt::LeftButton, Qt::NoModifier, {100, 8});
  EXPECT_TRUE(on);
  EXPECT_NE(renderOnWhite(&window).pixel(inside), onImage.pixel(inside));
}

}  // namespace
}  // namespace lumaro::viewkit
