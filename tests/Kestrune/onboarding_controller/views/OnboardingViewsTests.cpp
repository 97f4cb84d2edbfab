// The onboarding view on Qt's offscreen platform over a controller on a simulated Mac (a
// settings store in memory, a recording coordinator, a virtual main queue) and the application's
// own string tables: the frame of each step, Back and Continue with and without the probe, the
// rebuilds after a change, the page building blocks, the welcome, remote-step and complete
// pages, and renders of the welcome and complete windows and of a sheet of the blocks, light and
// dark, compared with their reviewed references (references/, refreshed by
// scripts/refresh-render-references.sh) and kept under the build folder (renders/onboarding/).

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"
#include "Kestrune/onboarding_controller/views/OnboardingBuildingBlocksPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingOverlayLayer.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageBuilder.h"
#include "Kestrune/onboarding_controller/views/OnboardingProgressBar.h"
#include "Kestrune/onboarding_controller/views/OnboardingStepContent.h"
#include "Kestrune/onboarding_controller/views/OnboardingView.h"
#include "Kestrune/onboarding_controller/views/OnboardingWelcomeAndCompletePresenter.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "Platform/bundle/ResourceBundle.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Render.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Symbols.h"
#include "ViewKit/Text.h"
#include "ViewKit/Toggle.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/onboarding_controller/OnboardingControllerFixture.h"

namespace kestrune {
namespace {

using lumaro::platform::BluetoothAuthorization;
using lumaro::viewkit::Appearance;
using lumaro::viewkit::Button;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::Stack;
using lumaro::viewkit::SymbolImage;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;
using lumaro::viewkit::Toggle;
using Step = OnboardingStep;
using Source = OnboardingControlSource;
using Lines = std::vector<std::string>;

const AudioDeviceInfo kBlackHole{7, "BlackHole2ch_UID", "BlackHole 2ch"};

// The descendant of that name and type, skipping hidden ones (the parts of earlier builds).
template <typename T>
T* find(const QWidget* root, const QString& name) {
  for (T* child : root->findChildren<T*>(name)) {
    if (!child->isHidden()) {
      return child;
    }
  }
  return nullptr;
}

template <typename T>
T* findPart(const QWidget* root, const char* name) {
  for (QWidget* child : root->findChildren<QWidget*>(QString::fromUtf8(name))) {
    if (auto* typed = dynamic_cast<T*>(child); typed != nullptr && !child->isHidden()) {
      return typed;
    }
  }
  return nullptr;
}

// The texts of a widget's Text descendants, in the order they were made.
Lines textsIn(const QWidget* root) {
  Lines texts;
  for (const QObject* child : root->findChildren<QObject*>()) {
    if (const auto* text = dynamic_cast<const Text*>(child)) {
      texts.push_back(text->text().toStdString());
    }
  }
  return texts;
}

lumaro::platform::ResourceBundle applicationResources() {
  return *lumaro::platform::ResourceBundle::open(lumaro::test::sourceRoot() / "Kestrune/resources");
}

class OnboardingViewTest : public ::testing::Test {
 protected:
  OnboardingView& makeView(OnboardingController::Options options = {}) {
    view_.reset();
    window_.makeController(std::move(options));
    view_ = std::make_unique<OnboardingView>(std::move(window_.controller), *window_.settings,
                                             localization_);
    lumaro::viewkit::setEnvironment(view_.get(), {appearance_, K4T4TTheme::accent, true});
    view_->resize(OnboardingView::kMinimumWidth, OnboardingView::kMinimumHeight);
    return *view_;
  }
  OnboardingView& makeViewWithProbe() {
    OnboardingController::Options options;
    options.interactionProbe = probe_;
    return makeView(std::move(options));
  }

  // Runs the main queue, where the view builds itself again, and deletes what it took out.
  void settle() {
    window_.settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  OnboardingController& controller() { return view_->controller(); }
  AppSettings& settings() { return *window_.settings; }
  std::string text(std::string_view key) const { return localization_.text(key); }

  Button* continueButton() const { return findPart<Button>(view_.get(), "continue"); }
  Button* backButton() const { return findPart<Button>(view_.get(), "back"); }
  QWidget* page(const char* name) const {
    return find<QWidget>(view_.get(), QString("onboarding.page.") + name);
  }

  void grantEveryPermission(bool granted = true) {
    window_.permissions = {
        granted ? BluetoothAuthorization::allowedAlways : BluetoothAuthorization::denied, granted,
        granted};
    controller().refreshPermissionStates();
    settle();
  }

  // A Xiaomi remote connected with the output chosen and ready: the complete step may pass
  // once the permissions are granted.
  void completeTheSetupWithTheXiaomiRemote() {
    settings().setOnboardingControlSource(Source::xiaomiRemote);
    window_.coordinator.connectedSources = {Source::xiaomiRemote};
    window_.coordinator.devices = std::vector{kBlackHole};
    window_.coordinator.audioReady = true;
    settings().selectedAudioDeviceUID = kBlackHole.uid;
    settings().setOnboardingStep(Step::complete);
  }

  Appearance appearance_ = Appearance::light;
  test::OnboardingControllerFixture window_;
  LocalizationStore localization_{*window_.settings, applicationResources(),
                                  [] { return std::vector<std::string>{"en"}; }};
  std::shared_ptr<OnboardingInteractionProbe> probe_ =
      std::make_shared<OnboardingInteractionProbe>();
  std::unique_ptr<OnboardingView> view_;
};

// ---- The frame ----

TEST_F(OnboardingViewTest, thePanesShareTheWidthAndTheBarFollowsTheStep) {
  OnboardingView& view = makeView();
  view.show();
  const auto leftWidthAt = [&](int width) {
    view.resize(width, OnboardingView::kMinimumHeight);
    QApplication::processEvents();
    return std::pair{view.findChild<QWidget*>("onboarding.leftPane")->width(),
                     view.findChild<QWidget*>("onboarding.rightPane")->width()};
  };
  EXPECT_EQ(leftWidthAt(980), (std::pair{520, 460}));
  EXPECT_EQ(leftWidthAt(1200), (std::pair{636, 564}));

  auto* bar = view.findChild<OnboardingProgressBar*>("progress");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->width(), 1200 - 2 * 28);
  struct Case {
    Step step;
    double share;
  };
  for (const Case& c : {Case{Step::welcome, 0}, Case{Step::remoteAvailability, 0.125},
                        Case{Step::controlMethod, 0.125}, Case{Step::complete, 1}}) {
    SCOPED_TRACE(std::string(lumaro::toRaw(c.step)));
    // The store keeps controlMethod as remoteAvailability: the bar is drawn for it directly.
    if (c.step == Step::controlMethod) {
      bar->setStep(c.step);
    } else {
      settings().setOnboardingStep(c.step);
      settle();
    }
    EXPECT_DOUBLE_EQ(bar->fillWidth(), bar->width() * c.share);
  }
}

TEST_F(OnboardingViewTest, backAndContinueFollowTheStep) {
  struct Case {
    Step step;
    bool back;
    const char* continueKey;
    bool continueEnabled;
  };
  const Case cases[] = {
      {Step::welcome, false, "onboarding.action.start", true},
      {Step::remoteAvailability, true, "onboarding.action.continue", false},
      {Step::permissions, true, "onboarding.action.continue", false},
      {Step::complete, true, "onboarding.action.open_app", false},
  };
  OnboardingView& view = makeView();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(lumaro::toRaw(c.step)));
    settings().setOnboardingStep(c.step);
    settle();
    Button* back = backButton();
    EXPECT_EQ(back != nullptr, c.back);
    if (back != nullptr) {
      EXPECT_EQ(lumaro::viewkit::accessibilityIdentifier(back), "onboarding.back");
      EXPECT_FALSE(back->isFocusEffectEnabled());
    }
    Button* next = continueButton();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->text().toStdString(), text(c.continueKey));
    EXPECT_EQ(next->isEnabled(), c.continueEnabled);
    EXPECT_EQ(next->controlSize(), lumaro::viewkit::ControlSize::large);
    EXPECT_EQ(next->buttonStyle(), lumaro::viewkit::ButtonStyle::borderedProminent);
    EXPECT_EQ(lumaro::viewkit::accessibilityIdentifier(next), "onboarding.continue");
    EXPECT_FALSE(next->isFocusEffectEnabled());
    EXPECT_GE(next->minimumWidth(), 118);
  }

  // The first step keeps the back row's 40 points without a button.
  settings().setOnboardingStep(Step::welcome);
  settle();
  view.show();
  QApplication::processEvents();
  const QWidget* continueRow = continueButton()->parentWidget();
  const QWidget* leftPane = view.findChild<QWidget*>("onboarding.leftPane");
  const QWidget* pageArea = page("welcome")->parentWidget();
  EXPECT_EQ(pageArea->mapTo(leftPane, QPoint()).y() - 28, 40);
  EXPECT_EQ(continueRow->parentWidget()->objectName(), "onboarding.footer");
}

TEST_F(OnboardingViewTest, theProbesContinueAndBackMoveTheFlow) {
  makeViewWithProbe();
  probe_->actions.at("continue")();
  EXPECT_EQ(settings().onboardingStep.get(), Step::remoteAvailability);

  settings().setOnboardingStep(Step::permissions);
  settle();
  lumaro::ScopedLogCapture log;
  probe_->actions.at("back")();
  EXPECT_EQ(log.linesStartingWith("ONBOARDING NAVIGATION"),
            Lines{"ONBOARDING NAVIGATION from=permissions to=remoteAvailability reason=user_back"});
  EXPECT_EQ(settings().onboardingStep.get(), Step::remoteAvailability);

  // Continue does nothing while the gate is closed, from the probe as from the button.
  probe_->actions.at("continue")();
  EXPECT_EQ(settings().onboardingStep.get(), Step::remoteAvailability);
}

TEST_F(OnboardingViewTest, theHintStandsBesideContinueOnlyOnTheClosedVoiceToolStep) {
  OnboardingView& view = makeView();
  for (const Step step : {Step::voiceTool, Step::permissions, Step::welcome}) {
    SCOPED_TRACE(std::string(lumaro::toRaw(step)));
    settings().setOnboardingStep(step);
    settle();
    ASSERT_FALSE(step != Step::welcome && controller().canContinue());
    Text* hint = findPart<Text>(&view, "hint");
    EXPECT_EQ(hint != nullptr, step == Step::voiceTool);
    if (hint != nullptr) {
      EXPECT_EQ(hint->text().toStdString(), text("onboarding.voice_tool.guide.continue_hint"));
    }
  }
}

TEST_F(OnboardingViewTest, theViewBuildsItselfAgainOnceOnTheNextTurn) {
  OnboardingView& view = makeView();
  QPointer<QWidget> welcome = page("welcome");
  ASSERT_FALSE(welcome.isNull());
  // Several changes in one turn: nothing is built inside them, one build follows.
  settings().setOnboardingStep(Step::permissions);
  window_.coordinator.connected = true;
  controller().setPhoneAppInstalledConfirmed(true);
  EXPECT_EQ(page("welcome"), welcome.data());
  EXPECT_EQ(page("permissions"), nullptr);
  settle();
  EXPECT_TRUE(welcome.isNull());
  EXPECT_NE(page("permissions"), nullptr);
  EXPECT_EQ(view.findChildren<QWidget*>(QRegularExpression("^onboarding\\.page\\.")).size(), 1);
}

TEST_F(OnboardingViewTest, theZoomedScreenshotsLayerLiesOverTheWindowWhileANameIsSet) {
  OnboardingView& view = makeViewWithProbe();
  auto* overlay = view.findChild<OnboardingOverlayLayer*>("onboarding.overlay");
  ASSERT_NE(overlay, nullptr);
  EXPECT_FALSE(overlay->isPresented());
  controller().setZoomedGuideImageResourceName("doubao-menu");
  controller().setZoomedGuideImageResourceName("doubao-menu");
  settle();
  EXPECT_TRUE(overlay->isPresented());
  EXPECT_TRUE(overlay->isVisibleTo(&view));
  EXPECT_EQ(overlay->geometry(), view.rect());
  controller().setZoomedGuideImageResourceName(std::nullopt);
  settle();
  EXPECT_FALSE(overlay->isPresented());
  EXPECT_EQ(probe_->stateEvents,
            (Lines{"guide.screenshot.zoom=doubao-menu", "guide.screenshot.zoom=-"}));

  // A window made with a zoom shows the layer at once.
  OnboardingController::Options options;
  options.zoomedGuideImageResourceName = "system-fn";
  OnboardingView& zoomed = makeView(std::move(options));
  EXPECT_TRUE(zoomed.findChild<OnboardingOverlayLayer*>("onboarding.overlay")->isPresented());
}

TEST_F(OnboardingViewTest, theStandaloneRecoveryCardHasItsPlaceUnderThePage) {
  makeView();
  const auto card = [&] { return find<QWidget>(view_.get(), "onboarding.recoveryCard"); };
  EXPECT_EQ(card(), nullptr) << "welcome fails nothing";
  // The controls step fails until three buttons were tried, and shows the card itself.
  settings().setOnboardingControlSource(Source::xiaomiRemote);
  settings().setOnboardingStep(Step::controls);
  settle();
  ASSERT_EQ(controller().failureReason(), FirstUseFailureReason::controlsNotConfirmed);
  EXPECT_NE(card(), nullptr);
  // The physical remote's page shows a missing remote itself.
  settings().setOnboardingStep(Step::remote);
  settle();
  ASSERT_EQ(controller().failureReason(), FirstUseFailureReason::remoteNotFound);
  EXPECT_EQ(card(), nullptr);
}

// ---- The building blocks ----

class OnboardingBuildingBlocksTest : public OnboardingViewTest {
 protected:
  OnboardingPageBuilder builder() {
    return OnboardingPageBuilder(controller(), settings(), localization_);
  }
  QWidget host_;
};

TEST_F(OnboardingBuildingBlocksTest, aStatusCardShowsTheIconItIsGiven) {
  makeView();
  QWidget* card = builder().statusCard("exclamationmark.triangle.fill", "Title", "Detail", true,
                                       ColorSpec::system(SystemColor::orange), false, &host_);
  auto* icon = findPart<SymbolImage>(card, "icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->name(), "exclamationmark.triangle.fill");
  EXPECT_EQ(icon->color(), ColorSpec::system(SystemColor::green));
  EXPECT_EQ(textsIn(card), (Lines{"Title", "Detail"}));
}

TEST_F(OnboardingBuildingBlocksTest, aGrantedPermissionRowStillPerformsItsAction) {
  makeViewWithProbe();
  int performed = 0;
  Button* row = builder().permissionRow(
      "permission.accessibility", "checkmark.shield", "onboarding.complete.voice",
      "onboarding.complete.settings", true, [&] { ++performed; }, &host_);
  EXPECT_EQ(row->objectName(), "permission.accessibility");
  EXPECT_EQ(findPart<SymbolImage>(row, "state")->name(), "checkmark.circle.fill");
  host_.resize(480, 80);
  row->setGeometry(0, 0, 480, row->heightForWidth(480));
  QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
  EXPECT_EQ(performed, 1);
  probe_->actions.at("permission.accessibility")();
  EXPECT_EQ(performed, 2);
}

TEST_F(OnboardingBuildingBlocksTest, aLinkWithAProbeRecordsItsAddressAndOpensNothing) {
  makeViewWithProbe();
  std::vector<std::string> handedOn;
  probe_->openURL = [&](const std::string& address) { handedOn.push_back(address); };
  Button* link =
      builder().onboardingLink("melra.website", "https://melra.example/download", &host_);
  probe_->actions.at("melra.website")();
  link->resize(80, 20);
  QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, link->rect().center());
  EXPECT_EQ(probe_->openedURLs,
            (Lines{"https://melra.example/download", "https://melra.example/download"}));
  EXPECT_EQ(handedOn, probe_->openedURLs);
  EXPECT_TRUE(window_.workspace.openedURLs().empty());

  // Without a probe the workspace opens it.
  makeView();
  Button* plain =
      builder().onboardingLink("melra.website", "https://melra.example/download", &host_);
  plain->resize(80, 20);
  QTest::mouseClick(plain, Qt::LeftButton, Qt::NoModifier, plain->rect().center());
  EXPECT_EQ(window_.workspace.openedURLs(), Lines{"https://melra.example/download"});
}

TEST_F(OnboardingBuildingBlocksTest, thePhoneAppRowFlipsTheConfirmationTwiceBackToWhereItWas) {
  makeViewWithProbe();
  Toggle* row = builder().iphoneAppInstalledRow(&host_);
  EXPECT_EQ(row->objectName(), "permission.iphone-app-installed");
  EXPECT_EQ(lumaro::viewkit::accessibilityIdentifier(row),
            "onboarding.permissions.iphone_app_installed");
  EXPECT_EQ(textsIn(row), (Lines{text("onboarding.permissions.iphone_app_installed.title"),
                                 text("onboarding.permissions.iphone_app_installed.pending")}));
  ASSERT_FALSE(controller().state().didConfirmPhoneAppInstalled);
  probe_->actions.at("permission.iphone-app-installed")();
  EXPECT_TRUE(controller().state().didConfirmPhoneAppInstalled);
  probe_->actions.at("permission.iphone-app-installed")();
  EXPECT_FALSE(controller().state().didConfirmPhoneAppInstalled);
  EXPECT_FALSE(probe_->toggleValues.at("permission.iphone-app-installed"));

  // A click flips it too, and the next build reads the confirmation.
  row->resize(480, row->heightForWidth(480));
  QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
  EXPECT_TRUE(controller().state().didConfirmPhoneAppInstalled);
  Toggle* rebuilt = builder().iphoneAppInstalledRow(&host_);
  EXPECT_TRUE(rebuilt->isOn());
  EXPECT_TRUE(probe_->toggleValues.at("permission.iphone-app-installed"));
  EXPECT_EQ(textsIn(rebuilt)[1], text("onboarding.permissions.iphone_app_installed.confirmed"));
}

TEST_F(OnboardingBuildingBlocksTest, everySymbolOfThePresentersTablesHasADrawing) {
  std::vector<std::string_view> names;
  for (const auto& line : welcomeFeatureLines()) {
    names.push_back(line.symbol);
  }
  for (auto source : lumaro::allCases<Source>()) {
    for (const auto& line : completeFeatureLines(source)) {
      names.push_back(line.symbol);
    }
  }
  names.push_back(completeWarningCard(false)->symbol);
  for (bool met : {false, true}) {
    names.push_back(permissionRowMarks(met).stateSymbol);
    names.push_back(sideCheckLook(met).symbol);
  }
  for (std::string_view name : names) {
    EXPECT_TRUE(lumaro::viewkit::hasSymbol(name)) << name;
  }
}

// ---- The pages ----

TEST_F(OnboardingViewTest, theWelcomePageShowsTheSameLinesWhateverTheChoices) {
  OnboardingView& view = makeView();
  const Lines expected = {text("onboarding.welcome.title"), text("onboarding.welcome.detail"),
                          text("onboarding.welcome.feature.voice"),
                          text("onboarding.welcome.feature.controls"),
                          text("onboarding.welcome.feature.verify")};
  EXPECT_EQ(textsIn(page("welcome")), expected);
  settings().setOnboardingControlSource(Source::webRemote);
  settings().setOnboardingVoiceTool(OnboardingVoiceTool::typeless);
  settings().setOnboardingStep(Step::welcome);
  settle();
  EXPECT_EQ(textsIn(page("welcome")), expected);

  // A switch of language draws the page again in the new one.
  localization_.select(AppLanguage::simplifiedChinese);
  settle();
  const Lines chinese = textsIn(page("welcome"));
  EXPECT_EQ(chinese.front(), "欢迎使用 Lumaro");
  EXPECT_EQ(chinese.size(), expected.size());
  EXPECT_NE(chinese, expected);
  EXPECT_EQ(continueButton()->text().toStdString(), "开始设置");
  EXPECT_EQ(view.findChild<Text*>("phase.0")->text().toStdString(),
            text("onboarding.phase.prepare"));
}

TEST_F(OnboardingViewTest, theRemoteStepFollowsTheStoredControlMethod) {
  makeView();
  settings().setOnboardingStep(Step::remote);
  settle();
  ASSERT_EQ(settings().onboardingControlMethod.get(), OnboardingControlMethod::unselected);
  EXPECT_NE(page("remoteAvailability"), nullptr);

  settings().setOnboardingControlSource(Source::appleCompanion);
  settle();
  ASSERT_EQ(settings().onboardingControlMethod.get(), OnboardingControlMethod::iPhoneApp);
  QWidget* notice = page("phoneAppNotice");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(textsIn(notice), Lines{text("connection.web.unavailable_help")});

  settings().setOnboardingControlSource(Source::xiaomiRemote);
  settle();
  EXPECT_NE(page("physicalRemote"), nullptr);
}

TEST_F(OnboardingViewTest, theControlMethodPageIsRoutedThoughTheStoreNeverHoldsItsStep) {
  makeView();
  OnboardingPageBuilder builder(controller(), settings(), localization_);
  QWidget host;
  QWidget* column = stepContent(
      pageRoute(Step::controlMethod, OnboardingControlMethod::unselected, 2), builder, &host);
  EXPECT_EQ(column->objectName(), "onboarding.page.controlMethod");
  EXPECT_EQ(column->layout()->spacing(), 18);
}

TEST_F(OnboardingViewTest, theCompletePageNamesTheChromecastButtonCheckAndWarnsWhileSetupFails) {
  makeView();
  completeTheSetupWithTheXiaomiRemote();
  grantEveryPermission();
  ASSERT_TRUE(controller().canContinue());
  const auto warning = [&] { return findPart<QWidget>(page("complete"), "statusCard"); };
  EXPECT_EQ(textsIn(page("complete"))[2], text("onboarding.complete.voice"));
  EXPECT_EQ(textsIn(page("complete"))[3], text("onboarding.complete.controls"));
  EXPECT_EQ(warning(), nullptr);
  EXPECT_TRUE(continueButton()->isEnabled());

  // A permission revoked: the warning at once, Continue closed; restored: gone again.
  grantEveryPermission(false);
  ASSERT_NE(warning(), nullptr);
  EXPECT_EQ(textsIn(warning()), (Lines{text("onboarding.complete.runtime_changed"),
                                       text("onboarding.complete.runtime_changed_detail")}));
  EXPECT_EQ(findPart<SymbolImage>(warning(), "icon")->color(),
            ColorSpec::system(SystemColor::accent));
  EXPECT_FALSE(continueButton()->isEnabled());
  grantEveryPermission();
  EXPECT_EQ(warning(), nullptr);

  settings().setOnboardingControlSource(Source::chromecastRemote);
  window_.coordinator.connectedSources = {Source::chromecastRemote};
  settings().setOnboardingStep(Step::complete);
  settle();
  EXPECT_EQ(textsIn(page("complete"))[3], text("onboarding.chromecast.check_buttons_later_help"));
}

// ---- Renders ----

class OnboardingRenderTest : public OnboardingBuildingBlocksTest,
                             public ::testing::WithParamInterface<Appearance> {
 protected:
  OnboardingRenderTest() { appearance_ = GetParam(); }

  static std::filesystem::path renderFolder() {
    return lumaro::test::pathFromTestEnvironment("LUMARO_RENDER_DIR");
  }
  void expectMatchesReference(QWidget* widget, const std::string& name) {
    const std::string file = name + (appearance_ == Appearance::dark ? "-dark" : "-light");
    SCOPED_TRACE(file);
    std::filesystem::create_directories(renderFolder());
    lumaro::test::expectMatchesReferenceImage(
        lumaro::viewkit::renderWidget(widget, 2.0),
        "tests/Kestrune/onboarding_controller/views/references/" + file + ".png", renderFolder());
  }
};

TEST_P(OnboardingRenderTest, welcomeWindow) {
  OnboardingView& view = makeView();
  expectMatchesReference(&view, "welcome");
}

TEST_P(OnboardingRenderTest, completeWindow) {
  OnboardingController::Options options;
  options.completeRuntimeReadyOverride = true;
  OnboardingView& view = makeView(std::move(options));
  settings().setOnboardingControlSource(Source::xiaomiRemote);
  settings().setOnboardingStep(Step::complete);
  settle();
  expectMatchesReference(&view, "complete");
}

TEST_P(OnboardingRenderTest, sheetOfTheBuildingBlocks) {
  makeView();
  const OnboardingPageBuilder build = builder();
  QWidget sheet;
  lumaro::viewkit::setEnvironment(&sheet, {appearance_, K4T4TTheme::accent, true});
  sheet.setAutoFillBackground(true);
  QPalette palette = sheet.palette();
  palette.setColor(QPalette::Window,
                   appearance_ == Appearance::dark ? QColor(50, 50, 50) : QColor(236, 236, 236));
  sheet.setPalette(palette);
  Stack column = Stack::vertical(&sheet, 12, Qt::Alignment(), lumaro::viewkit::Insets::all(24));
  column.add(build.onboardingTitle("Page title", &sheet));
  column.add(build.featureLine("waveform", "onboarding.welcome.feature.voice", &sheet));
  column.add(build.statusCard("checkmark.circle.fill", "Complete", "A condition that is met.", true,
                              std::nullopt, false, &sheet));
  column.add(build.statusCard("exclamationmark.triangle.fill", "Pending in the accent",
                              "A condition still to be met, wrapping onto a second line when its "
                              "detail is as long as this one.",
                              false, std::nullopt, false, &sheet));
  column.add(build.statusCard("exclamationmark.triangle.fill", "Compact, pending in orange",
                              "A problem to repair.", false, ColorSpec::system(SystemColor::orange),
                              true, &sheet));
  column.add(build.permissionRow(
      "permission.granted", "checkmark.shield", "onboarding.complete.voice",
      "onboarding.complete.settings", true, [] {}, &sheet));
  column.add(build.permissionRow(
      "permission.pending", "gearshape", "onboarding.complete.controls",
      "onboarding.complete.settings", false, [] {}, &sheet));
  column.add(build.iphoneAppInstalledRow(&sheet));
  controller().setPhoneAppInstalledConfirmed(true);
  column.add(build.iphoneAppInstalledRow(&sheet));
  column.add(build.sidePanel(
      "onboarding.complete.title",
      [&](Stack& checks) {
        QWidget* panel = OnboardingPageBuilder::host(checks);
        checks.add(build.sideCheck("onboarding.complete.voice", true, panel));
        checks.add(build.sideCheck("onboarding.complete.controls", false, panel));
      },
      &sheet));
  sheet.resize(520, sheet.heightForWidth(520));
  expectMatchesReference(&sheet, "building-blocks");
}

INSTANTIATE_TEST_SUITE_P(Appearances, OnboardingRenderTest,
                         ::testing::Values(Appearance::light, Appearance::dark),
                         [](const auto& info) {
                           return info.param == Appearance::dark ? "dark" : "light";
                         });

}  // namespace
}  // namespace kestrune
