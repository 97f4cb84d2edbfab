// The about page as a widget over a settings view on the simulated host: what its rows show and
// do as the permissions, the login item, the macro feature and the status change, its slot in
// the window, its texts in both languages, and its renders, light and dark, compared with their
// reviewed references (references/, refreshed by scripts/refresh-render-references.sh; also
// written under the build folder's renders/settings_window/ for review). Fonts are pinned by the
// test fontconfig file.

#include <gtest/gtest.h>

#include <QApplication>
#include <fstream>
#include <regex>

#include "Kestrune/notices/views/NoticeInline.h"
#include "Kestrune/settings_window/SettingsAboutActions.h"
#include "Kestrune/settings_window/views/PageHeader.h"
#include "Kestrune/settings_window/views/SettingsAboutPageContent.h"
#include "Kestrune/settings_window/views/SettingsPageFrame.h"
#include "Kestrune/settings_window/views/SettingsPageSlots.h"
#include "Kestrune/settings_window/views/SettingsWindowContent.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Render.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Symbols.h"
#include "ViewKit/Text.h"
#include "ViewKit/Toggle.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune {
namespace {

using namespace lumaro::viewkit;
using Calls = std::vector<std::string>;
using lumaro::platform::BluetoothAuthorization;
using lumaro::platform::LoginItemStatus;

constexpr int kPageWidth = 760;

class SettingsAboutPageTest : public test::SettingsViewTest {
 protected:
  SettingsAboutPageTest() {
    lumaro::platform::PropertyListDictionary info;
    info["CFBundleShortVersionString"] = lumaro::platform::PropertyList(std::string("2.1.0"));
    info["CFBundleVersion"] = lumaro::platform::PropertyList(std::string("57"));
    bundle = lumaro::platform::BundleInformation(info);
    settings->onboarding().onboardingCompletedVersion = 1;
  }

  // The page made now over a new view, in a host of the page's width, in the appearance.
  SettingsAboutPageContent& show(Appearance appearance = Appearance::light) {
    host.reset();
    makeView();
    host = std::make_unique<QWidget>();
    setEnvironment(host.get(), {appearance, K4T4TTheme::accent, true});
    const SettingsFramedPage parts = makeSettingsAboutPage(view->ports().about, icons);
    delete parts.header;
    page = dynamic_cast<SettingsAboutPageContent*>(parts.content);
    EXPECT_NE(page, nullptr);
    parts.content->setParent(host.get());
    Stack::vertical(host.get(), 0, Qt::Alignment()).add(parts.content);
    settle();
    return *page;
  }

  // The turn's work with the change the page's source announces on it, and the page laid out
  // at its natural height.
  void settle() {
    queue.runDue();
    QApplication::processEvents();
    host->resize(kPageWidth, host->layout()->hasHeightForWidth()
                                 ? host->layout()->totalHeightForWidth(kPageWidth)
                                 : host->sizeHint().height());
    host->show();
    QApplication::processEvents();
    // The first button takes the keyboard focus when the host is shown; the renders show none.
    if (QWidget* focused = QApplication::focusWidget()) {
      focused->clearFocus();
    }
  }

  void setPermissions(BluetoothAuthorization bluetooth, bool inputMonitoring, bool accessibility) {
    permissionState = {bluetooth, inputMonitoring, accessibility};
    view->refreshPermissionStates();
    settle();
  }

  void click(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisibleTo(host.get()));
    button->click();
    QApplication::processEvents();
  }

  QString noticeTitle() const {
    auto* notice =
        dynamic_cast<NoticeInline*>(page->findChild<QWidget*>("about.configuration.notice"));
    if (notice == nullptr) {
      return {};
    }
    return dynamic_cast<Text*>(notice->findChild<QWidget*>("notice.title"))->text();
  }

  // Every text and button title the page shows now.
  std::vector<std::string> shownTexts() const {
    std::vector<std::string> shown;
    for (const QWidget* widget : page->findChildren<QWidget*>()) {
      if (!widget->isVisibleTo(host.get())) {
        continue;
      }
      if (const auto* text = dynamic_cast<const Text*>(widget)) {
        shown.push_back(text->text().toStdString());
      } else if (const auto* button = dynamic_cast<const Button*>(widget)) {
        shown.push_back(button->text().toStdString());
      }
    }
    return shown;
  }

  void expectMatchesReference(const std::string& name, Appearance appearance) {
    const std::string full = name + (appearance == Appearance::dark ? "-dark" : "-light");
    SCOPED_TRACE(full);
    const QImage image =
        renderWidget(host.get(), 1.0, toQColor(K4T4TTheme::pageBackground.resolved(appearance)))
            .convertToFormat(QImage::Format_ARGB32);
    lumaro::test::expectMatchesReferenceImage(
        image, "tests/Kestrune/settings_window/views/references/" + full + ".png",
        lumaro::test::pathFromTestEnvironment("LUMARO_RENDER_DIR"));
  }

  AppIconCatalog<QImage> icons{
      QImage(QString::fromStdString(
          (lumaro::test::sourceRoot() / "Kestrune/resources/AppIcons/faceted-duck.png").string())),
      {}};
  std::unique_ptr<QWidget> host;
  SettingsAboutPageContent* page = nullptr;
};

// ---- Permissions ----

TEST_F(SettingsAboutPageTest, RowsFollowThePermissionsAndTheHintOnlyAfterOnboarding) {
  show();
  setPermissions(BluetoothAuthorization::denied, true, false);
  EXPECT_EQ(page->permissionStateText("bluetooth")->text(), "Pending");
  EXPECT_EQ(page->permissionButton("bluetooth")->text(), "Bluetooth Settings");
  EXPECT_EQ(page->permissionStateText("input_monitoring")->text(), "Enabled");
  EXPECT_EQ(page->permissionButton("input_monitoring")->text(), "Open Settings");
  EXPECT_EQ(page->permissionButton("accessibility")->text(), "Allow…");
  EXPECT_TRUE(page->upgradeHint()->isVisibleTo(host.get()));

  settings->onboarding().onboardingCompletedVersion = 0;
  settle();
  EXPECT_FALSE(page->upgradeHint()->isVisibleTo(host.get()));
  settings->onboarding().onboardingCompletedVersion = 1;
  setPermissions(BluetoothAuthorization::denied, true, true);
  EXPECT_FALSE(page->upgradeHint()->isVisibleTo(host.get()));
}

TEST_F(SettingsAboutPageTest, RowButtonsRequestOrOpenAsTheirStateSays) {
  show();
  setPermissions(BluetoothAuthorization::notDetermined, false, false);
  calls.clear();
  click(page->permissionButton("input_monitoring"));
  click(page->permissionButton("accessibility"));
  click(page->permissionButton("bluetooth"));
  EXPECT_EQ(calls, (Calls{"setAutomaticHIDPermissionRequestsDeferred(false)",
                          "requestInputMonitoringPermission", "requestAccessibilityPermission"}));
  setPermissions(BluetoothAuthorization::allowedAlways, true, true);
  calls.clear();
  click(page->permissionButton("input_monitoring"));
  click(page->permissionButton("accessibility"));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(workspace.openedURLs(), (Calls{std::string(SettingsPaneLinks::kBluetooth),
                                           std::string(SettingsPaneLinks::kInputMonitoring),
                                           std::string(SettingsPaneLinks::kAccessibility)}));
}

TEST_F(SettingsAboutPageTest, ADesktopWithoutThePanesGetsWhatGrantsEachInsteadOfADeadButton) {
  workspace.removeURLHandler("x-apple.systempreferences");
  show();
  setPermissions(BluetoothAuthorization::allowedAlways, true, false);
  for (const char* identifier : {"bluetooth", "input_monitoring", "accessibility"}) {
    SCOPED_TRACE(identifier);
    EXPECT_TRUE(page->permissionNoteText(identifier)->isVisibleTo(host.get()));
  }
  EXPECT_EQ(page->permissionNoteText("bluetooth")->text().toStdString(),
            texts.text("permission.settings.unavailable"));
  EXPECT_EQ(page->permissionNoteText("input_monitoring")->text().toStdString(),
            texts.text("permission.input_monitoring.udev_rule"));
  EXPECT_FALSE(page->permissionButton("bluetooth")->isVisibleTo(host.get()));
  EXPECT_FALSE(page->permissionButton("input_monitoring")->isVisibleTo(host.get()));
  // Accessibility's request still turns the desktop's accessibility on.
  calls.clear();
  click(page->permissionButton("accessibility"));
  EXPECT_EQ(calls, (Calls{"requestAccessibilityPermission"}));

  // Where the desktop has them again, the rows open them and say nothing more.
  workspace.registerURLHandler("x-apple.systempreferences", "/usr/share/applications/settings");
  page->refresh();
  settle();
  for (const char* identifier : {"bluetooth", "input_monitoring", "accessibility"}) {
    SCOPED_TRACE(identifier);
    EXPECT_FALSE(page->permissionNoteText(identifier)->isVisibleTo(host.get()));
    EXPECT_TRUE(page->permissionButton(identifier)->isVisibleTo(host.get()));
  }
}

// ---- Header, configuration and status ----

TEST_F(SettingsAboutPageTest, HeaderVersionConfigurationHelpAndStatus) {
  show();
  EXPECT_EQ(page->versionText()->text(), "Version 2.1.0 (57)");
  EXPECT_EQ(page->configurationHelpText()->text().toStdString(),
            texts.text("about.configuration.export_description"));
  macroFeature.isFeatureVisible = true;
  EXPECT_EQ(page->configurationHelpText()->text().toStdString(),
            texts.text("about.configuration.backup_description"));

  EXPECT_FALSE(page->statusRow()->isVisibleTo(host.get()));
  view->about().configurationStatus =
      ConfigurationStatus{{"permission.status.enabled", {}}, NoticeTier::tip};
  settle();
  EXPECT_TRUE(page->statusRow()->isVisibleTo(host.get()));
  EXPECT_EQ(noticeTitle(), "Enabled");
  view->about().configurationStatus =
      ConfigurationStatus{{"about.version.current_with_build", {"3", "4"}}, NoticeTier::error};
  settle();
  EXPECT_EQ(noticeTitle(), "Version 3 (4)");
  EXPECT_EQ(
      dynamic_cast<NoticeInline*>(page->findChild<QWidget*>("about.configuration.notice"))->tier(),
      NoticeTier::error);
  view->about().configurationStatus = std::nullopt;
  settle();
  EXPECT_FALSE(page->statusRow()->isVisibleTo(host.get()));
  EXPECT_EQ(noticeTitle(), "");
}

TEST_F(SettingsAboutPageTest, TheConfigurationButtonsExportAndImportAndTheOutcomeIsShown) {
  show();
  const auto path = folder / "backup.lumaro";
  alerts.answerNextSavePanel(path);
  click(page->findChild<QAbstractButton*>("about.configuration.export"));
  EXPECT_TRUE(std::filesystem::exists(path));
  settle();
  EXPECT_EQ(noticeTitle().toStdString(), texts.text("configuration.export.success"));

  // The import clears the status before it asks; a cancelled panel leaves none.
  click(page->findChild<QAbstractButton*>("about.configuration.import"));
  EXPECT_EQ(alerts.openPanels().size(), 1u);
  settle();
  EXPECT_FALSE(page->statusRow()->isVisibleTo(host.get()));
}

// ---- General options ----

TEST_F(SettingsAboutPageTest, LoginItemWaitingForApprovalIsOnWithTheOrangeTextAndItsButton) {
  loginItem.setStatus(LoginItemStatus::requiresApproval);
  loginItemService.refresh(true);
  show();
  EXPECT_TRUE(page->launchAtLoginSwitch()->isOn());
  EXPECT_TRUE(page->loginItemMessageRow()->isVisibleTo(host.get()));
  EXPECT_EQ(page->loginItemMessageText()->text().toStdString(),
            texts.text("about.preferences.launch_at_login_requires_approval"));
  EXPECT_EQ(page->loginItemMessageText()->color(), ColorSpec::system(SystemColor::orange));
  click(page->loginItemSettingsButton());
  EXPECT_EQ(loginItem.openSettingsCount(), 1);
}

TEST_F(SettingsAboutPageTest, AFailedLoginItemChangeIsOffWithTheRedText) {
  show();
  EXPECT_FALSE(page->loginItemMessageRow()->isVisibleTo(host.get()));
  loginItem.failNextRequest();
  click(page->launchAtLoginSwitch());
  settle();
  EXPECT_EQ(loginItem.registerCount(), 1);
  EXPECT_FALSE(page->launchAtLoginSwitch()->isOn());
  EXPECT_TRUE(page->loginItemMessageRow()->isVisibleTo(host.get()));
  EXPECT_EQ(page->loginItemMessageText()->text().toStdString(),
            texts.text("about.preferences.launch_at_login_update_failed"));
  EXPECT_EQ(page->loginItemMessageText()->color(), ColorSpec::system(SystemColor::red));
  EXPECT_FALSE(page->loginItemSettingsButton()->isVisibleTo(host.get()));
}

TEST_F(SettingsAboutPageTest, SwitchesGoToTheirOwnersAndShowTheStoredValues) {
  show();
  click(page->statusBarIconSwitch());
  click(page->dockIconSwitch());
  EXPECT_EQ(entryPoints.calls,
            (Calls{"setStatusBarIconVisible(false)", "setDockIconVisible(false)"}));
  // The owner here stores nothing, so the switches still show the stored values.
  EXPECT_TRUE(page->statusBarIconSwitch()->isOn());
  EXPECT_TRUE(page->dockIconSwitch()->isOn());
  click(page->openMainWindowSwitch());
  EXPECT_FALSE(settings->preferences().openMainWindowAtLaunch.get());
  EXPECT_FALSE(page->openMainWindowSwitch()->isOn());
}

TEST_F(SettingsAboutPageTest, LanguageSegmentsSelectAndTheChosenOneChangesNothing) {
  show();
  const auto& segments = page->languageSegments();
  ASSERT_EQ(segments.size(), 3U);
  EXPECT_EQ(segments[0]->text().toStdString(), texts.text("language.system"));
  EXPECT_EQ(segments[2]->text(), "English");
  int changes = 0;
  auto counting = settings->preferences().applicationLanguage.onWillChange(
      [&](const AppLanguage&) { ++changes; });
  const std::size_t chosen = texts.language() == AppLanguage::english ? 2 : 0;
  click(segments[chosen]);
  EXPECT_EQ(changes, 0);
  click(segments[1]);
  EXPECT_EQ(texts.language(), AppLanguage::simplifiedChinese);
  queue.runDue();
  settle();
  EXPECT_EQ(page->versionText()->text(), "版本 2.1.0（57）");
}

TEST_F(SettingsAboutPageTest, DiagnosticsButtonsShowTheFolderAndCopyTheSummary) {
  show();
  click(page->showLogFolderButton());
  EXPECT_EQ(workspace.openedURLs(), (Calls{lumaro::platform::fileAddress(folder / "logs")}));
  click(page->copySummaryButton());
  EXPECT_TRUE(
      pasteboard.plainText()->starts_with("k4t4t settings diagnostics\napp_version=2.1.0\n"));
  click(page->restartOnboardingButton());
  EXPECT_EQ(settings->onboarding().onboardingCompletedVersion.get(), 0);
}

TEST_F(SettingsAboutPageTest, EveryTextIsLookedUpInBothLanguages) {
  const std::regex key(R"([a-z0-9_]+(\.[a-z0-9_]+)+)");
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::simplifiedChinese}) {
    texts.select(language);
    loginItem.setStatus(LoginItemStatus::requiresApproval);
    loginItemService.refresh(true);
    show();
    setPermissions(BluetoothAuthorization::denied, false, true);
    view->about().configurationStatus =
        ConfigurationStatus{{"permission.status.pending", {}}, NoticeTier::warning};
    settle();
    for (const std::string& text : shownTexts()) {
      EXPECT_FALSE(std::regex_match(text, key)) << "a key shown as text: " << text;
      EXPECT_FALSE(text.empty()) << "an empty text";
    }
  }
}

TEST_F(SettingsAboutPageTest, EverySymbolIsDrawnByTheTable) {
  show();
  int symbols = 0;
  for (const QWidget* widget : page->findChildren<QWidget*>()) {
    if (const auto* symbol = dynamic_cast<const SymbolImage*>(widget)) {
      ++symbols;
      EXPECT_TRUE(hasSymbol(symbol->name())) << symbol->name();
    }
  }
  EXPECT_GT(symbols, 0);
}

TEST_F(SettingsAboutPageTest, TheWindowShowsThePageInTheAboutSlot) {
  // The about slot as the shell's pages fill it.
  struct AboutSlot final : SettingsPageSlots {
    SettingsFramedPage aboutPage(SettingsWindowPorts& ports,
                                 const AppIconCatalog<QImage>& icons) override {
      return makeSettingsAboutPage(ports.about, icons);
    }
  };
  SettingsViewOptions options;
  options.initialSection = SettingsSection::about();
  makeView(std::move(options));
  AboutSlot pages;
  auto window = std::make_unique<QWidget>();
  auto* content = new SettingsWindowContent(view->ports(), icons, pages, window.get());
  Stack::vertical(window.get(), 0, {}).add(content);
  window->resize(1067, 760);
  window->show();
  queue.runDue();
  QApplication::processEvents();
  auto* frame = dynamic_cast<SettingsPageFrame*>(content->page());
  ASSERT_NE(frame, nullptr);
  EXPECT_NE(
      dynamic_cast<SettingsAboutPageContent*>(frame->findChild<QWidget*>("settingsAboutPage")),
      nullptr);
  auto* header = dynamic_cast<PageHeader*>(frame->header());
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->title().toStdString(), texts.text("settings.page.title"));
}

// ---- Renders ----

TEST_F(SettingsAboutPageTest, RendersAllGranted) {
  for (const auto appearance : {Appearance::light, Appearance::dark}) {
    show(appearance);
    setPermissions(BluetoothAuthorization::allowedAlways, true, true);
    expectMatchesReference("about-all-granted", appearance);
  }
}

TEST_F(SettingsAboutPageTest, RendersTwoMissingWithTheHint) {
  for (const auto appearance : {Appearance::light, Appearance::dark}) {
    show(appearance);
    setPermissions(BluetoothAuthorization::allowedAlways, false, false);
    expectMatchesReference("about-two-missing", appearance);
  }
}

TEST_F(SettingsAboutPageTest, RendersATipAndAnErrorStatus) {
  for (const auto appearance : {Appearance::light, Appearance::dark}) {
    show(appearance);
    setPermissions(BluetoothAuthorization::allowedAlways, true, true);
    view->about().configurationStatus =
        ConfigurationStatus{{"about.configuration.export_description", {}}, NoticeTier::tip};
    settle();
    expectMatchesReference("about-status-tip", appearance);
    view->about().configurationStatus = ConfigurationStatus{
        {"about.preferences.launch_at_login_update_failed", {}}, NoticeTier::error};
    settle();
    expectMatchesReference("about-status-error", appearance);
  }
}

TEST_F(SettingsAboutPageTest, RendersApprovalPending) {
  loginItem.setStatus(LoginItemStatus::requiresApproval);
  loginItemService.refresh(true);
  for (const auto appearance : {Appearance::light, Appearance::dark}) {
    show(appearance);
    setPermissions(BluetoothAuthorization::denied, true, true);
    expectMatchesReference("about-approval-pending", appearance);
  }
}

}  // namespace
}  // namespace kestrune
