// What the building blocks do beside how they look: the compatibility blocks under both looks,
// clicks through a panel's border, the window drag strip, and when a remote's photo reads its
// file.

#include "Kestrune/settings_window/views/SettingsBuildingBlocks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Kestrune/settings_window/views/CardPanels.h"
#include "Kestrune/settings_window/views/RemotePhotos.h"
#include "Kestrune/settings_window/views/WindowDragArea.h"
#include "ViewKit/Button.h"
#include "ViewKit/Render.h"
#include "ViewKit/Text.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestTextTable.h"

namespace kestrune {
namespace {

using lumaro::viewkit::Button;
using lumaro::viewkit::ButtonStyle;

// Both looks on a system with glass materials: the plain one of the screenshot harness, and the
// modern one.
std::vector<SettingsVisualRenderingPolicy> bothLooks() {
  lumaro::platform::ProcessEnvironment screenshot;
  screenshot.variables = {{"KESTRUNE_SETTINGS_SCREENSHOT_DIR", ""}};
  return {SettingsVisualRenderingPolicy(screenshot, true), SettingsVisualRenderingPolicy({}, true)};
}

// Clicks the left button at `point` of `widget` through its window, as the pointer would.
void clickAt(QWidget* widget, QPoint point) {
  QWidget* window = widget->window();
  QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    widget->mapTo(window, point));
  QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(window, point));
  QApplication::processEvents();
}

void showOffscreen(QWidget* widget) {
  widget->show();  // on the offscreen platform: a window without a screen
  QApplication::processEvents();
}

TEST(SettingsBuildingBlocksTests, PlainLookGivesBorderedButtons) {
  const SettingsVisualRenderingPolicy policy({}, false);
  Button standard;
  compatibilityButtonStyle(&standard, CompatibilityButtonStyle::standard, policy);
  EXPECT_EQ(standard.buttonStyle(), ButtonStyle::bordered);
  Button prominent;
  compatibilityButtonStyle(&prominent, CompatibilityButtonStyle::prominent, policy);
  EXPECT_EQ(prominent.buttonStyle(), ButtonStyle::borderedProminent);
}

TEST(SettingsBuildingBlocksTests, FocusEffectIsSwitchedOff) {
  Button button;
  ASSERT_TRUE(button.isFocusEffectEnabled());
  compatibilityFocusEffectDisabled(&button);
  EXPECT_FALSE(button.isFocusEffectEnabled());
}

// Qt has no glass: in either look the container is its content and the scroll view keeps its
// plain edge, untouched and drawn as before.
TEST(SettingsBuildingBlocksTests, ContainerAndScrollEdgeLeaveTheirContentAsItIs) {
  for (const SettingsVisualRenderingPolicy& policy : bothLooks()) {
    SCOPED_TRACE(policy.usesModernLook() ? "modern look" : "plain look");
    QWidget page;
    page.resize(200, 120);
    auto* panels = new lumaro::viewkit::Text("Panels", {13}, &page);
    panels->setGeometry(10, 10, 180, 20);
    const QImage before = lumaro::viewkit::renderWidget(&page);
    EXPECT_EQ(compatibilityGlassContainer(panels, 16, policy), panels);
    EXPECT_EQ(panels->parentWidget(), &page);
    EXPECT_EQ(panels->geometry(), QRect(10, 10, 180, 20));
    EXPECT_EQ(lumaro::viewkit::renderWidget(&page), before);

    QScrollArea scrollView;
    scrollView.resize(200, 120);
    const QImage plainScroll = lumaro::viewkit::renderWidget(&scrollView);
    const auto effect = scrollView.graphicsEffect();
    compatibilityScrollEdgeEffect(&scrollView, policy);
    EXPECT_EQ(scrollView.graphicsEffect(), effect);
    EXPECT_EQ(lumaro::viewkit::renderWidget(&scrollView), plainScroll);
  }
}

// The border is drawn by the panel, not laid over it: what lies under the line gets the click.
TEST(CardPanelTests, AClickOnTheBorderLineReachesWhatLiesThere) {
  QWidget page;
  page.resize(300, 140);
  auto* panel = new GlassPanel(new lumaro::viewkit::Text("Content", {13}), &page);
  panel->setGeometry(20, 20, 260, 100);
  auto* button = new QPushButton(panel);
  button->setGeometry(0, 30, 60, 40);  // across the leading edge, below the corner
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, button, [&clicks] { ++clicks; });
  showOffscreen(&page);
  clickAt(panel, {0, 50});  // on the 1-point line inside the leading edge
  EXPECT_EQ(clicks, 1);
}

class WindowDragAreaTests : public ::testing::Test {
 protected:
  WindowDragArea* makeArea(QWidget* parent) {
    auto* area = new WindowDragArea(parent, [this](QWindow& window) { moved.push_back(&window); });
    area->setGeometry(0, 0, 200, 28);
    return area;
  }

  std::vector<QWindow*> moved;
};

TEST_F(WindowDragAreaTests, ALeftPressMovesItsWindowWithThePointer) {
  QWidget window;
  window.resize(200, 100);
  auto* area = makeArea(&window);
  showOffscreen(&window);
  clickAt(area, {100, 14});
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved.front(), window.windowHandle());
  QTest::mouseClick(window.windowHandle(), Qt::RightButton, Qt::NoModifier, QPoint(100, 14));
  EXPECT_EQ(moved.size(), 1u);
}

TEST_F(WindowDragAreaTests, APressBeforeItHasAWindowIsDropped) {
  QWidget window;
  auto* area = makeArea(&window);
  ASSERT_EQ(window.windowHandle(), nullptr);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 14), QPointF(100, 14), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(area, &press);
  EXPECT_TRUE(moved.empty());
}

// The photo reads its file when it is built and when it is named, and keeps nothing for others.
TEST(RemoteCatalogPhotoTests, ReadsItsFileWhenBuiltAndWhenNamed) {
  lumaro::test::TemporaryFolder folder;
  const auto photo = lumaro::test::sourceRoot() / "Kestrune/resources/RC003-remote-photo.png";
  const RemoteCatalogPhoto::BundleResolver bundle = [&folder] {
    return lumaro::platform::ResourceBundle::open(folder.path()).value();
  };
  const test::TestTextTable texts;

  RemoteCatalogPhoto first(bundle, texts, "remote-photo");
  EXPECT_TRUE(first.showsPlaceholder());
  std::filesystem::copy_file(photo, folder / "remote-photo.png");
  EXPECT_TRUE(first.showsPlaceholder());  // not read again until named
  first.setResourceName("remote-photo");
  EXPECT_FALSE(first.showsPlaceholder());

  std::ofstream(folder / "remote-photo.png", std::ios::trunc) << "no longer an image";
  const RemoteCatalogPhoto second(bundle, texts, "remote-photo");
  EXPECT_TRUE(second.showsPlaceholder());
  EXPECT_FALSE(first.showsPlaceholder());  // what it read stays until it is named again
  first.setResourceName("remote-photo");
  EXPECT_TRUE(first.showsPlaceholder());
}

}  // namespace
}  // namespace kestrune
