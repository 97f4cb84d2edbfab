#include "Kestrune/app/views/KestruneRootView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QIcon>
#include <QImage>
#include <QLocale>
#include <QPixmap>
#include <QPointer>
#include <QTest>

#include "Foundation/Log.h"
#include "Kestrune/app/Application.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/app_links/ButtonProfileImportRequestStore.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/notices/views/NoticeHost.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingPageAdapter.h"
#include "Kestrune/onboarding_controller/views/OnboardingView.h"
#include "Kestrune/remote_profiles/views/RemoteMappingCanvas.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings_window/SettingsEntryPoints.h"
#include "Kestrune/settings_window/SettingsHardwareMapping.h"
#include "Kestrune/settings_window/SettingsNavigationStore.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsView.h"
#include "Kestrune/settings_window/SettingsVisualRenderingPolicy.h"
#include "Kestrune/settings_window/TranscriptApplicationIconCache.h"
#include "Kestrune/settings_window/views/HardwareMappingPage.h"
#include "Kestrune/settings_window/views/RemotePhotos.h"
#include "Kestrune/settings_window/views/SettingsWindowContent.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "Platform/text/LocaleFormats.h"
#include "Platform/text/NumericCollator.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Render.h"
#include "ViewKit/Style.h"
#include "ViewKit/Text.h"
#include "tests/support/QtDefaultLocale.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/onboarding_controller/OnboardingControllerFixture.h"
#include "tests/support/settings_window/RecordingSettingsCoordinators.h"

namespace kestrune {
namespace {

class NoEntryPoints final : public SettingsEntryPoints {
 public:
  void setDockIconVisible(bool) override {}
  void setStatusBarIconVisible(bool) override {}
  void syncEntryPointVisibility() override {}
};

class KestruneRootViewTest : public testing::Test {
 protected:
  std::unique_ptr<KestruneRootView> makeView(std::optional<SettingsSection> initial = {}) {
    auto& application = testbed_.application();
    return std::make_unique<KestruneRootView>(
        application.settings().onboarding(), application.notices(), application.localization(),
        application.preferredLanguageTexts(), [this] { ++starts_; },
        [this, &application] {
          ++controllersMade_;
          onboarding_.makeController(onboardingOptions_);
          return std::make_unique<OnboardingPageAdapter>(std::move(onboarding_.controller),
                                                         application.settings(),
                                                         application.localization());
        },
        [this](std::optional<SettingsSection> section) { return makeSettingsView(section); },
        icons_, std::move(initial));
  }

  // A settings view over the testbed's application and a recording coordinator.
  std::unique_ptr<SettingsView> makeSettingsView(std::optional<SettingsSection> section) {
    ++settingsViewsMade_;
    auto& application = testbed_.application();
    const Host& host = application.host();
    SettingsViewOptions options;
    options.initialSection = std::move(section);
    return std::make_unique<SettingsView>(
        SettingsViewServices{
            .coordinator = coordinator_.ports(),
            .settings = application.settings(),
            .privateFeature = application.privateFeature(),
            .macroFeature = application.macroFeature(),
            .loginItemService = application.loginItemService(),
            .importRequests = importRequests_,
            .navigation = navigation_,
            .becameActive = becameActive_,
            .mainQueue = host.mainQueue(),
            .random = *host.random,
            .texts = application.localization(),
            .bundle = host.bundle,
            .entryPoints = entryPoints_,
            .supplementalSettings = supplementalSettings_,
            .renderingPolicy = renderingPolicy_,
            .permissions = [] { return PermissionStatusProbe::Snapshot{}; },
            .transcriptHistory = transcriptHistory_,

            .workspace = *host.workspace,
            .pasteboard = *host.pasteboard,
            .logURL = application.logger().logURL(),
            .currentCalendar = {},
            .hostTimeZoneIdentifier = {},
            .shortcutCapture = std::nullopt,
            .alerts = *host.alerts,
            .fileWriter = *host.fileWriter,
            .applicationDesktop = std::nullopt,
        },
        std::move(options));
  }

  AppSettings& settings() { return testbed_.settings(); }
  void settle() {
    testbed_.mainQueue().runDue();
    QApplication::processEvents();
    testbed_.mainQueue().runDue();
  }
  SettingsSection shownSection(const KestruneRootView& view) {
    return view.settingsView()->navigation().selectedSection.get();
  }
  // A view on the settings page's mapping section, shown and settled, and the page it shows.
  std::unique_ptr<KestruneRootView> showMappingSection() {
    settings().onboarding().onboardingCompletedVersion = 1;
    auto view = makeView(SettingsSection::mapping());
    view->resize(1067, 760);
    view->show();
    settle();
    return view;
  }
  static HardwareMappingPage* mappingPage(const KestruneRootView& view) {
    return dynamic_cast<HardwareMappingPage*>(view.settingsContent()->page());
  }

  test::BridgeAppModelTestbed testbed_;
  SettingsNavigationStore navigation_;
  std::vector<std::string> coordinatorCalls_;
  test::RecordingSettingsCoordinators coordinator_{coordinatorCalls_};
  ButtonProfileImportRequestStore importRequests_;
  lumaro::Signal<> becameActive_;
  NoEntryPoints entryPoints_;
  SupplementalSettingsIntegration supplementalSettings_{{}};
  SettingsVisualRenderingPolicy renderingPolicy_{lumaro::platform::ProcessEnvironment{}, false};
  lumaro::platform::LocaleFormats localeFormats_{"UTC"};
  lumaro::platform::SimWorkspace workspace_;
  TranscriptApplicationIconCache applicationLocations_{workspace_};
  lumaro::platform::text::NumericCollator nameCollator_;
  TranscriptHistoryShared transcriptHistory_{localeFormats_, applicationLocations_, nameCollator_};
  AppIconCatalog<QImage> icons_{QImage(64, 64, QImage::Format_ARGB32), {}};
  int settingsViewsMade_ = 0;
  int starts_ = 0;
  // Where the onboarding controllers the view asks for are made, and how.
  test::OnboardingControllerFixture onboarding_;
  OnboardingController::Options onboardingOptions_;
  int controllersMade_ = 0;
};

TEST_F(KestruneRootViewTest, thePageAndTheStartFollowTheOnboardingProgress) {
  struct Case {
    const char* name;
    std::int64_t completedVersion;
    OnboardingStep step;
    bool showsSettings;
    int startsWhenShown;
  };
  const Case cases[] = {
      {"voice tool step", 0, OnboardingStep::voiceTool, false, 2},
      {"control method step", 0, OnboardingStep::controlMethod, false, 0},
      {"complete step, version 0", 0, OnboardingStep::complete, false, 2},
      {"completed", 1, OnboardingStep::welcome, true, 2},
      {"negative version", -3, OnboardingStep::remoteAvailability, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings().onboarding().onboardingCompletedVersion = c.completedVersion;
    settings().onboarding().onboardingStep = c.step;
    starts_ = 0;
    auto view = makeView();
    EXPECT_EQ(view->showsSettingsPage(), c.showsSettings);
    EXPECT_EQ(starts_, 0);
    // Once for the showing and once for the step the subscription delivers at once.
    view->show();
    EXPECT_EQ(starts_, c.startsWhenShown);
    view->hide();
    view->show();
    EXPECT_EQ(starts_, c.startsWhenShown);
  }
}

TEST_F(KestruneRootViewTest, completingAndRestartingOnboardingSwitchesThePage) {
  settings().onboarding().onboardingCompletedVersion = 0;
  settings().onboarding().onboardingStep = OnboardingStep::welcome;
  auto view = makeView();
  view->show();
  EXPECT_EQ(starts_, 0);
  settings().onboarding().onboardingStep = OnboardingStep::permissions;
  EXPECT_EQ(starts_, 1);
  settings().onboarding().onboardingCompletedVersion = 1;
  EXPECT_TRUE(view->showsSettingsPage());
  settings().onboarding().onboardingCompletedVersion = 0;
  EXPECT_FALSE(view->showsSettingsPage());
}

TEST_F(KestruneRootViewTest, theOnboardingPageHoldsOneControllerWhileItIsShown) {
  settings().onboarding().onboardingCompletedVersion = 0;
  settings().onboarding().onboardingStep = OnboardingStep::welcome;
  auto view = makeView();
  EXPECT_EQ(view->onboardingController(), nullptr);

  lumaro::ScopedLogCapture log;
  view->show();
  ASSERT_NE(view->onboardingController(), nullptr);
  // The window appeared: the controller ran its appearing steps once.
  EXPECT_EQ(log.linesStartingWith("ONBOARDING SIRI_REMOTE phase=availability").size(), 1u);
  settings().onboarding().onboardingStep = OnboardingStep::permissions;
  EXPECT_EQ(controllersMade_, 1);

  // The onboarding view shows the page, and goes with its controller.
  QPointer<OnboardingView> shown = view->onboardingView();
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(&shown->adapter()->controller(), view->onboardingController());
  EXPECT_TRUE(shown->isVisibleTo(view.get()));
  EXPECT_GE(view->minimumSizeHint().width(), OnboardingView::kMinimumWidth);
  settings().onboarding().onboardingCompletedVersion = 1;
  EXPECT_EQ(view->onboardingController(), nullptr);
  EXPECT_EQ(view->onboardingView(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(shown.isNull());
  settings().onboarding().onboardingCompletedVersion = 0;
  EXPECT_NE(view->onboardingController(), nullptr);
  EXPECT_EQ(controllersMade_, 2);
  view->hide();
  EXPECT_EQ(view->onboardingController(), nullptr);
  view->show();
  EXPECT_EQ(controllersMade_, 3);
}

TEST_F(KestruneRootViewTest, completingOnboardingWithItsOwnButtonDropsTheViewSafely) {
  settings().onboarding().onboardingCompletedVersion = 0;
  settings().onboarding().onboardingStep = OnboardingStep::complete;
  onboarding_.settings->onboarding().setOnboardingStep(OnboardingStep::complete);
  onboardingOptions_.completeRuntimeReadyOverride = true;
  // The controller's store stands for the root's: its completion reaches the root.
  const auto sharedStore =
      onboarding_.settings->onboarding().onboardingCompletedVersion.onDidChange(
          [this](std::int64_t version) {
            settings().onboarding().onboardingCompletedVersion = version;
          });
  auto view = makeView();
  view->show();
  QPointer<OnboardingView> onboarding = view->onboardingView();
  ASSERT_FALSE(onboarding.isNull());
  auto* finish = onboarding->findChild<lumaro::viewkit::Button*>("continue");
  ASSERT_NE(finish, nullptr);
  ASSERT_TRUE(finish->isEnabled());
  // The click runs inside the view it drops: the view goes on a later turn.
  QTest::mouseClick(finish, Qt::LeftButton, Qt::NoModifier, finish->rect().center());
  EXPECT_TRUE(view->showsSettingsPage());
  EXPECT_EQ(view->onboardingController(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(onboarding.isNull());
}

// The onboarding pane shows the icon the shell gave the application, and names the Chromecast
// remote in the preferred languages as the platform would.
TEST_F(KestruneRootViewTest, theOnboardingPaneTakesTheShellsIconAndPreferredLanguageTexts) {
  QImage red(64, 64, QImage::Format_ARGB32);
  red.fill(Qt::red);
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(red)));
  settings().onboarding().onboardingCompletedVersion = 0;
  settings().onboarding().onboardingStep = OnboardingStep::welcome;
  auto view = makeView();
  view->show();
  auto* icon = view->findChild<QWidget*>("onboarding.pane.applicationIcon");
  ASSERT_NE(icon, nullptr);
  view->resize(OnboardingView::kMinimumWidth, OnboardingView::kMinimumHeight);
  const QImage drawn = lumaro::viewkit::renderWidget(view.get(), 1.0);
  const QPoint centre = icon->mapTo(view.get(), icon->rect().center());
  EXPECT_EQ(QColor(drawn.pixel(centre)), QColor(Qt::red));
  QApplication::setWindowIcon(QIcon());

  settings().onboarding().setOnboardingControlSource(OnboardingControlSource::chromecastRemote);
  settings().onboarding().setOnboardingStep(OnboardingStep::remoteAvailability);
  onboarding_.settle();
  // The photo has no meta-object of its own: told apart by its C++ type.
  const ChromecastConnectionPhoto* photo = nullptr;
  for (const QWidget* child : view->findChildren<QWidget*>()) {
    if (const auto* typed = dynamic_cast<const ChromecastConnectionPhoto*>(child)) {
      photo = typed;
    }
  }
  ASSERT_NE(photo, nullptr);
  EXPECT_EQ(lumaro::viewkit::accessibilityLabel(photo).toStdString(),
            testbed_.application().preferredLanguageTexts().text(
                "remote.device.model.chromecast_voice_remote"));
}

TEST_F(KestruneRootViewTest, theSettingsContentOffersItsSectionsAndTakesRequestsOnceShown) {
  settings().onboarding().onboardingCompletedVersion = 1;
  navigation_.requestedSection = SettingsSection::connection();
  auto view = makeView(SettingsSection::statistics());
  ASSERT_NE(view->settingsContent(), nullptr);
  EXPECT_EQ(shownSection(*view), SettingsSection::statistics());
  EXPECT_TRUE(navigation_.visibleSections->empty());

  // A request made while the window was closed is taken as the content appears.
  view->resize(1067, 760);
  view->show();
  settle();
  EXPECT_EQ(navigation_.visibleSections.get(), settingsVisibleSections());
  EXPECT_EQ(navigation_.currentSection.get(), SettingsSection::connection());
  EXPECT_FALSE(navigation_.requestedSection->has_value());
}

TEST_F(KestruneRootViewTest, theMappingSectionShowsTheHardwareMappingPage) {
  auto view = showMappingSection();
  HardwareMappingPage* page = mappingPage(*view);
  ASSERT_NE(page, nullptr);
  EXPECT_NE(dynamic_cast<RemoteMappingCanvas*>(page->canvas()), nullptr);
  EXPECT_TRUE(view->settingsView()->hardwareMapping().isShown());
}

TEST_F(KestruneRootViewTest, theTextsAreDrawnInTheFacesOfTheirLanguage) {
  // How wide a font draws the apostrophe: narrow in a Latin face, an ideograph's full width in
  // the CJK face, which Chinese text is set in.
  const auto apostrophe = [](const QFont& font) {
    return QFontMetricsF(font).horizontalAdvance(QChar(0x2019)) / font.pixelSize();
  };
  // A process whose default locale is Chinese, with the interface in English.
  const lumaro::test::DefaultLocaleScope chineseProcess(QLocale(QLocale::Chinese, QLocale::China));
  LocalizationStore& localization = testbed_.application().localization();
  localization.select(AppLanguage::english);
  {
    auto view = showMappingSection();
    HardwareMappingPage* page = mappingPage(*view);
    ASSERT_NE(page, nullptr);
    EXPECT_LT(apostrophe(page->subtitle()->font()), 0.65);
    EXPECT_EQ(QLocale().language(), QLocale::English);
    // A language chosen later holds for the fonts made from then on.
    localization.select(AppLanguage::simplifiedChinese);
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    EXPECT_NEAR(apostrophe(lumaro::viewkit::systemFont(13)), 1, 0.05);
    localization.select(AppLanguage::english);
    EXPECT_LT(apostrophe(lumaro::viewkit::systemFont(13)), 0.65);
  }
  // Without the window the default locale, and with it the fonts, are as they were before it.
  EXPECT_EQ(QLocale(), QLocale(QLocale::Chinese, QLocale::China));
  EXPECT_NEAR(apostrophe(lumaro::viewkit::systemFont(13)), 1, 0.05);
}

TEST_F(KestruneRootViewTest, aCloseKeepsTheSectionAndOnboardingAndBackStartsAfresh) {
  settings().onboarding().onboardingCompletedVersion = 1;
  auto view = makeView(SettingsSection::connection());
  view->resize(1067, 760);
  view->show();
  settle();
  view->settingsView()->navigation().selectedSection = SettingsSection::about();
  settle();
  coordinatorCalls_.clear();

  view->hide();
  EXPECT_NE(std::find(coordinatorCalls_.begin(), coordinatorCalls_.end(),
                      "cancelButtonGestureLearning(settings_closed)"),
            coordinatorCalls_.end());
  view->show();
  settle();
  EXPECT_EQ(settingsViewsMade_, 1);
  EXPECT_EQ(shownSection(*view), SettingsSection::about());

  QPointer<SettingsWindowContent> dropped = view->settingsContent();
  settings().onboarding().onboardingCompletedVersion = 0;
  EXPECT_EQ(view->settingsContent(), nullptr);
  EXPECT_FALSE(dropped->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dropped.isNull());

  settings().onboarding().onboardingCompletedVersion = 1;
  settle();
  EXPECT_EQ(settingsViewsMade_, 2);
  EXPECT_EQ(shownSection(*view), SettingsSection::connection());
  EXPECT_EQ(navigation_.currentSection.get(), SettingsSection::connection());
}

TEST_F(KestruneRootViewTest, withoutAnInitialSectionTheContentOpensOnMapping) {
  settings().onboarding().onboardingCompletedVersion = 1;
  auto view = makeView();
  EXPECT_EQ(shownSection(*view), SettingsSection::mapping());
}

TEST_F(KestruneRootViewTest, everythingInsideTakesTheThemesAccent) {
  auto view = makeView();
  const auto accent = lumaro::viewkit::environment(&view->noticeHost()).accent;
  EXPECT_EQ(accent, K4T4TTheme::accent);
  EXPECT_EQ(accent.resolved(lumaro::viewkit::Appearance::dark),
            (lumaro::viewkit::Rgba{1.0, 0.49, 0.25, 1}));
  EXPECT_EQ(accent.resolved(lumaro::viewkit::Appearance::light),
            (lumaro::viewkit::Rgba{0.7, 0.22, 0.075, 1}));
}

TEST_F(KestruneRootViewTest, theNoticeHostCoversTheView) {
  auto view = makeView();
  view->resize(640, 480);
  view->show();
  QApplication::processEvents();
  EXPECT_EQ(view->noticeHost().parentWidget(), view.get());
  EXPECT_EQ(view->noticeHost().size(), view->size());
}

}  // namespace
}  // namespace kestrune
