// The overlay's widget on Qt's offscreen platform: what a new widget shows, and renders of every
// presentation, light and dark, compared with their reviewed references (references/, refreshed
// by scripts/refresh-render-references.sh) and kept under the build folder (renders/siri_remote/).
// Beside the references, probes at points computed from the overlay's geometry check the faint
// and strong parts of the one-chevron renders on their own.

#include "Kestrune/siri_remote/views/SiriRemoteCursorFeedbackView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>

#include "ViewKit/Environment.h"
#include "ViewKit/Render.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune {
namespace {

using lumaro::viewkit::Appearance;
using PageDirection = SiriRemoteCursorFeedbackState::PageDirection;
using State = SiriRemoteCursorFeedbackState;

// Pixels per point of the renders.
constexpr double kFeedbackRenderScale = 2.0;
// The overlay's centre and ring radius at scale 1, in points.
constexpr double kFeedbackCentre = 52;
constexpr double kFeedbackRingRadius = 18;
// A chevron at scale 1: right of the centre, and half its height from its middle to its tip.
constexpr double kChevronOffset = 16.56;
constexpr double kChevronHalfHeight = 2.376;

std::string feedbackAppearanceName(Appearance appearance) {
  return appearance == Appearance::dark ? "dark" : "light";
}

// The widget as the controller's view state makes it, in the given appearance with the default
// accent, rendered over a transparent background.
QImage renderFeedback(const State::Presentation& presentation, Appearance appearance) {
  SiriRemoteCursorFeedbackViewState state;
  state.presentation = presentation;
  SiriRemoteCursorFeedbackView view(state);
  lumaro::viewkit::setEnvironment(&view, {.appearance = appearance});
  return lumaro::viewkit::renderWidget(&view, kFeedbackRenderScale)
      .convertToFormat(QImage::Format_ARGB32);
}

// The pixel under a point given in points, y downwards.
QColor probe(const QImage& image, double x, double y) {
  return image.pixelColor(static_cast<int>(std::floor(x * kFeedbackRenderScale)),
                          static_cast<int>(std::floor(y * kFeedbackRenderScale)));
}

// A point of the ring at an angle, counter-clockwise on screen from 3 o'clock.
QColor probeRing(const QImage& image, double degrees) {
  const double radians = degrees * std::numbers::pi / 180;
  return probe(image, kFeedbackCentre + kFeedbackRingRadius * std::cos(radians),
               kFeedbackCentre - kFeedbackRingRadius * std::sin(radians));
}

void expectStrongAccent(const QColor& color) {
  EXPECT_GT(color.alphaF(), 0.8) << color.name(QColor::HexArgb).toStdString();
  EXPECT_GT(color.blue(), color.red()) << color.name(QColor::HexArgb).toStdString();
}

// The faint scroll ring alone: accent at 0.12.
void expectFaint(const QColor& color) {
  EXPECT_NEAR(color.alphaF(), 0.12, 0.04) << color.name(QColor::HexArgb).toStdString();
}

class SiriRemoteCursorFeedbackViewTests : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(renderFolder()); }

  static std::filesystem::path renderFolder() {
    return lumaro::test::pathFromTestEnvironment("LUMARO_RENDER_DIR");
  }

  void expectMatchesReference(const QImage& image, const std::string& name) {
    SCOPED_TRACE(name);
    lumaro::test::expectMatchesReferenceImage(
        image, "tests/Kestrune/siri_remote/views/references/" + name + ".png", renderFolder());
  }
};

TEST_F(SiriRemoteCursorFeedbackViewTests, ANewWidgetShowsThePointerRing) {
  const SiriRemoteCursorFeedbackView plain;
  EXPECT_EQ(plain.presentation(), State::pointer(1.0));

  const SiriRemoteCursorFeedbackController controller;
  SiriRemoteCursorFeedbackView fromState(controller.view());
  EXPECT_EQ(fromState.presentation(), State::pointer(1.0));
  EXPECT_EQ(fromState.size(), QSize(104, 104));
  fromState.setPresentation(State::scroll(PageDirection::down, 2, 1.0));
  EXPECT_EQ(fromState.presentation(), State::scroll(PageDirection::down, 2, 1.0));
}

TEST_F(SiriRemoteCursorFeedbackViewTests, EveryPresentationMatchesItsReference) {
  struct Case {
    State::Presentation presentation;
    std::string name;
  };
  const Case cases[] = {
      {State::pointer(1.0), "pointer-scale-1"},
      {State::pointer(2.0), "pointer-scale-2"},
      {State::scroll(PageDirection::up, 1, 1.0), "scroll-up-1-scale-1"},
      {State::scroll(PageDirection::down, 1, 1.0), "scroll-down-1-scale-1"},
      {State::scroll(PageDirection::up, 7, 0.5), "scroll-up-7-scale-0.5"},
      {State::scroll(PageDirection::down, 3, 2.0), "scroll-down-3-scale-2"},
  };
  for (Appearance appearance : {Appearance::light, Appearance::dark}) {
    for (const Case& c : cases) {
      const QImage image = renderFeedback(c.presentation, appearance);
      EXPECT_EQ(image.size(), QSize(208, 208));
      // Nothing but the strokes: the corners stay transparent.
      EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
      expectMatchesReference(image, c.name + "-" + feedbackAppearanceName(appearance));
    }
  }
}

TEST_F(SiriRemoteCursorFeedbackViewTests, ProbesFindTheRingsOpenSideAndTheChevronsTip) {
  for (Appearance appearance : {Appearance::light, Appearance::dark}) {
    SCOPED_TRACE(feedbackAppearanceName(appearance));
    const QImage pointer = renderFeedback(State::pointer(1.0), appearance);
    for (double degrees : {25.0, -25.0, 180.0}) {
      SCOPED_TRACE(degrees);
      expectStrongAccent(probeRing(pointer, degrees));
    }
    for (PageDirection direction : {PageDirection::up, PageDirection::down}) {
      SCOPED_TRACE(lumaro::toRaw(direction));
      const QImage scroll = renderFeedback(State::scroll(direction, 1, 1.0), appearance);
      // The open side shows only the faint ring; the arc covers the left.
      expectFaint(probeRing(scroll, 25));
      expectFaint(probeRing(scroll, -25));
      expectStrongAccent(probeRing(scroll, 180));
      // The tip on top for up, at the bottom for down; across the middle only the faint ring.
      const double tipY = direction == PageDirection::up ? kFeedbackCentre - kChevronHalfHeight
                                                         : kFeedbackCentre + kChevronHalfHeight;
      const double mirrorY = 2 * kFeedbackCentre - tipY;
      expectStrongAccent(probe(scroll, kFeedbackCentre + kChevronOffset, tipY));
      expectFaint(probe(scroll, kFeedbackCentre + kChevronOffset, mirrorY));
    }
  }
}

}  // namespace
}  // namespace kestrune
