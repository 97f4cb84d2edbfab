// The shell's surfaces over Qt Widgets, offscreen: the status icons drawn from our images with
// their tint, dimming and alpha (compared with reviewed references, which Pillow samples too),
// the tray item and its menu reporting their openings, the settings window and its sheet, and
// the key monitor.

#include "Kestrune/app/qt/QtShellSurfaces.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>

#include "Kestrune/app/Application.h"
#include "Kestrune/app/ApplicationShortcuts.h"
#include "Kestrune/app/qt/QtStatusItemIcon.h"
#include "Kestrune/app/views/KestruneRootView.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/onboarding_controller/OnboardingControllerFixture.h"

namespace kestrune {
namespace {

using Lines = std::vector<std::string>;

std::filesystem::path resourcesFolder() {
  return lumaro::test::sourceRoot() / "Kestrune/resources";
}

TEST(QtStatusItemIconTest, eachStateDrawsAsReviewed) {
  const auto renders = lumaro::test::pathFromTestEnvironment("LUMARO_RENDER_DIR");
  std::filesystem::create_directories(renders);
  const struct {
    StatusItemPresentation presentation;
    double alpha;
    const char* name;
  } cases[] = {
      {StatusItemPresentation::disconnected, 1.0, "disconnected"},
      {StatusItemPresentation::connected, 1.0, "connected"},
      {StatusItemPresentation::streaming, 1.0, "streaming"},
      {StatusItemPresentation::streamingWarning, 1.0, "streaming_warning"},
      {StatusItemPresentation::streamingWarning, 0.35, "streaming_warning_blink"},
      {StatusItemPresentation::streamingCritical, 1.0, "streaming_critical"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto icon = statusItemIcon(c.presentation, resourcesFolder(), c.alpha, Qt::black, 2.0);
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->size(), QSize(36, 36));
    lumaro::test::expectMatchesReferenceImage(
        *icon, std::string("tests/Kestrune/app/qt/references/status_item_") + c.name + ".png",
        renders);
  }
}

TEST(QtStatusItemIconTest, withoutItsImageAStateDrawsItsSymbol) {
  lumaro::test::TemporaryFolder empty;
  const auto fromImage =
      statusItemIcon(StatusItemPresentation::connected, resourcesFolder(), 1.0, Qt::black, 1.0);
  const auto fromSymbol =
      statusItemIcon(StatusItemPresentation::connected, empty.path(), 1.0, Qt::black, 1.0);
  const auto noResources =
      statusItemIcon(StatusItemPresentation::connected, std::nullopt, 1.0, Qt::black, 1.0);
  ASSERT_TRUE(fromImage && fromSymbol && noResources);
  EXPECT_NE(*fromImage, *fromSymbol);
  EXPECT_EQ(*fromSymbol, *noResources);
}

// What the surfaces report, one line an event.
class RecordingEvents final : public ShellEvents {
 public:
  void performMenuAction(MenuAction action, const std::string& object) override {
    lines.push_back("action " + std::to_string(static_cast<int>(action)) + " " + object);
  }
  void statusMenuWillOpen(std::uint64_t id, StatusMenuOpenSource source) override {
    lines.push_back("open " + std::to_string(id) + " " + std::to_string(static_cast<int>(source)));
  }
  void statusMenuDidClose(std::uint64_t id) override {
    lines.push_back("close " + std::to_string(id));
  }
  void goMenuWillOpen() override { lines.push_back("go"); }
  void applicationMenuWillOpen() override {}
  bool handleKeyPress(const ShortcutKeyPress& press) override {
    if (!press.command) {
      return false;
    }
    lines.push_back("key " + press.charactersIgnoringModifiers + (press.shift ? " shift" : ""));
    return true;
  }
  void settingsWindowWillClose() override { lines.push_back("window closes"); }
  void settingsWindowMiniaturizedChanged(bool minimized) override {
    lines.push_back(minimized ? "minimized" : "restored");
  }
  void settingsWindowSheetEnded(std::optional<std::size_t> button) override {
    lines.push_back("sheet " + (button ? std::to_string(*button) : std::string("none")));
  }
  void coordinatorStartRequested() override { lines.push_back("start coordinator"); }
  Lines lines;
};

class QtShellSurfacesTest : public testing::Test {
 protected:
  QtShellSurfacesTest() { surfaces_.setEvents(events_); }
  SettingsWindowContents contents() {
    auto& application = testbed_.application();
    return {application.settings(),
            application.notices(),
            application.localization(),
            application.preferredLanguageTexts(),
            application.standardDefaults(),
            [this] {
              onboarding_.makeController();
              return std::move(onboarding_.controller);
            },
            // The window shows onboarding here, never the settings content.
            {},
            std::nullopt};
  }

  test::BridgeAppModelTestbed testbed_;
  // Where the onboarding page's controllers are made.
  test::OnboardingControllerFixture onboarding_;
  RecordingEvents events_;
  QtShellSurfaces surfaces_{resourcesFolder()};
};

TEST_F(QtShellSurfacesTest, theTrayItemExistsWithoutATrayAndReportsItsMenu) {
  surfaces_.createStatusItem();
  surfaces_.setStatusMenu(
      {MenuEntry{.title = "Open Settings…", .action = MenuAction::showSettings}}, 7);
  ASSERT_NE(surfaces_.statusItem(), nullptr);
  EXPECT_TRUE(surfaces_.drawStatusItem(StatusItemPresentation::connected, "Lumaro: connected"));
  EXPECT_EQ(surfaces_.statusItem()->toolTip(), "Lumaro: connected");

  surfaces_.statusItem()->activated(QSystemTrayIcon::Trigger);
  ASSERT_TRUE(surfaces_.statusMenu()->isVisible());
  surfaces_.statusMenu()->actions().front()->trigger();
  surfaces_.statusMenu()->hide();
  EXPECT_EQ(events_.lines,
            (Lines{"open 7 0",
                   "action " + std::to_string(static_cast<int>(MenuAction::showSettings)) + " ",
                   "close 7"}));

  surfaces_.removeStatusItem();
  EXPECT_EQ(surfaces_.statusItem(), nullptr);
  EXPECT_EQ(surfaces_.statusMenu(), nullptr);
}

TEST_F(QtShellSurfacesTest, theSettingsWindowIsKeptAcrossClosesAndCarriesTheMenuBar) {
  surfaces_.setApplicationMenu({{"File", {}}, {"Edit", {}}, {"Go", {}}, {"Go", {}}});
  ASSERT_TRUE(surfaces_.showSettingsWindow(contents()));
  QMainWindow* window = surfaces_.settingsWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_NE(dynamic_cast<KestruneRootView*>(window->centralWidget()), nullptr);
  EXPECT_GE(window->minimumWidth(), 1067);
  EXPECT_EQ(window->menuBar()->actions().size(), 4);

  window->close();
  EXPECT_EQ(events_.lines, (Lines{"window closes"}));
  EXPECT_TRUE(surfaces_.showSettingsWindow(contents()));
  EXPECT_EQ(surfaces_.settingsWindow(), window);
  EXPECT_TRUE(window->isVisible());

  surfaces_.setGoMenu({MenuEntry{.title = "Buttons",
                                 .action = MenuAction::selectSettingsSection,
                                 .keyEquivalent = KeyEquivalent{.key = "1"},
                                 .representedObject = "mapping"}});
  QMenu* go = window->menuBar()->actions()[kGoMenuIndex]->menu();
  ASSERT_NE(go, nullptr);
  ASSERT_EQ(go->actions().size(), 1);
  EXPECT_EQ(go->actions()[0]->shortcut(), QKeySequence("Ctrl+1"));
  // The application's own shortcut keys are only shown in the menu.
  EXPECT_EQ(go->actions()[0]->shortcutContext(), Qt::WidgetShortcut);
}

TEST_F(QtShellSurfacesTest, theWindowKeepsItsSizeAcrossRuns) {
  auto& defaults = testbed_.application().standardDefaults();
  defaults.set("NSWindow Frame KestruneSettings", lumaro::platform::PropertyList("10 20 1200 800"));
  ASSERT_TRUE(surfaces_.showSettingsWindow(contents()));
  EXPECT_EQ(surfaces_.settingsWindow()->size(), QSize(1200, 800));
  surfaces_.settingsWindow()->resize(1300, 900);
  const auto kept = defaults.string("NSWindow Frame KestruneSettings");
  ASSERT_TRUE(kept.has_value());
  EXPECT_TRUE(kept->ends_with(" 1300 900")) << *kept;

  // A frame too small or unreadable gives way to the smallest size.
  for (const char* text : {"0 0 300 200", "wide"}) {
    SCOPED_TRACE(text);
    defaults.set("NSWindow Frame KestruneSettings", lumaro::platform::PropertyList(text));
    QtShellSurfaces other{resourcesFolder()};
    other.setEvents(events_);
    ASSERT_TRUE(other.showSettingsWindow(contents()));
    EXPECT_EQ(other.settingsWindow()->size(), QSize(1067, 760));
  }
}

TEST_F(QtShellSurfacesTest, theSheetAnswersWithTheChosenButtonInPlainText) {
  ASSERT_TRUE(surfaces_.showSettingsWindow(contents()));
  surfaces_.beginSettingsWindowSheet(
      {"<b>Title</b>", "<i>Lines</i>", {"Grant", "Later", "Guide"}, {}});
  auto* box = surfaces_.settingsWindow()->findChild<QMessageBox*>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  auto* informative = box->findChild<QLabel*>("qt_msgbox_informativelabel");
  ASSERT_NE(informative, nullptr);
  EXPECT_EQ(informative->textFormat(), Qt::PlainText);
  for (QAbstractButton* button : box->buttons()) {
    if (button->text() == "Guide") {
      button->click();
    }
  }
  EXPECT_EQ(events_.lines, (Lines{"sheet 2"}));
}

TEST_F(QtShellSurfacesTest, theKeyMonitorHandsKeyPressesToTheShell) {
  ASSERT_TRUE(surfaces_.showSettingsWindow(contents()));
  surfaces_.setShortcutMonitorInstalled(true);
  QWidget* target = surfaces_.settingsWindow()->centralWidget();
  QKeyEvent ctrl4(QEvent::KeyPress, Qt::Key_4, Qt::ControlModifier, "4");
  QApplication::sendEvent(target, &ctrl4);
  QKeyEvent shiftCtrlQ(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier, "Q");
  QApplication::sendEvent(target, &shiftCtrlQ);
  QKeyEvent plain(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(target, &plain);
  surfaces_.setShortcutMonitorInstalled(false);
  QApplication::sendEvent(target, &ctrl4);
  EXPECT_EQ(events_.lines, (Lines{"key 4", "key q shift"}));
}

}  // namespace
}  // namespace kestrune
