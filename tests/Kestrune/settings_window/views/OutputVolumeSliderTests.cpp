// The output level slider over a level and a recording writer: what it shows of the level as the
// level changes, what a drag, the keys and the wheel write through the writer (only whole steps
// of 20 within 0 … 1000), and when it tells a drag's start and end.

#include "Kestrune/settings_window/views/OutputVolumeSlider.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>
#include <string>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/views/OutputVolumeSliderPresenter.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Slider.h"
#include "ViewKit/Style.h"
#include "ViewKit/Text.h"
#include "tests/support/TestTextTable.h"

namespace kestrune {
namespace {

using lumaro::viewkit::Slider;

class OutputVolumeSliderTest : public ::testing::Test {
 protected:
  // The row, its new values written into the level; `onEditingChanged` hears its drags.
  OutputVolumeSlider& make(std::function<void(bool)> onEditingChanged = [](bool) {}) {
    followed_.clear();
    row_ = std::make_unique<OutputVolumeSlider>(
        OutputVolumeSlider::Fields{
            .level = level_,
            .labelWidth = 92,
            .valueWidth = 54,
            .spacing = 14,
            .labelFont = lumaro::viewkit::TextStyle::body,
            .accessibilityIdentifier = "output.volume",
        },
        texts_);
    followed_.push_back(row_->levelChangeRequested().connect([this](double percent) {
      written_.push_back(percent);
      level_ = percent;
    }));
    followed_.push_back(row_->editingChanged().connect(std::move(onEditingChanged)));
    row_->resize(400, row_->sizeHint().height());
    return *row_;
  }
  Slider& slider() { return *row_->slider(); }

  void mouse(QEvent::Type type, double value) {
    const QPointF at = slider().knobCentre(value);
    QMouseEvent event(type, at, slider().mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&slider(), &event);
  }
  void drag(double from, double to) {
    mouse(QEvent::MouseButtonPress, from);
    mouse(QEvent::MouseMove, (from + to) / 2);
    mouse(QEvent::MouseMove, to);
    mouse(QEvent::MouseButtonRelease, to);
  }
  void key(int code) {
    QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
    QApplication::sendEvent(&slider(), &event);
  }

  // Every written value is a whole step within the range.
  void expectOnlyWholeSteps() const {
    for (const double percent : written_) {
      EXPECT_GE(percent, 0);
      EXPECT_LE(percent, 1000);
      EXPECT_DOUBLE_EQ(std::fmod(percent, 20), 0) << percent;
    }
  }

  lumaro::Published<double> level_{100.0};
  std::vector<double> written_;
  test::TestTextTable texts_{{"audio.volume.title", "Volume"}};
  std::unique_ptr<OutputVolumeSlider> row_;
  std::vector<lumaro::Subscription> followed_;
};

TEST(OutputVolumeSliderPresenter, theValueIsAWholePercentRoundedHalvesAwayFromZero) {
  EXPECT_EQ(outputVolumeValueText(100), "100%");
  EXPECT_EQ(outputVolumeValueText(150.5), "151%");
  EXPECT_EQ(outputVolumeValueText(149.5), "150%");
  EXPECT_EQ(outputVolumeValueText(150.49), "150%");
  EXPECT_EQ(outputVolumeValueText(0), "0%");
  EXPECT_EQ(outputVolumeValueText(1000), "1000%");
}

TEST_F(OutputVolumeSliderTest, showsTheLevelAndFollowsItsChangesWithoutWritingIt) {
  level_ = 150.5;
  OutputVolumeSlider& row = make();
  EXPECT_EQ(row.valueText(), "151%");
  EXPECT_DOUBLE_EQ(slider().shownValue(), 150.5);
  level_ = 400;
  EXPECT_EQ(row.valueText(), "400%");
  EXPECT_DOUBLE_EQ(slider().shownValue(), 400);
  EXPECT_TRUE(written_.empty());

  // The label and the identifier; the value in the monospaced body font.
  const auto* label = dynamic_cast<lumaro::viewkit::Text*>(row.findChild<QWidget*>("label"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Volume");
  EXPECT_EQ(label->width(), 92);
  EXPECT_EQ(slider().objectName(), "output.volume");
  EXPECT_EQ(lumaro::viewkit::accessibilityIdentifier(&slider()), "output.volume");
  const auto* value = dynamic_cast<lumaro::viewkit::Text*>(row.findChild<QWidget*>("value"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->width(), 54);
  // Monospaced: every digit as wide as any other, so the column does not wobble while dragging.
  const QFontMetricsF metrics(value->font());
  for (const char* digit : {"0", "4", "7", "8"}) {
    EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(digit), metrics.horizontalAdvance("1")) << digit;
  }
  EXPECT_NE(metrics.horizontalAdvance("i"),
            QFontMetricsF(lumaro::viewkit::systemFont(13)).horizontalAdvance("i"));
  EXPECT_EQ(value->font().pixelSize(), 13);
}

TEST_F(OutputVolumeSliderTest, aDragWritesWholeStepsAndTellsItsStartAndEnd) {
  std::vector<std::string> told;
  make([&](bool editing) {
    told.push_back(std::string(editing ? "began" : "ended") + " at " +
                   std::to_string(std::lround(level_.get())));
  });
  drag(100, 260);
  EXPECT_EQ(told, (std::vector<std::string>{"began at 100", "ended at 260"}));
  ASSERT_FALSE(written_.empty());
  EXPECT_DOUBLE_EQ(written_.back(), 260);
  EXPECT_EQ(row_->valueText(), "260%");

  // Past either end, and between steps: the value stays on the range's steps.
  drag(260, 1400);
  EXPECT_DOUBLE_EQ(level_.get(), 1000);
  drag(1000, -300);
  EXPECT_DOUBLE_EQ(level_.get(), 0);
  drag(0, 151);
  EXPECT_DOUBLE_EQ(level_.get(), 160);
  expectOnlyWholeSteps();
}

TEST_F(OutputVolumeSliderTest, keysAndTheWheelMoveByStepsFromTheStoredLevel) {
  level_ = 150.5;
  make();
  key(Qt::Key_Right);
  // From the step nearest the stored level, one step on.
  EXPECT_DOUBLE_EQ(level_.get(), 180);
  level_ = 400;  // changed elsewhere meanwhile
  key(Qt::Key_Left);
  EXPECT_DOUBLE_EQ(level_.get(), 380);
  key(Qt::Key_End);
  EXPECT_DOUBLE_EQ(level_.get(), 1000);
  key(Qt::Key_Right);
  EXPECT_DOUBLE_EQ(level_.get(), 1000);
  key(Qt::Key_PageDown);
  EXPECT_DOUBLE_EQ(level_.get(), 900);
  key(Qt::Key_Home);
  EXPECT_DOUBLE_EQ(level_.get(), 0);
  key(Qt::Key_Left);
  EXPECT_DOUBLE_EQ(level_.get(), 0);
  QWheelEvent wheel(QPointF(10, 10), slider().mapToGlobal(QPointF(10, 10)), QPoint(),
                    QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&slider(), &wheel);
  EXPECT_GT(level_.get(), 0);
  expectOnlyWholeSteps();
}

}  // namespace
}  // namespace kestrune
