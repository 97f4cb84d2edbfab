// The settings window's content on Qt's offscreen platform, over a settings view with a
// recording coordinator: the sidebar's width with the pinned test fonts, its entries' states,
// the page frame's insets and scrolling, the page area's instances, the about page's import task
// and the permission alert. Refreshes are driven by running the virtual main queue.

#include "Kestrune/settings_window/views/SettingsWindowContent.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>

#include "Foundation/files/Files.h"
#include "Kestrune/settings_window/ports/WindowPagePorts.h"
#include "Kestrune/settings_window/views/SettingsPageFrame.h"
#include "Kestrune/settings_window/views/SettingsSidebar.h"
#include "Kestrune/settings_window/views/SupplementalSettingsHostWidget.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Hover.h"
#include "ViewKit/Layout.h"
#include "ViewKit/ScrollView.h"
#include "ViewKit/Symbols.h"
#include "ViewKit/Text.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune {
namespace {

using namespace lumaro::viewkit;
using test::profileUuid;
using test::remoteProfile;

// Slots that give each framed page a header and content of a chosen height, and count what
// they made.
class FixedPageSlots final : public SettingsPageSlots {
 public:
  SettingsFramedPage connectionPage(SettingsWindowPorts&) override { return framed("connection"); }
  QWidget* mappingPage(SettingsWindowPorts&, SettingsMappingPageVariant variant) override {
    made.push_back("mapping");
    auto* page = new QWidget;
    page->setProperty("variant", static_cast<int>(variant));
    return page;
  }
  SettingsFramedPage aboutPage(SettingsWindowPorts&, const AppIconCatalog<QImage>&) override {
    return framed("about");
  }

  SettingsFramedPage framed(const char* name) {
    made.push_back(name);
    auto* content = new QWidget;
    content->setFixedHeight(contentHeight);
    return {new Text(name, {24}), content};
  }

  int contentHeight = 120;
  std::vector<std::string> made;
};

// A provider of one page, "x", whose view is a plain widget; it gives no view for any other.
class OnePageProvider final : public SupplementalSettingsProvider {
 public:
  std::optional<std::any> pages(std::string_view) override {
    return std::vector<SupplementalSettingsPageDescription>{
        {{"id", "x"}, {"title", "X"}, {"systemImage", "sparkles"}}};
  }
  bool answersPageViews() const override { return true; }
  std::any pageView(std::string_view pageID, std::string_view) override {
    if (pageID != "x") {
      return {};
    }
    auto* widget = new QWidget;
    widget->setObjectName("providedPage");
    return widget;
  }
};

std::unique_ptr<SupplementalSettingsProvider> makeOnePageProvider() {
  return std::make_unique<OnePageProvider>();
}

constexpr SupplementalSettingsProviderRegistration kOnePage[] = {
    {"LumaroSupplementalSettingsProvider", &makeOnePageProvider}};

class SettingsWindowContentTest : public test::SettingsViewTest {
 protected:
  // The content of a window of the default size, shown on the section.
  SettingsWindowContent& show(const std::string& section) {
    // The content goes before its view.
    window.reset();
    SettingsViewOptions options;
    options.initialSection = SettingsSection{section};
    makeView(std::move(options));
    window = std::make_unique<QWidget>();
    window->resize(1067, 760);
    content = new SettingsWindowContent(view->ports(), icons, slots, window.get());
    Stack::vertical(window.get(), 0, {}).add(content);
    window->show();
    settle();
    return *content;
  }

  void select(const std::string& section) {
    view->navigation().selectedSection = SettingsSection{section};
    settle();
  }

  void settle() {
    queue.runDue();
    QApplication::processEvents();
    queue.runDue();
  }

  SettingsPageFrame* frame() const { return dynamic_cast<SettingsPageFrame*>(content->page()); }

  AppIconCatalog<QImage> icons{QImage(64, 64, QImage::Format_ARGB32), {}};
  FixedPageSlots slots;
  std::unique_ptr<QWidget> window;
  SettingsWindowContent* content = nullptr;
};

// ---- The sidebar ----

TEST_F(SettingsWindowContentTest, SidebarWidthIsTheRuleOverItsOwnMeasurements) {
  show("mapping");
  const FontMetricsSidebarMeasurer measurer;
  std::vector<std::string> titles;
  for (const auto& section : view->visibleSections()) {
    titles.push_back(sidebarTitleString(section, texts));
  }
  const double width = settingsSidebarWidth(titles, view->currentVersion(), measurer);
  EXPECT_GE(width, 144);
  EXPECT_LE(width, 160);
  EXPECT_EQ(content->sidebar().width(), points(width));
  // Without a bundle version the unknown value is shown and measured.
  EXPECT_EQ(view->currentVersion(), texts.text("common.value.unknown"));
  EXPECT_EQ(content->sidebar().versionText().toStdString(), texts.text("common.value.unknown"));
}

TEST_F(SettingsWindowContentTest, AClickedEntrySelectsItsSectionAndIsHighlightedAlone) {
  show("connection");
  auto& sidebar = content->sidebar();
  ASSERT_EQ(sidebar.buttons().size(), 6u);
  EXPECT_EQ(sidebar.buttons().back()->entry().section, SettingsSection::statistics());
  EXPECT_NE(sidebar.bottomHolder(), nullptr);

  SettingsSidebarButton* about = sidebar.button(SettingsSection::about());
  const QPoint centre = about->rect().center();
  QMouseEvent press(QEvent::MouseButtonPress, centre, about->mapToGlobal(centre), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, about->mapToGlobal(centre),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(about, &press);
  QApplication::sendEvent(about, &release);
  settle();
  EXPECT_EQ(selected(), SettingsSection::about());
  EXPECT_EQ(navigation.currentSection.get(), SettingsSection::about());

  select("commonPhrases");
  for (auto* button : sidebar.buttons()) {
    EXPECT_EQ(button->entry().isSelected, button->entry().section == SettingsSection::mapping())
        << button->entry().section.rawValue;
  }
  EXPECT_EQ(sidebar.button(SettingsSection::mapping())->look().foreground,
            ColorSpec::system(SystemColor::accent));
}

TEST_F(SettingsWindowContentTest, HoverEasesOver120MsOrAtOnceAndNeverHidesTheSelection) {
  show("mapping");
  auto& sidebar = content->sidebar();
  SettingsSidebarButton* connection = sidebar.button(SettingsSection::connection());
  EXPECT_EQ(connection->hover().duration(), std::chrono::milliseconds(120));
  connection->hover().setHovered(true);
  EXPECT_LT(connection->hover().progress(), 1);
  EXPECT_EQ(connection->look(), sidebarEntryLook(false, true));

  setEnvironment(window.get(), {Appearance::light, K4T4TTheme::accent, true});
  SettingsSidebarButton* about = sidebar.button(SettingsSection::about());
  about->hover().setHovered(true);
  EXPECT_EQ(about->hover().progress(), 1);
  EXPECT_EQ(about->titleText().color(), ColorSpec::system(SystemColor::primary));
  about->hover().setHovered(false);
  EXPECT_EQ(about->hover().progress(), 0);
  EXPECT_EQ(about->titleText().color(), ColorSpec::system(SystemColor::secondary));

  SettingsSidebarButton* mapping = sidebar.button(SettingsSection::mapping());
  mapping->hover().setHovered(true);
  EXPECT_EQ(mapping->look(), sidebarEntryLook(true, false));
}

TEST_F(SettingsWindowContentTest, ALongTitleWrapsAndTheEntryGrowsPast40Points) {
  QWidget column;
  auto* shortEntry = new SettingsSidebarButton({{"about"}, "Settings", "gearshape", false}, [] {});
  auto* longEntry = new SettingsSidebarButton(
      {{"about"}, "A very long translated title that cannot fit on one line", "gearshape", false},
      [] {});
  Stack::vertical(&column, 0, {}).add(shortEntry).add(longEntry).spacer();
  column.resize(160, 400);
  column.show();
  QApplication::processEvents();
  EXPECT_EQ(shortEntry->height(), 43);
  EXPECT_GT(longEntry->titleText().displayedLines().size(), 1);
  EXPECT_GT(longEntry->height(), 43);
}

// ---- The page frame ----

TEST_F(SettingsWindowContentTest, FramedPagesInsetTheirHeaderAlikeAndTheirContentByPage) {
  for (const auto& [section, padding] :
       {std::pair{"connection", 22}, std::pair{"about", 28}, std::pair{"permissions", 28},
        std::pair{"statistics", 22}, std::pair{"macros", 28}}) {
    SCOPED_TRACE(section);
    show(section);
    SettingsPageFrame* page = frame();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->header()->geometry().topLeft(), QPoint(22, 8));
    EXPECT_EQ(page->headerBar()->height() - page->header()->geometry().bottom() - 1, 8);
    EXPECT_EQ(page->header()->width(), page->headerBar()->width() - 44);
    EXPECT_EQ(page->hairline()->height(), 1);
    EXPECT_EQ(page->content()->geometry().topLeft(), QPoint(padding, padding));
    EXPECT_EQ(page->content()->width(), page->scrollView()->viewport()->width() - 2 * padding);
    EXPECT_EQ(page->scrollView()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  }
}

TEST_F(SettingsWindowContentTest, OnlyTheAreaUnderTheHeaderScrollsTallContent) {
  show("connection");
  EXPECT_EQ(frame()->scrollView()->verticalScrollBar()->maximum(), 0);
  slots.contentHeight = 2000;
  select("about");
  SettingsPageFrame* page = frame();
  ASSERT_NE(page, nullptr);
  QScrollBar* bar = page->scrollView()->verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  const QRect header = page->headerBar()->geometry();
  bar->setValue(bar->maximum());
  QApplication::processEvents();
  EXPECT_EQ(page->headerBar()->geometry(), header);
  EXPECT_LT(page->content()->mapTo(page, QPoint(0, 0)).y(), 0);
}

// ---- The page area ----

TEST_F(SettingsWindowContentTest, AnotherRemoteModelReplacesTheMappingPage) {
  settings->profiles().remoteDeviceProfiles = {
      remoteProfile(1, XiaomiRemoteModel::chromecastVoiceRemote),
      remoteProfile(2, XiaomiRemoteModel::rc003)};
  settings->profiles().selectedRemoteProfileID = profileUuid(2);
  show("mapping");
  QWidget* xiaomi = content->page();
  EXPECT_EQ(content->pageKey().mappingVariant, SettingsMappingPageVariant::remote);
  EXPECT_EQ(frame(), nullptr);
  // A change that keeps the page keeps its instance.
  settings->preferences().customMappingEnabled =
      !settings->preferences().customMappingEnabled.get();
  settle();
  EXPECT_EQ(content->page(), xiaomi);

  settings->profiles().selectedRemoteProfileID = profileUuid(1);
  settle();
  EXPECT_NE(content->page(), xiaomi);
  EXPECT_EQ(content->pageKey().mappingVariant, SettingsMappingPageVariant::chromecast);
  settings->profiles().selectedRemoteProfileID = profileUuid(2);
  settle();
  EXPECT_EQ(content->pageKey().mappingVariant, SettingsMappingPageVariant::remote);
  EXPECT_EQ(slots.made, (std::vector<std::string>{"mapping", "mapping", "mapping"}));
}

TEST_F(SettingsWindowContentTest, ASupplementalPageFillsTheAreaWithoutFrameOrFallsBackToAbout) {
  show("supplemental:x");
  EXPECT_NE(frame(), nullptr) << "without a provider: the about page";

  SupplementalSettingsIntegration provided{kOnePage};
  SettingsViewServices services = view->services();
  window.reset();
  SettingsViewOptions options;
  options.initialSection = SettingsSection{"supplemental:x"};
  view.reset();
  view = std::make_unique<SettingsView>(SettingsViewServices{services.coordinator,
                                                             services.settings,
                                                             services.privateFeature,
                                                             services.macroFeature,
                                                             services.loginItemService,
                                                             services.importRequests,
                                                             services.navigation,
                                                             services.becameActive,
                                                             services.mainQueue,
                                                             services.random,
                                                             services.texts,
                                                             services.bundle,
                                                             services.entryPoints,
                                                             provided,
                                                             services.renderingPolicy,
                                                             services.permissions,
                                                             services.macroCatalog,
                                                             services.transcriptHistory,
                                                             services.workspace,
                                                             services.pasteboard,
                                                             services.logURL,
                                                             services.accessibility,
                                                             services.currentCalendar,
                                                             services.hostTimeZoneIdentifier,
                                                             services.shortcutCapture,
                                                             services.alerts,
                                                             services.fileWriter,
                                                             services.keyboardInjector,
                                                             services.applicationDesktop,
                                                             services.notices,
                                                             services.notifications},
                                        options);
  window = std::make_unique<QWidget>();
  content = new SettingsWindowContent(view->ports(), icons, slots, window.get());
  window->show();
  settle();
  auto* host = dynamic_cast<SupplementalSettingsHostWidget*>(content->page());
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->hostedWidget()->objectName(), "providedPage");
}

TEST_F(SettingsWindowContentTest, APageTheProviderGivesNoViewForIsTheAboutPage) {
  supplementalSettings = SupplementalSettingsIntegration{kOnePage};
  show("supplemental:other");
  SettingsPageFrame* page = frame();
  ASSERT_NE(page, nullptr) << "not a frameless host of an empty widget";
  EXPECT_EQ(slots.made, std::vector<std::string>{"about"});
  EXPECT_EQ(page->content()->geometry().topLeft(), QPoint(28, 28));
  EXPECT_EQ(page->content()->width(), page->scrollView()->viewport()->width() - 56);

  // The page it gives a view for is still hosted.
  select("supplemental:x");
  auto* host = dynamic_cast<SupplementalSettingsHostWidget*>(content->page());
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->hostedWidget()->objectName(), "providedPage");
}

TEST_F(SettingsWindowContentTest, TheAboutPageStaysAndItsTaskTakesARequestPublishedMeanwhile) {
  macroFeature.isFeatureVisible = true;
  show("permissions");
  QWidget* about = content->page();
  const auto path = folder / "backup.json";
  ASSERT_TRUE(lumaro::writeFileAtomically(
      path, lumaro::bytesOf(R"({"format":"lumaro-macos-configuration"})")));
  importRequests.pendingRequest = ButtonProfileImportRequest{path.string(), 9};
  settle();
  // Routed to "about", which the macro pages leave pending; the kept page's task takes it.
  EXPECT_EQ(selected(), SettingsSection::about());
  EXPECT_EQ(content->page(), about);
  EXPECT_EQ(importRequests.pendingRequest.get(), std::nullopt);
  EXPECT_EQ(view->about().configurationImportSequence.get(), 1);
}

TEST_F(SettingsWindowContentTest, ChangesOfOneTurnRefreshOnce) {
  show("connection");
  int rebuilds = 0;
  const auto counting = view->ports().window.source.changed().connect([&] { ++rebuilds; });
  settings->preferences().customMappingEnabled = true;
  view->connection().showsPreviouslyConnectedDevices = false;
  coordinator.window.objectWillChange().emit();
  EXPECT_EQ(rebuilds, 0);
  settle();
  EXPECT_EQ(rebuilds, 1);
}

TEST_F(SettingsWindowContentTest, HidingAndShowingKeepsTheSection) {
  show("connection");
  select("about");
  window->hide();
  EXPECT_FALSE(navigation.currentSection.get() == SettingsSection::mapping());
  window->show();
  settle();
  EXPECT_EQ(selected(), SettingsSection::about());
  EXPECT_NE(frame(), nullptr);
}

// ---- The permission alert ----

TEST_F(SettingsWindowContentTest, TheAlertsOpenShowsThePermissionsOnTheAboutPage) {
  show("mapping");
  view->permissions().isMappingPermissionAlertPresented = true;
  settle();
  QMessageBox* alert = content->permissionAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
  EXPECT_EQ(alert->textFormat(), Qt::PlainText);
  EXPECT_EQ(alert->text().toStdString(), texts.text("button_mapping.permission_prompt.title"));
  auto* message = alert->findChild<QLabel*>("qt_msgbox_informativelabel");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->textFormat(), Qt::PlainText);
  EXPECT_EQ(message->text().toStdString(), texts.text("button_mapping.permission_prompt.message"));
  calls.clear();
  alert->buttons().at(0)->click();
  settle();
  EXPECT_EQ(selected(), SettingsSection::permissions());
  EXPECT_TRUE(frame() != nullptr && content->pageKey().carriesImportTask);
  EXPECT_TRUE(view->permissions().isWaitingForMappingPermissions.get());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "applyHIDSettings(true, true)"), calls.end());
  EXPECT_EQ(content->permissionAlert(), nullptr);
}

TEST_F(SettingsWindowContentTest, EscapeOrClosingTheAlertSwitchesCustomMappingOff) {
  for (const bool closes : {false, true}) {
    SCOPED_TRACE(closes ? "closed" : "escape");
    settings->preferences().customMappingEnabled = true;
    show("mapping");
    view->permissions().isMappingPermissionAlertPresented = true;
    settle();
    ASSERT_NE(content->permissionAlert(), nullptr);
    calls.clear();
    if (closes) {
      content->permissionAlert()->close();
    } else {
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(content->permissionAlert(), &escape);
    }
    settle();
    EXPECT_FALSE(settings->preferences().customMappingEnabled.get());
    EXPECT_FALSE(view->permissions().isMappingPermissionAlertPresented.get());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "applyHIDSettings(true, true)"), 1);
    EXPECT_EQ(selected(), SettingsSection::mapping());
    EXPECT_EQ(content->permissionAlert(), nullptr);
  }
}

TEST(SettingsSectionSymbolTests, EverySectionsSymbolIsDrawn) {
  for (const auto& section : SettingsSection::allCases()) {
    EXPECT_TRUE(hasSymbol(section.systemImage())) << section.rawValue;
  }
  EXPECT_TRUE(hasSymbol(SettingsSection{"supplemental:x"}.systemImage()));
}

}  // namespace
}  // namespace kestrune
