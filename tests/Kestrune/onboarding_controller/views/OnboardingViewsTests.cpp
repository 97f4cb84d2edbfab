// The onboarding view on Qt's offscreen platform over a controller on a simulated Mac (a
// settings store in memory, a recording coordinator, a virtual main queue) and the application's
// own string tables: the frame of each step, Back and Continue with and without the probe, the
// rebuilds after a change, the page building blocks, the welcome, remote-availability,
// control-method, permissions, remote-step and complete pages, the right-hand pane with its
// pictures and checklist, the guide screenshots with their zoom (over a bundle of fixture
// pictures where the application's would not show the case), the voice-tool page with its guide
// card and input-source row, and renders of the welcome, remote-availability, permissions,
// remote, complete, zoomed and voice-tool windows, of the control-method page, of the guide card
// and of a sheet of the blocks, light and dark, compared with their reviewed references
// (references/, refreshed by scripts/refresh-render-references.sh) and kept under the build
// folder (renders/onboarding/).

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsBlurEffect>
#include <QGridLayout>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/app_links/AppLinks.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingInputMethodGuide.h"
#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"
#include "Kestrune/onboarding_controller/OnboardingPageAdapter.h"
#include "Kestrune/onboarding_controller/views/OnboardingBuildingBlocksPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingControlChoicePresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingGuideScreenshots.h"
#include "Kestrune/onboarding_controller/views/OnboardingInputMethodGuideCard.h"
#include "Kestrune/onboarding_controller/views/OnboardingOverlayLayer.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageBuilder.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageParts.h"
#include "Kestrune/onboarding_controller/views/OnboardingPermissionsPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingProgressBar.h"
#include "Kestrune/onboarding_controller/views/OnboardingRightPane.h"
#include "Kestrune/onboarding_controller/views/OnboardingRightPaneContent.h"
#include "Kestrune/onboarding_controller/views/OnboardingStepContent.h"
#include "Kestrune/onboarding_controller/views/OnboardingView.h"
#include "Kestrune/onboarding_controller/views/OnboardingVoiceToolPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingWelcomeAndCompletePresenter.h"
#include "Kestrune/settings_window/views/RemotePhotos.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "LumaroMacRemoteUI/views/WebRemoteMiniProgramCodeView.h"
#include "Platform/bundle/ResourceBundle.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Render.h"
#include "ViewKit/ScrollView.h"
#include "ViewKit/Style.h"
#include "ViewKit/Surface.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Symbols.h"
#include "ViewKit/Text.h"
#include "ViewKit/Toggle.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/StringTables.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestTextTable.h"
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

// The first descendant of that C++ type (the view kit's widgets have no meta-object of their
// own), hidden or not.
template <typename T>
T* firstOfType(const QWidget* root) {
  for (QWidget* child : root->findChildren<QWidget*>()) {
    if (auto* typed = dynamic_cast<T*>(child)) {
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

// A picture of `width` × `height` pixels in `color`, with a band across its top, written as PNG.
void writePicture(const std::filesystem::path& file, int width, int height, QColor color) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  QPainter painter(&image);
  painter.fillRect(0, 0, width, height / 10, color.darker(140));
  painter.end();
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG")) << file;
}

// A resource bundle of the application's string tables (and, as "en_GB", the English one again)
// without any picture, to which a test adds the pictures its case needs.
class FixtureBundle {
 public:
  FixtureBundle() {
    const auto resources = lumaro::test::sourceRoot() / "Kestrune/resources";
    for (const char* language : {"en", "zh-Hans"}) {
      std::filesystem::copy(resources / (std::string(language) + ".lproj"),
                            folder_ / (std::string(language) + ".lproj"));
    }
    std::filesystem::copy(resources / "en.lproj", folder_ / "en_GB.lproj");
    std::filesystem::create_directories(folder_ / "Onboarding");
  }
  // A guide picture of `name` in the variant.
  void addGuidePicture(const std::string& name, const char* variant, int width, int height,
                       QColor color = QColor(70, 130, 200)) {
    writePicture(folder_ / "Onboarding" / (name + "-" + variant + ".png"), width, height, color);
  }
  void addPicture(const std::string& name, int width, int height) {
    writePicture(folder_ / name, width, height, QColor(200, 200, 204));
  }
  void addFile(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  lumaro::platform::ResourceBundle bundle() const {
    return *lumaro::platform::ResourceBundle::open(folder_.path());
  }

 private:
  lumaro::test::TemporaryFolder folder_;
};

class OnboardingViewTest : public ::testing::Test {
 protected:
  OnboardingView& makeView(OnboardingController::Options options = {}) {
    view_.reset();
    window_.makeController(std::move(options));
    view_ = std::make_unique<OnboardingView>(
        std::make_unique<OnboardingPageAdapter>(std::move(window_.controller), *window_.settings,
                                                store()),
        OnboardingShellInputs{[this] { return icon_; }, preferredTexts_});
    lumaro::viewkit::setEnvironment(view_.get(), {appearance_, K4T4TTheme::accent, true});
    view_->resize(OnboardingView::kMinimumWidth, OnboardingView::kMinimumHeight);
    // Built again in the appearance just set.
    settle();
    return *view_;
  }
  // Later views read their texts and pictures from the bundle, in the locale the preferred
  // languages give.
  void useBundle(const FixtureBundle& bundle, std::vector<std::string> preferred = {"en"}) {
    view_.reset();
    fixtureStore_ = std::make_unique<LocalizationStore>(*window_.settings, bundle.bundle(),
                                                        [preferred] { return preferred; });
  }
  LocalizationStore& store() { return fixtureStore_ ? *fixtureStore_ : localization_; }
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

  OnboardingController& controller() { return view_->adapter()->controller(); }
  const OnboardingPagePorts& ports() const { return view_->adapter()->ports(); }
  AppSettings& settings() { return *window_.settings; }
  std::string text(std::string_view key) { return store().text(key); }

  Button* continueButton() const { return findPart<Button>(view_.get(), "continue"); }
  Button* backButton() const { return findPart<Button>(view_.get(), "back"); }
  QWidget* page(const char* name) const {
    return find<QWidget>(view_.get(), QString("onboarding.page.") + name);
  }

  void grantEveryPermission(bool granted = true) {
    window_.permissions = {
        granted ? BluetoothAuthorization::allowedAlways : BluetoothAuthorization::denied, granted,
        granted};
    window_.roles().permissions.refreshPermissionStates();
    settle();
  }

  // A Xiaomi remote connected with the output chosen and ready: the complete step may pass
  // once the permissions are granted.
  void completeTheSetupWithTheXiaomiRemote() {
    settings().onboarding().setOnboardingControlSource(Source::xiaomiRemote);
    window_.coordinator.connectedSources = {Source::xiaomiRemote};
    window_.coordinator.devices = std::vector{kBlackHole};
    window_.coordinator.audioReady = true;
    settings().voiceAudio().selectedAudioDeviceUID = kBlackHole.uid;
    settings().onboarding().setOnboardingStep(Step::complete);
  }

  Appearance appearance_ = Appearance::light;
  test::OnboardingControllerFixture window_;
  LocalizationStore localization_{*window_.settings, applicationResources(),
                                  [] { return std::vector<std::string>{"en"}; }};
  std::unique_ptr<LocalizationStore> fixtureStore_;
  // What the shell hands the view: the application's icon, and the texts of the preferred
  // languages (German here, so that they cannot be taken for the application's).
  QIcon icon_{QString::fromStdString(
      (lumaro::test::sourceRoot() / "Kestrune/resources/AppIcons/standard.png").string())};
  test::TestTextTable preferredTexts_{
      {"remote.device.model.chromecast_voice_remote", "Chromecast-Sprachfernbedienung"}};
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
      settings().onboarding().setOnboardingStep(c.step);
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
    settings().onboarding().setOnboardingStep(c.step);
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
  settings().onboarding().setOnboardingStep(Step::welcome);
  settle();
  view.show();
  QApplication::processEvents();
  const QWidget* continueRow = continueButton()->parentWidget();
  const QWidget* leftPane = view.findChild<QWidget*>("onboarding.leftPane");
  const QWidget* pageArea = page("welcome")->parentWidget();
  EXPECT_EQ(pageArea->mapTo(leftPane, QPoint()).y() - 28, 40);
  EXPECT_TRUE(view.findChild<QWidget*>("onboarding.footer")->isAncestorOf(continueRow));
}

TEST_F(OnboardingViewTest, theProbesContinueAndBackMoveTheFlow) {
  makeViewWithProbe();
  probe_->actions.at("continue")();
  EXPECT_EQ(settings().onboarding().onboardingStep.get(), Step::remoteAvailability);

  settings().onboarding().setOnboardingStep(Step::permissions);
  settle();
  lumaro::ScopedLogCapture log;
  probe_->actions.at("back")();
  EXPECT_EQ(log.linesStartingWith("ONBOARDING NAVIGATION"),
            Lines{"ONBOARDING NAVIGATION from=permissions to=remoteAvailability reason=user_back"});
  EXPECT_EQ(settings().onboarding().onboardingStep.get(), Step::remoteAvailability);

  // Continue does nothing while the gate is closed, from the probe as from the button.
  probe_->actions.at("continue")();
  EXPECT_EQ(settings().onboarding().onboardingStep.get(), Step::remoteAvailability);
}

TEST_F(OnboardingViewTest, theHintStandsBesideContinueOnlyOnTheClosedVoiceToolStep) {
  OnboardingView& view = makeView();
  for (const Step step : {Step::voiceTool, Step::permissions, Step::welcome}) {
    SCOPED_TRACE(std::string(lumaro::toRaw(step)));
    settings().onboarding().setOnboardingStep(step);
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
  settings().onboarding().setOnboardingStep(Step::permissions);
  window_.coordinator.connected = true;
  controller().setPhoneAppInstalledConfirmed(true);
  EXPECT_EQ(page("welcome"), welcome.data());
  EXPECT_EQ(page("permissions"), nullptr);
  settle();
  EXPECT_TRUE(welcome.isNull());
  EXPECT_NE(page("permissions"), nullptr);
  EXPECT_EQ(view.findChildren<QWidget*>(QRegularExpression("^onboarding\\.page\\.")).size(), 1);
}

// The runtime tick reads the secure input, the Fn key's use and the voice tool's state each
// second, and the coordinator announces its changes as they come; while nothing shown moves, the
// window makes, deletes and re-renders nothing.
TEST_F(OnboardingViewTest, aRuntimeTickThatChangesNothingShownRendersNothing) {
  settings().onboarding().setOnboardingControlSource(OnboardingControlSource::xiaomiRemote);
  settings().onboarding().setOnboardingVoiceTool(OnboardingVoiceTool::doubao);
  for (const Step step : {Step::welcome, Step::remote, Step::voiceTool, Step::voiceTest}) {
    SCOPED_TRACE(std::string(lumaro::toRaw(step)));
    settings().onboarding().setOnboardingStep(step);
    OnboardingView& view = makeView();
    controller().appear();
    window_.advance(lumaro::fromSeconds(2.0));
    settle();
    const auto renders = [&view] {
      int count = 0;
      for (const QWidget* widget : view.findChildren<QWidget*>()) {
        if (const auto* part = dynamic_cast<const OnboardingPagePart*>(widget)) {
          count += part->renders();
        }
      }
      return count;
    };
    const QList<QWidget*> widgets = view.findChildren<QWidget*>();
    const int rendered = renders();
    int ticks = 0;
    const lumaro::Subscription counter = controller().runtimeTicked().connect([&] { ++ticks; });

    for (int second = 0; second < 5; ++second) {
      // The coordinator announces each assignment, whether or not what the window shows moves.
      window_.coordinator.samplesReceived = false;
      window_.coordinator.audioReady = window_.coordinator.audioReady.get();
      window_.advance(lumaro::fromSeconds(1.0));
    }
    settle();
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(view.findChildren<QWidget*>(), widgets);
    EXPECT_EQ(renders(), rendered);
  }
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
  settings().onboarding().setOnboardingControlSource(Source::xiaomiRemote);
  settings().onboarding().setOnboardingStep(Step::controls);
  settle();
  ASSERT_EQ(controller().failureReason(), FirstUseFailureReason::controlsNotConfirmed);
  EXPECT_NE(card(), nullptr);
  // The physical remote's page shows a missing remote itself.
  settings().onboarding().setOnboardingStep(Step::remote);
  settle();
  ASSERT_EQ(controller().failureReason(), FirstUseFailureReason::remoteNotFound);
  EXPECT_EQ(card(), nullptr);
}

// ---- The building blocks ----

class OnboardingBuildingBlocksTest : public OnboardingViewTest {
 protected:
  OnboardingPageBuilder builder() { return OnboardingPageBuilder(ports(), appearance_); }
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
  settings().onboarding().setOnboardingControlSource(Source::webRemote);
  settings().onboarding().setOnboardingVoiceTool(OnboardingVoiceTool::typeless);
  settings().onboarding().setOnboardingStep(Step::welcome);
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
  settings().onboarding().setOnboardingStep(Step::remote);
  settle();
  ASSERT_EQ(settings().onboarding().onboardingControlMethod.get(),
            OnboardingControlMethod::unselected);
  EXPECT_NE(page("remoteAvailability"), nullptr);

  settings().onboarding().setOnboardingControlSource(Source::appleCompanion);
  settle();
  ASSERT_EQ(settings().onboarding().onboardingControlMethod.get(),
            OnboardingControlMethod::iPhoneApp);
  QWidget* notice = page("phoneAppNotice");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(textsIn(notice), Lines{text("connection.web.unavailable_help")});

  settings().onboarding().setOnboardingControlSource(Source::xiaomiRemote);
  settle();
  EXPECT_NE(page("physicalRemote"), nullptr);
}

TEST_F(OnboardingViewTest, theControlMethodPageIsRoutedThoughTheStoreNeverHoldsItsStep) {
  makeView();
  OnboardingPageBuilder builder(ports());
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

  settings().onboarding().setOnboardingControlSource(Source::chromecastRemote);
  window_.coordinator.connectedSources = {Source::chromecastRemote};
  settings().onboarding().setOnboardingStep(Step::complete);
  settle();
  EXPECT_EQ(textsIn(page("complete"))[3], text("onboarding.chromecast.check_buttons_later_help"));
}

// ---- The remote-availability, control-method and permissions pages ----

class OnboardingChoicePagesTest : public OnboardingViewTest {
 protected:
  // The identifiers of the page's controls that start with `prefix`, in the order made.
  Lines controls(const QWidget* root, const QString& prefix) const {
    Lines ids;
    for (QWidget* child : root->findChildren<QWidget*>()) {
      if (dynamic_cast<Button*>(child) != nullptr && !child->isHidden() &&
          child->objectName().startsWith(prefix)) {
        ids.push_back(child->objectName().toStdString());
      }
    }
    return ids;
  }
  Button* card(const char* id) const { return findPart<Button>(view_.get(), id); }
  std::string selectionOf(const char* id) const {
    return findPart<SymbolImage>(card(id), "selection")->name();
  }
  OnboardingView& showAvailability(OnboardingController::Options options = {}) {
    OnboardingView& view = makeView(std::move(options));
    settings().onboarding().setOnboardingStep(Step::remoteAvailability);
    settle();
    return view;
  }
  static OnboardingController::Options offering(std::vector<Source> sources) {
    OnboardingController::Options options;
    options.selectableControlSources = std::move(sources);
    return options;
  }
  // The page of the control-method step, which the store never holds: built directly.
  QWidget* controlMethodPage(QWidget* host) {
    const OnboardingPageBuilder builder(ports(), appearance_);
    QWidget* column = stepContent(
        pageRoute(Step::controlMethod, OnboardingControlMethod::unselected, 2), builder, host);
    column->resize(520, column->heightForWidth(520));
    return column;
  }
};

TEST_F(OnboardingChoicePagesTest, theConstantListGivesTwoCompactEmphasizedCardsAndNoMoreRow) {
  OnboardingView& view = showAvailability();
  view.show();
  QApplication::processEvents();
  QWidget* column = page("remoteAvailability");
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(controls(column, "control-source."),
            (Lines{"control-source.xiaomi_remote", "control-source.chromecast_remote"}));
  const Lines shown = textsIn(column);
  EXPECT_EQ(
      Lines(shown.begin(), shown.begin() + 3),
      (Lines{text("onboarding.control_source.title"), text("onboarding.control_source.detail"),
             text("onboarding.control_source.hardware")}));
  EXPECT_EQ(findPart<Text>(card("control-source.xiaomi_remote"), "badge")->text().toStdString(),
            text("onboarding.control_source.recommended"));
  EXPECT_EQ(findPart<Text>(card("control-source.chromecast_remote"), "badge"), nullptr);
  EXPECT_EQ(
      findPart<Text>(card("control-source.chromecast_remote"), "detail")->text().toStdString(),
      text("onboarding.control_source.chromecast_remote.hold_detail"));

  // Compact: the page 10 apart, the grid's rows 8, each card inset 10, 116 high at least, its
  // detail on two lines at most.
  EXPECT_EQ(column->layout()->spacing(), 10);
  auto* grid = find<QWidget>(column, "control-source.grid");
  EXPECT_EQ(static_cast<QGridLayout*>(grid->layout())->verticalSpacing(), 8);
  for (const char* id : {"control-source.xiaomi_remote", "control-source.chromecast_remote"}) {
    SCOPED_TRACE(id);
    QWidget* surface = find<QWidget>(card(id), "card");
    EXPECT_EQ(surface->layout()->contentsMargins(), QMargins(10, 10, 10, 10));
    EXPECT_EQ(surface->minimumHeight(), 116);
    EXPECT_GE(card(id)->height(), 116);
    EXPECT_EQ(card(id)->width(), grid->width());
    EXPECT_EQ(findPart<Text>(card(id), "detail")->lineLimit(), 2);
  }
  EXPECT_EQ(card("control-source.more"), nullptr);
}

TEST_F(OnboardingChoicePagesTest, theChromecastCardChoosesItAndIsMarkedOnceStored) {
  OnboardingView& view = showAvailability();
  view.show();
  QApplication::processEvents();
  EXPECT_EQ(selectionOf("control-source.chromecast_remote"), "circle");
  Button* chromecast = card("control-source.chromecast_remote");
  QTest::mouseClick(chromecast, Qt::LeftButton, Qt::NoModifier, chromecast->rect().center());
  EXPECT_EQ(settings().onboarding().onboardingControlSource.get(), Source::chromecastRemote);
  settle();
  EXPECT_EQ(selectionOf("control-source.chromecast_remote"), "checkmark.circle.fill");
  EXPECT_EQ(findPart<SymbolImage>(card("control-source.chromecast_remote"), "selection")->color(),
            ColorSpec::system(SystemColor::accent));
  EXPECT_EQ(selectionOf("control-source.xiaomi_remote"), "circle");
  EXPECT_EQ(findPart<SymbolImage>(card("control-source.chromecast_remote"), "icon")->name(),
            "tv.and.hifispeaker.fill");
}

TEST_F(OnboardingChoicePagesTest, theXiaomiCardShowsItsModelsPhotoElseTheRemoteTile) {
  const auto thumbnail = [&] {
    return find<QWidget>(card("control-source.xiaomi_remote"), "thumbnail");
  };
  // Without a profile the RC003 photo of the application's bundle, 42 × 72.
  showAvailability();
  ASSERT_NE(thumbnail(), nullptr);
  EXPECT_EQ(findPart<SymbolImage>(thumbnail(), "icon"), nullptr);
  EXPECT_EQ(thumbnail()->size(), QSize(42, 72));

  // A bundle with the RC003 photo only: the selected RC001 remote has none, and shows the tile.
  FixtureBundle bundle;
  bundle.addPicture("RC003-remote-photo.png", 251, 510);
  useBundle(bundle);
  showAvailability();
  RemoteDeviceProfile rc001;
  rc001.id = *lumaro::Uuid::parse("8C1F3D0E-2B4A-4C6D-9E8F-0A1B2C3D4E5F");
  rc001.model = XiaomiRemoteModel::rc001;
  settings().profiles().remoteDeviceProfiles = std::vector{rc001};
  settings().profiles().selectedRemoteProfileID = rc001.id;
  settle();
  auto* icon = findPart<SymbolImage>(thumbnail(), "icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->name(), "appletvremote.gen4.fill");
  EXPECT_EQ(thumbnail()->size(), QSize(40, 40));
  settings().profiles().selectedRemoteProfileID = std::nullopt;
  settle();
  EXPECT_EQ(findPart<SymbolImage>(thumbnail(), "icon"), nullptr);

  // Without the photo file the tile again.
  FixtureBundle bare;
  useBundle(bare);
  showAvailability();
  EXPECT_EQ(findPart<SymbolImage>(thumbnail(), "icon")->name(), "appletvremote.gen4.fill");
}

TEST_F(OnboardingChoicePagesTest, eachSiriRemoteGenerationIsACardMarkedOnlyWithItsGeneration) {
  showAvailability(offering({Source::xiaomiRemote, Source::siriRemote}));
  EXPECT_EQ(controls(page("remoteAvailability"), "control-source."),
            (Lines{"control-source.xiaomi_remote", "control-source.siri_remote.generation_6",
                   "control-source.siri_remote.generation_7"}));
  EXPECT_EQ(findPart<Text>(card("control-source.siri_remote.generation_7"), "title")
                ->text()
                .toStdString(),
            text("onboarding.control_source.apple_remote.generation_7.title"));
  card("control-source.siri_remote.generation_7")->click();
  EXPECT_EQ(settings().onboarding().onboardingControlSource.get(), Source::siriRemote);
  EXPECT_EQ(settings().onboarding().onboardingAppleRemoteGeneration.get(),
            OnboardingAppleRemoteGeneration::generation7);
  EXPECT_EQ(window_.coordinator.calls, Lines{"enableSiriRemoteForOnboarding"});
  settle();
  EXPECT_EQ(selectionOf("control-source.siri_remote.generation_7"), "checkmark.circle.fill");
  EXPECT_EQ(selectionOf("control-source.siri_remote.generation_6"), "circle");
  card("control-source.siri_remote.generation_6")->click();
  settle();
  EXPECT_EQ(selectionOf("control-source.siri_remote.generation_6"), "checkmark.circle.fill");
  EXPECT_EQ(selectionOf("control-source.siri_remote.generation_7"), "circle");
}

TEST_F(OnboardingChoicePagesTest, theCompanionsUnfoldUnderTheRowThatCountsThem) {
  OnboardingController::Options options =
      offering({Source::xiaomiRemote, Source::appleCompanion, Source::webRemote});
  options.interactionProbe = probe_;
  OnboardingView& view = showAvailability(std::move(options));
  // The window's motion as the system has it by default.
  lumaro::viewkit::setEnvironment(&view, {appearance_, K4T4TTheme::accent, false});
  view.show();
  const auto alternatives = [&] {
    return find<QWidget>(view_.get(), "control-source.alternatives");
  };
  const auto chevron = [&] {
    return findPart<SymbolImage>(card("control-source.more"), "chevron")->name();
  };
  ASSERT_NE(card("control-source.more"), nullptr);
  EXPECT_EQ(findPart<Text>(card("control-source.more"), "count")->text().toStdString(), "2");
  EXPECT_EQ(chevron(), "chevron.right");
  EXPECT_EQ(alternatives(), nullptr);
  // A single remote: the page is not compact.
  EXPECT_EQ(page("remoteAvailability")->layout()->spacing(), 16);

  // The row unfolds them in 0.18 s, easing in and out, down from the top edge.
  probe_->actions.at("control-source.more")();
  settle();
  EXPECT_TRUE(controller().state().showAlternativeControlSources);
  EXPECT_EQ(chevron(), "chevron.down");
  ASSERT_NE(alternatives(), nullptr);
  auto* unfolding = alternatives()->findChild<QVariantAnimation*>();
  ASSERT_NE(unfolding, nullptr);
  EXPECT_EQ(unfolding->state(), QAbstractAnimation::Running);
  EXPECT_EQ(unfolding->duration(), 180);
  EXPECT_EQ(unfolding->easingCurve().type(), QEasingCurve::InOutQuad);
  unfolding->setCurrentTime(90);
  QApplication::processEvents();
  QWidget* cards = alternatives()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).front();
  EXPECT_LT(alternatives()->height(), cards->height());
  EXPECT_LT(cards->y(), 0) << "moving in from the top";
  unfolding->setCurrentTime(180);
  // The layouts of the page and its scroll view follow one after the other.
  for (int pass = 0; pass < 3; ++pass) {
    QApplication::processEvents();
  }
  EXPECT_EQ(cards->y(), 0);
  EXPECT_EQ(alternatives()->height(), cards->height());
  EXPECT_EQ(controls(alternatives(), "control-source."),
            (Lines{"control-source.apple_companion", "control-source.web_remote"}));
  EXPECT_EQ(find<QWidget>(card("control-source.web_remote"), "card")->minimumHeight(), 72);

  // A companion keeps the list open, at once; a remote closes it.
  probe_->actions.at("control-source.web_remote")();
  settle();
  ASSERT_NE(alternatives(), nullptr);
  EXPECT_NE(alternatives()->findChild<QVariantAnimation*>()->state(), QAbstractAnimation::Running);
  EXPECT_EQ(selectionOf("control-source.web_remote"), "checkmark.circle.fill");
  probe_->actions.at("control-source.xiaomi_remote")();
  settle();
  EXPECT_FALSE(controller().state().showAlternativeControlSources);
  EXPECT_EQ(alternatives(), nullptr);

  // Folded by the row, the cards fade out as they go up, then go.
  probe_->actions.at("control-source.more")();
  settle();
  probe_->actions.at("control-source.more")();
  settle();
  ASSERT_NE(alternatives(), nullptr);
  auto* folding = alternatives()->findChild<QVariantAnimation*>();
  EXPECT_EQ(folding->state(), QAbstractAnimation::Running);
  EXPECT_DOUBLE_EQ(folding->endValue().toDouble(), 0.0);
  folding->setCurrentTime(180);
  EXPECT_EQ(alternatives(), nullptr);
}

TEST_F(OnboardingChoicePagesTest, withReducedMotionTheCompanionsUnfoldAtOnce) {
  OnboardingController::Options options = offering({Source::xiaomiRemote, Source::webRemote});
  options.interactionProbe = probe_;
  OnboardingView& view = showAvailability(std::move(options));
  lumaro::viewkit::setEnvironment(&view, {appearance_, K4T4TTheme::accent, true});
  view.show();
  EXPECT_EQ(findPart<Text>(card("control-source.more"), "count")->text().toStdString(), "1");
  probe_->actions.at("control-source.more")();
  settle();
  QApplication::processEvents();
  QWidget* alternatives = find<QWidget>(&view, "control-source.alternatives");
  ASSERT_NE(alternatives, nullptr);
  EXPECT_NE(alternatives->findChild<QVariantAnimation*>()->state(), QAbstractAnimation::Running);
  QWidget* cards = alternatives->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).front();
  EXPECT_EQ(alternatives->height(), cards->height());
  EXPECT_EQ(cards->graphicsEffect(), nullptr);
}

TEST_F(OnboardingChoicePagesTest, theControlMethodPageOffersThePhoneThenTheWebRemote) {
  makeView();
  QWidget host;
  QWidget* column = controlMethodPage(&host);
  EXPECT_EQ(controls(column, "control-method."),
            (Lines{"control-method.iphone_app", "control-method.web_remote"}));
  EXPECT_EQ(textsIn(column).front(), text("onboarding.control_method.title"));
  Button* phone = findPart<Button>(column, "control-method.iphone_app");
  // The phone's badge is the accented capsule, the web remote's plain secondary text.
  auto* capsule = findPart<lumaro::viewkit::Surface>(phone, "badge");
  ASSERT_NE(capsule, nullptr);
  EXPECT_EQ(textsIn(capsule), Lines{text("onboarding.control_method.recommended")});
  EXPECT_EQ(capsule->surfaceStyle().fills,
            std::vector{ColorSpec::system(SystemColor::accent, 0.1)});
  auto* plain = findPart<Text>(findPart<Button>(column, "control-method.web_remote"), "badge");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->text().toStdString(), text("onboarding.control_method.no_iphone"));
  EXPECT_EQ(plain->color(), ColorSpec::system(SystemColor::secondary));
  EXPECT_EQ(findPart<SymbolImage>(phone, "icon")->name(), "iphone");
  EXPECT_GE(find<QWidget>(phone, "card")->minimumHeight(), 84);
}

TEST_F(OnboardingChoicePagesTest, aMethodCardSwitchesTheMethodAndTheStoredOneChangesNothing) {
  makeView();
  settings().onboarding().setOnboardingControlMethod(OnboardingControlMethod::iPhoneApp);
  window_.arrange([](OnboardingControllerState& state) {
    state.observedRemoteButtons = {RemoteButton::ok};
    state.testedControlButtons = {RemoteButton::up};
  });
  QWidget host;
  QWidget* column = controlMethodPage(&host);
  EXPECT_EQ(
      findPart<SymbolImage>(findPart<Button>(column, "control-method.iphone_app"), "selection")
          ->name(),
      "checkmark.circle.fill");
  findPart<Button>(column, "control-method.iphone_app")->click();
  EXPECT_TRUE(window_.coordinator.calls.empty());
  EXPECT_EQ(controller().state().observedRemoteButtons, std::set{RemoteButton::ok});

  findPart<Button>(column, "control-method.web_remote")->click();
  EXPECT_EQ(window_.coordinator.calls, Lines{"disablePhoneRemoteConnection"});
  EXPECT_EQ(settings().onboarding().onboardingControlMethod.get(),
            OnboardingControlMethod::webRemote);
  EXPECT_EQ(settings().onboarding().onboardingControlSource.get(), Source::webRemote);
  EXPECT_TRUE(controller().state().observedRemoteButtons.empty());
  EXPECT_TRUE(controller().state().testedControlButtons.empty());
}

TEST_F(OnboardingChoicePagesTest, thePermissionRowsFollowTheMethodAndTheReadings) {
  makeView();
  settings().onboarding().setOnboardingStep(Step::permissions);
  settle();
  const auto rows = [&] { return controls(page("permissions"), "permission."); };
  EXPECT_EQ(rows(), Lines{"permission.accessibility"});
  EXPECT_EQ(textsIn(page("permissions")).front(), text("onboarding.permissions.title"));

  struct Case {
    OnboardingControlMethod method;
    bool confirmation;
  };
  for (const Case& c : {Case{OnboardingControlMethod::iPhoneApp, true},
                        Case{OnboardingControlMethod::webRemote, false},
                        Case{OnboardingControlMethod::physicalRemote, false}}) {
    SCOPED_TRACE(std::string(lumaro::toRaw(c.method)));
    settings().onboarding().setOnboardingControlMethod(c.method);
    settle();
    EXPECT_EQ(rows(), (Lines{"permission.bluetooth", "permission.input-monitoring",
                             "permission.accessibility"}));
    EXPECT_EQ(findPart<Toggle>(page("permissions"), "permission.iphone-app-installed") != nullptr,
              c.confirmation);
  }

  // Only Input Monitoring granted: its row alone carries the green check.
  window_.permissions = {BluetoothAuthorization::denied, true, false};
  window_.roles().permissions.refreshPermissionStates();
  settle();
  const auto mark = [&](const char* id) {
    return findPart<SymbolImage>(findPart<Button>(page("permissions"), id), "state")->name();
  };
  EXPECT_EQ(mark("permission.bluetooth"), "circle");
  EXPECT_EQ(mark("permission.input-monitoring"), "checkmark.circle.fill");
  EXPECT_EQ(mark("permission.accessibility"), "circle");
  EXPECT_EQ(
      findPart<SymbolImage>(findPart<Button>(page("permissions"), "permission.bluetooth"), "icon")
          ->name(),
      "antenna.radiowaves.left.and.right");
}

TEST_F(OnboardingChoicePagesTest, thePermissionRowsAskTheCoordinatorAndOpenThePanes) {
  makeView();
  settings().onboarding().setOnboardingControlMethod(OnboardingControlMethod::physicalRemote);
  settings().onboarding().setOnboardingStep(Step::permissions);
  window_.permissions = {BluetoothAuthorization::allowedAlways, false, false};
  window_.roles().permissions.refreshPermissionStates();
  settle();
  const auto row = [&](const char* id) { return findPart<Button>(page("permissions"), id); };
  row("permission.bluetooth")->click();
  EXPECT_EQ(window_.workspace.openedURLs(),
            Lines{"x-apple.systempreferences:com.apple.preference.security?Privacy_Bluetooth"});
  EXPECT_TRUE(window_.coordinator.calls.empty()) << "allowed: no reconnect";
  row("permission.input-monitoring")->click();
  row("permission.accessibility")->click();
  EXPECT_EQ(window_.coordinator.calls,
            (Lines{"setAutomaticHIDPermissionRequestsDeferred(false)",
                   "requestInputMonitoringPermission", "requestAccessibilityPermission"}));
}

TEST_F(OnboardingChoicePagesTest, withAProbeThePermissionRowsRegisterAndDoNothing) {
  makeViewWithProbe();
  settings().onboarding().setOnboardingControlMethod(OnboardingControlMethod::iPhoneApp);
  settings().onboarding().setOnboardingStep(Step::permissions);
  settle();
  for (const char* id :
       {"permission.bluetooth", "permission.input-monitoring", "permission.accessibility"}) {
    SCOPED_TRACE(id);
    ASSERT_NE(probe_->actions.count(id), 0U);
    probe_->actions.at(id)();
  }
  EXPECT_TRUE(window_.coordinator.calls.empty());
  EXPECT_TRUE(window_.workspace.openedURLs().empty());
  EXPECT_TRUE(probe_->openedURLs.empty());
}

TEST_F(OnboardingChoicePagesTest, everySymbolOfTheChoiceAndPermissionPagesHasADrawing) {
  std::vector<std::string_view> names;
  for (auto source : lumaro::allCases<Source>()) {
    names.push_back(controlSourceSymbolTile(source, true).symbol);
  }
  for (auto method : lumaro::allCases<OnboardingControlMethod>()) {
    names.push_back(controlMethodCardLook(method, method).tile.symbol);
    for (const OnboardingPermissionRow& row : permissionRows(method)) {
      names.push_back(row.symbol);
    }
  }
  for (bool expanded : {false, true}) {
    names.push_back(alternativeSourcesRow(1, expanded)->chevron);
    names.push_back(selectionMark(expanded).symbol);
  }
  for (std::string_view name : names) {
    EXPECT_TRUE(lumaro::viewkit::hasSymbol(name)) << name;
  }
}

// ---- The right-hand pane ----

class OnboardingRightPaneTest : public OnboardingViewTest {
 protected:
  // The pane's content of the current build, named "onboarding.pane.<content>".
  QWidget* paneContent(const char* content) const {
    return find<QWidget>(view_.get(), QString("onboarding.pane.") + content);
  }
  QWidget* statusPanel() const {
    QWidget* pane = view_->findChild<OnboardingRightPane*>("onboarding.rightPane");
    return find<QWidget>(pane, "sidePanel");
  }
  // The panel's lines: each key's text, and whether its mark is the green check.
  std::vector<std::pair<std::string, bool>> checklist() const {
    std::vector<std::pair<std::string, bool>> lines;
    for (SymbolImage* mark : statusPanel()->findChildren<SymbolImage*>("state")) {
      const auto* label = mark->parentWidget()->findChild<Text*>("text");
      lines.emplace_back(label->text().toStdString(), mark->name() == "checkmark.circle.fill");
    }
    return lines;
  }
  void arrange(const std::function<void(OnboardingControllerState&)>& change) {
    window_.arrange(change);
    settle();
  }
};

TEST_F(OnboardingRightPaneTest, theVoiceToolStepShowsTheWelcomePictureUntilAToolIsStored) {
  OnboardingView& view = makeView();
  view.show();
  settings().onboarding().setOnboardingControlSource(Source::xiaomiRemote);
  settings().onboarding().setOnboardingStep(Step::voiceTool);
  settle();
  ASSERT_NE(paneContent("welcomeIllustration"), nullptr);
  EXPECT_EQ(textsIn(paneContent("welcomeIllustration")),
            Lines{text("onboarding.illustration.tagline")});
  EXPECT_NE(find<QWidget>(&view, "onboarding.pane.applicationIcon"), nullptr);
  // The circle alone is blurred.
  auto* pane = view.findChild<OnboardingRightPane*>("onboarding.rightPane");
  const auto* blur = qobject_cast<QGraphicsBlurEffect*>(pane->decorativeCircle()->graphicsEffect());
  ASSERT_NE(blur, nullptr);
  EXPECT_DOUBLE_EQ(blur->blurRadius(), 10);
  EXPECT_EQ(pane->graphicsEffect(), nullptr);
  EXPECT_EQ(pane->content()->graphicsEffect(), nullptr);

  settings().onboarding().setOnboardingVoiceTool(OnboardingVoiceTool::doubao);
  settle();
  EXPECT_EQ(paneContent("welcomeIllustration"), nullptr);
  QWidget* guide = paneContent("inputMethodGuide");
  ASSERT_NE(guide, nullptr);
  // The guide's column: at most 440 wide inside 28 on each side, centred in the pane.
  view.resize(1400, OnboardingView::kMinimumHeight);
  QApplication::processEvents();
  EXPECT_EQ(guide->width(), 440 + 2 * 28);
  EXPECT_EQ(guide->mapTo(pane, QPoint()).x(), (pane->width() - guide->width()) / 2);
  EXPECT_NE(find<QWidget>(guide, "onboarding.pane.guide"), nullptr);
}

TEST_F(OnboardingRightPaneTest, theRemoteChoiceShowsThePhotoWithoutAChecklist) {
  makeView();
  settings().onboarding().setOnboardingControlSource(Source::xiaomiRemote);
  settings().onboarding().setOnboardingStep(Step::remoteAvailability);
  settle();
  QWidget* photo = find<QWidget>(paneContent("remotePhoto"), "onboarding.pane.remotePhoto");
  ASSERT_NE(photo, nullptr);
  EXPECT_EQ(dynamic_cast<SymbolImage*>(photo), nullptr) << "the RC003 photo, not the symbol";
  // Fitted within 190 × 480 with its aspect ratio kept: the photo is 251 × 510.
  EXPECT_EQ(photo->size(), QSize(190, 386));
  EXPECT_NE(photo->graphicsEffect(), nullptr);
  EXPECT_EQ(statusPanel(), nullptr);
}

TEST_F(OnboardingRightPaneTest, aXiaomiPhotoMissingFromTheBundleShowsTheRemoteSymbol) {
  FixtureBundle bundle;
  // The RC003 photo reads; the RC001 photo's file holds no image, as good as none.
  bundle.addPicture("RC003-remote-photo.png", 251, 510);
  bundle.addFile("RC001-remote-photo.png", "not a picture");
  useBundle(bundle);
  makeView();
  RemoteDeviceProfile rc001;
  rc001.id = *lumaro::Uuid::parse("8C1F3D0E-2B4A-4C6D-9E8F-0A1B2C3D4E5F");
  rc001.model = XiaomiRemoteModel::rc001;
  settings().profiles().remoteDeviceProfiles = std::vector{rc001};
  settings().profiles().selectedRemoteProfileID = rc001.id;
  settings().onboarding().setOnboardingControlSource(Source::xiaomiRemote);
  settings().onboarding().setOnboardingStep(Step::remoteAvailability);
  settle();
  auto* symbol = findPart<SymbolImage>(paneContent("remotePhoto"), "onboarding.pane.remotePhoto");
  ASSERT_NE(symbol, nullptr) << "the selected model's photo, not another model's";
  EXPECT_EQ(symbol->name(), "appletvremote.gen4.fill");
  EXPECT_EQ(symbol->sizeHint().height(), 180);
  EXPECT_EQ(symbol->color(), ColorSpec::system(SystemColor::secondary));

  // Without a profile the RC003 photo is shown.
  settings().profiles().selectedRemoteProfileID = std::nullopt;
  settle();
  QWidget* photo = find<QWidget>(paneContent("remotePhoto"), "onboarding.pane.remotePhoto");
  EXPECT_EQ(dynamic_cast<SymbolImage*>(photo), nullptr);
}

TEST_F(OnboardingRightPaneTest, theChromecastPhotoIsDrawnLargerAndNamedInThePreferredLanguages) {
  makeView();
  settings().onboarding().setOnboardingControlSource(Source::chromecastRemote);
  settings().onboarding().setOnboardingStep(Step::remoteAvailability);
  settle();
  QWidget* frame = find<QWidget>(paneContent("remotePhoto"), "onboarding.pane.remotePhoto");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->size(), QSize(190, 360));
  auto* photo = firstOfType<ChromecastConnectionPhoto>(frame);
  ASSERT_NE(photo, nullptr);
  EXPECT_DOUBLE_EQ(photo->displayScale(), 1.8);
  EXPECT_FALSE(photo->showsPlaceholder());
  EXPECT_EQ(lumaro::viewkit::accessibilityLabel(photo).toStdString(),
            "Chromecast-Sprachfernbedienung");
}

TEST_F(OnboardingRightPaneTest, thePermissionsChecklistAsksOnlyForAccessibilityWithoutAMethod) {
  makeView();
  settings().onboarding().setOnboardingStep(Step::permissions);
  settle();
  ASSERT_EQ(settings().onboarding().onboardingControlMethod.get(),
            OnboardingControlMethod::unselected);
  ASSERT_NE(paneContent("remotePhoto"), nullptr);
  EXPECT_EQ(textsIn(statusPanel()).front(), text("onboarding.side.permissions"));
  EXPECT_EQ(
      checklist(),
      (std::vector<std::pair<std::string, bool>>{{text("permission.accessibility.title"), false}}));

  settings().onboarding().setOnboardingControlSource(Source::xiaomiRemote);
  grantEveryPermission();
  EXPECT_EQ(checklist(), (std::vector<std::pair<std::string, bool>>{
                             {text("permission.bluetooth.title"), true},
                             {text("permission.input_monitoring.title"), true},
                             {text("permission.accessibility.title"), true}}));
}

TEST_F(OnboardingRightPaneTest, theControlsChecklistTicksAtTheThirdTriedButton) {
  makeView();
  settings().onboarding().setOnboardingControlSource(Source::xiaomiRemote);
  settings().onboarding().setOnboardingStep(Step::controls);
  settle();
  const auto threeButtons = [&] { return checklist().front(); };
  EXPECT_EQ(threeButtons().first, text("onboarding.side.three_buttons"));
  const RemoteButton tried[] = {RemoteButton::up, RemoteButton::ok, RemoteButton::down};
  for (std::size_t count = 1; count <= 3; ++count) {
    SCOPED_TRACE(count);
    arrange([&](OnboardingControllerState& state) {
      state.testedControlButtons.insert(tried[count - 1]);
    });
    EXPECT_EQ(threeButtons().second, count == 3);
  }
  // The same button again counts once.
  arrange([](OnboardingControllerState& state) {
    state.testedControlButtons = {RemoteButton::up, RemoteButton::ok};
  });
  EXPECT_FALSE(threeButtons().second);
}

TEST_F(OnboardingRightPaneTest, theAudioChecklistNamesTheOutputByTheControl) {
  makeView();
  settings().onboarding().setOnboardingControlSource(Source::webRemote);
  window_.coordinator.devices = std::vector{kBlackHole};
  settings().voiceAudio().selectedAudioDeviceUID = kBlackHole.uid;
  settings().onboarding().setOnboardingStep(Step::audio);
  settle();
  EXPECT_EQ(checklist(), (std::vector<std::pair<std::string, bool>>{
                             {text("onboarding.side.device_found"), true},
                             {text("onboarding.side.device_selected"), true},
                             {text("onboarding.side.audio_on_demand"), true}}));
  settings().onboarding().setOnboardingControlSource(Source::xiaomiRemote);
  settle();
  EXPECT_EQ(checklist().back(), (std::pair{text("onboarding.side.audio_ready"), false}));
}

TEST_F(OnboardingRightPaneTest, theWebRemotesPictureFollowsItsSession) {
  using WebState = lumaro_mac_remote_core::WebRemoteSessionState;
  makeView();
  settings().onboarding().setOnboardingControlSource(Source::webRemote);
  settings().onboarding().setOnboardingStep(Step::remote);
  const auto show = [&](WebState state) {
    window_.coordinator.webState = std::move(state);
    settle();
    return paneContent("webRemoteIllustration");
  };

  QWidget* awaiting = show({WebState::AwaitingApproval{"https://join", "1234", "Pixel"}});
  ASSERT_NE(awaiting, nullptr);
  EXPECT_NE(firstOfType<lumaro_mac_remote_ui::WebRemoteMiniProgramCodeView>(awaiting), nullptr);
  EXPECT_EQ(find<QWidget>(awaiting, "onboarding.pane.deviceName"), nullptr);
  for (const std::string& shown : textsIn(awaiting)) {
    EXPECT_EQ(shown.find("Pixel"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("1234"), std::string::npos) << shown;
  }
  EXPECT_EQ(textsIn(awaiting).front(), text("connection.web.unavailable_help"));
  EXPECT_NE(statusPanel(), nullptr) << "the checklist follows";

  const Lines failed = textsIn(show({WebState::Failed{"relay refused"}}));
  EXPECT_EQ(failed.front(), text("onboarding.web_remote.unavailable"));
  EXPECT_EQ(failed, textsIn(show({WebState::Unavailable{}})));

  // A name from outside is shown as it is, as plain text.
  auto* name =
      findPart<Text>(show({WebState::Connected{"<b>Pixel</b>"}}), "onboarding.pane.deviceName");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text().toStdString(), "<b>Pixel</b>");
}

// ---- The guide screenshots ----

class OnboardingGuideScreenshotTest : public OnboardingViewTest {
 protected:
  OnboardingGuideScreenshotTest() {
    // The light and the dark picture differ in size, so that the one read can be told.
    bundle_.addGuidePicture("doubao-menu", "light", 600, 300);
    bundle_.addGuidePicture("doubao-menu", "dark", 640, 320, QColor(30, 40, 60));
    bundle_.addGuidePicture("weixin-input-menu", "light", 600, 300);
    bundle_.addGuidePicture("tall", "light", 800, 1200);
    bundle_.addGuidePicture("wide", "light", 1200, 800);
  }

  OnboardingPageBuilder builder() { return OnboardingPageBuilder(ports(), appearance_); }
  QWidget* thumbnail(const std::string& name) {
    auto* made = onboardingGuideScreenshot(builder(), name, &host_);
    made->resize(360, made->heightForWidth(360));
    return made;
  }
  // Zooms through the controller and returns the layer's content once built.
  QWidget* zoom(const std::string& name) {
    controller().setZoomedGuideImageResourceName(name);
    settle();
    return view_->findChild<OnboardingOverlayLayer*>("onboarding.overlay")->content();
  }

  FixtureBundle bundle_;
  QWidget host_;
};

TEST_F(OnboardingGuideScreenshotTest, thePictureFollowsTheAppearanceWithoutFallingBack) {
  useBundle(bundle_);
  appearance_ = Appearance::dark;
  makeView();
  EXPECT_EQ(onboardingGuideImage(builder(), "doubao-menu").size(), QSize(640, 320));
  // Only the light picture: in the dark there is none, the notice shows and nothing zooms.
  EXPECT_TRUE(onboardingGuideImage(builder(), "weixin-input-menu").isNull());
  QWidget* missing = thumbnail("weixin-input-menu");
  EXPECT_EQ(find<Button>(missing, "guide.screenshot.zoom"), nullptr);
  EXPECT_EQ(findPart<Text>(missing, "imageMissing")->text().toStdString(),
            text("onboarding.voice_tool.guide.image_missing"));

  appearance_ = Appearance::light;
  makeView();
  EXPECT_EQ(onboardingGuideImage(builder(), "doubao-menu").size(), QSize(600, 300));
  Button* zoomButton = findPart<Button>(thumbnail("weixin-input-menu"), "guide.screenshot.zoom");
  ASSERT_NE(zoomButton, nullptr);
  EXPECT_EQ(lumaro::viewkit::accessibilityLabel(zoomButton).toStdString(),
            text("onboarding.voice_tool.guide.zoom"));
  EXPECT_EQ(lumaro::viewkit::plainToolTip(zoomButton).toStdString(),
            text("onboarding.voice_tool.guide.zoom"));
  // At most 220 high, however wide.
  EXPECT_EQ(zoomButton->heightForWidth(360), 180);
  EXPECT_EQ(zoomButton->heightForWidth(600), 220);
}

TEST_F(OnboardingGuideScreenshotTest, thePictureIsReadAgainAtEveryBuild) {
  FixtureBundle bundle;
  bundle.addGuidePicture("system-fn", "light", 600, 300);
  useBundle(bundle);
  makeView();
  EXPECT_FALSE(onboardingGuideImage(builder(), "system-fn").isNull());
  bundle.addFile("Onboarding/system-fn-light.png", "gone");
  EXPECT_TRUE(onboardingGuideImage(builder(), "system-fn").isNull());
}

TEST_F(OnboardingGuideScreenshotTest, onlyEnglishShowsTheCaption) {
  struct Case {
    std::vector<std::string> preferred;
    bool caption;
  };
  const Case cases[] = {{{"en"}, true}, {{"en_GB"}, true}, {{"zh-Hans"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preferred.front());
    useBundle(bundle_, c.preferred);
    ASSERT_EQ(store().locale().identifier, c.preferred.front());
    makeView();
    auto* caption = findPart<Text>(thumbnail("weixin-input-menu"), "caption");
    EXPECT_EQ(caption != nullptr, c.caption);
    if (caption != nullptr) {
      EXPECT_EQ(caption->text().toStdString(),
                text("onboarding.voice_tool.guide.screenshot.weixin_input_menu"));
      EXPECT_NE(caption->text().toStdString(),
                "onboarding.voice_tool.guide.screenshot.weixin_input_menu");
    }
  }
}

TEST_F(OnboardingGuideScreenshotTest, aTallPictureScrollsInAColumnAndAWideOneIsFitted) {
  useBundle(bundle_);
  OnboardingView& view = makeView();
  view.resize(1200, OnboardingView::kMinimumHeight);
  view.show();

  QWidget* tall = zoom("tall");
  QApplication::processEvents();
  auto* scroll = findPart<lumaro::viewkit::ScrollView>(tall, "scroll");
  ASSERT_NE(scroll, nullptr);
  EXPECT_TRUE(scroll->showsIndicators());
  QWidget* picture = find<QWidget>(scroll, "picture");
  EXPECT_EQ(picture->width(), 480);
  EXPECT_EQ(picture->height(), 720);
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
  // The panel stands 36 inside the window's sides and 28 inside its top and bottom.
  QWidget* panel = find<QWidget>(tall, "guide.screenshot.panel");
  EXPECT_EQ(panel->geometry(), QRect(36, 28, 1200 - 72, OnboardingView::kMinimumHeight - 56));

  QWidget* wide = zoom("wide");
  QApplication::processEvents();
  EXPECT_EQ(findPart<lumaro::viewkit::ScrollView>(wide, "scroll"), nullptr);
  picture = find<QWidget>(wide, "picture");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->geometry(),
            QRect(14, 14, 1200 - 72 - 28, OnboardingView::kMinimumHeight - 56 - 28));

  // Without its picture the panel shows the notice.
  QWidget* missing = zoom("no-such-picture");
  EXPECT_EQ(find<QWidget>(missing, "picture"), nullptr);
  EXPECT_EQ(findPart<Text>(missing, "imageMissing")->text().toStdString(),
            text("onboarding.voice_tool.guide.image_missing"));
}

TEST_F(OnboardingGuideScreenshotTest, theZoomFollowsAChangeOfAppearanceWhileOpen) {
  bundle_.addGuidePicture("night", "dark", 1200, 800);
  useBundle(bundle_);
  OnboardingView& view = makeView();
  QWidget* light = zoom("night");
  EXPECT_EQ(find<QWidget>(light, "picture"), nullptr) << "no light picture";
  lumaro::viewkit::setEnvironment(&view, {Appearance::dark, K4T4TTheme::accent, true});
  settle();
  QWidget* dark = view.findChild<OnboardingOverlayLayer*>("onboarding.overlay")->content();
  EXPECT_NE(dark, light);
  EXPECT_NE(find<QWidget>(dark, "picture"), nullptr);
}

TEST_F(OnboardingGuideScreenshotTest, escapeAndTheDimmingCloseTheZoomAClickOnThePanelDoesNot) {
  useBundle(bundle_);
  OnboardingView& view = makeView();
  view.show();
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  const auto overlay = [&] {
    return view.findChild<OnboardingOverlayLayer*>("onboarding.overlay");
  };

  QWidget* shown = zoom("wide");
  QApplication::processEvents();
  QWidget* panel = find<QWidget>(shown, "guide.screenshot.panel");
  QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, QPoint(panel->width() / 2, 40));
  QTest::mouseClick(find<QWidget>(panel, "picture"), Qt::LeftButton);
  settle();
  EXPECT_EQ(controller().state().zoomedGuideImageResourceName, "wide");
  EXPECT_TRUE(overlay()->isPresented());

  QWidget* dimming = find<QWidget>(shown, "dimming");
  EXPECT_TRUE(lumaro::viewkit::isAccessibilityHidden(dimming));
  QTest::mouseClick(dimming, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(controller().state().zoomedGuideImageResourceName, std::nullopt);
  settle();
  EXPECT_FALSE(overlay()->isPresented());

  shown = zoom("wide");
  QApplication::processEvents();
  Button* close = findPart<Button>(shown, "guide.screenshot.zoom.close");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(lumaro::viewkit::accessibilityLabel(close).toStdString(), text("common.action.close"));
  QTest::keyClick(&view, Qt::Key_Escape);
  EXPECT_EQ(controller().state().zoomedGuideImageResourceName, std::nullopt);
}

TEST_F(OnboardingGuideScreenshotTest, theProbeZoomsTheLastBuiltThumbnailAndClosesIt) {
  useBundle(bundle_);
  makeViewWithProbe();
  thumbnail("weixin-input-menu");
  thumbnail("doubao-menu");
  probe_->actions.at("guide.screenshot.zoom")();
  settle();
  EXPECT_EQ(controller().state().zoomedGuideImageResourceName, "doubao-menu");
  ASSERT_NE(probe_->actions.count("guide.screenshot.zoom.close"), 0U);
  probe_->actions.at("guide.screenshot.zoom.close")();
  settle();
  EXPECT_EQ(probe_->stateEvents,
            (Lines{"guide.screenshot.zoom=doubao-menu", "guide.screenshot.zoom=-"}));
  // Zooming selects no guide step.
  EXPECT_EQ(controller().state().selectedInputMethodGuideStep, std::nullopt);
  EXPECT_TRUE(controller().state().completedInputMethodGuideSteps.empty());
}

// ---- Renders ----

// ---- The voice-tool page and the input-method guide ----

class OnboardingVoiceToolPageTest : public OnboardingViewTest {
 protected:
  using Availability = OnboardingVoiceToolAvailability;
  using Tool = OnboardingVoiceTool;
  using SwitchResult = OnboardingInputSourceSwitchResult;

  // The view on the voice-tool step with the installed tools fixed.
  OnboardingView& showVoiceToolStep(std::map<Tool, Availability> availability = {},
                                    OnboardingController::Options options = {}) {
    options.voiceToolAvailabilityOverride = std::move(availability);
    OnboardingView& view = makeView(std::move(options));
    settings().onboarding().setOnboardingStep(Step::voiceTool);
    settle();
    return view;
  }
  void arrange(const std::function<void(OnboardingControllerState&)>& change) {
    window_.arrange(change);
    settle();
  }
  QWidget* voiceToolPage() const { return page("voiceTool"); }
  // The cards' tools, in the grid's order.
  Lines cardOrder() const {
    Lines tools;
    const QWidget* grid = find<QWidget>(voiceToolPage(), "voice-tool.grid");
    for (const QWidget* card :
         grid->findChildren<QWidget*>(QRegularExpression("\\.card$"), Qt::FindDirectChildrenOnly)) {
      tools.push_back(card->objectName().section('.', 1, 1).toStdString());
    }
    return tools;
  }
  QWidget* guideCard() const { return find<QWidget>(view_.get(), "guide.card"); }
  // The badges' marks in tile order: "✓" for a check mark, else the number shown.
  Lines badges() const {
    Lines marks;
    for (int position = 0; position < 4; ++position) {
      auto* tile =
          findPart<Button>(guideCard(), ("input-guide." + std::to_string(position)).c_str());
      QWidget* mark = tile->findChild<QWidget*>("mark");
      if (auto* symbol = dynamic_cast<SymbolImage*>(mark)) {
        marks.push_back(symbol->name() == "checkmark" ? "✓" : symbol->name());
      } else {
        marks.push_back(dynamic_cast<Text*>(mark)->text().toStdString());
      }
    }
    return marks;
  }
  // The positions of the tiles drawn as selected.
  std::vector<int> highlightedTiles() const {
    std::vector<int> positions;
    for (int position = 0; position < 4; ++position) {
      auto* tile =
          findPart<Button>(guideCard(), ("input-guide." + std::to_string(position)).c_str());
      auto* face = dynamic_cast<lumaro::viewkit::Surface*>(tile->children().value(0));
      if (face != nullptr && face->surfaceStyle().border == guideTileLook(false, true).border) {
        positions.push_back(position);
      }
    }
    return positions;
  }
  // The buttons of the input-source row.
  std::vector<Button*> rowButtons() const {
    std::vector<Button*> buttons;
    for (Button* button :
         find<QWidget>(guideCard(), "guide.inputSource")->findChildren<Button*>()) {
      if (!button->isHidden()) {
        buttons.push_back(button);
      }
    }
    return buttons;
  }
};

TEST_F(OnboardingVoiceToolPageTest, theCardsNoticesAndInstallRowFollowWhatIsInstalled) {
  const auto none = Availability::notInstalled;
  struct PageCase {
    const char* name;
    std::map<Tool, Availability> availability;
    Lines cards;
    bool warning;
    Lines notInstalled;
  };
  const PageCase cases[] = {
      {"detection not run", {}, {"doubao", "melra", "other"}, false, {}},
      {"none of the four installed",
       {{Tool::doubao, none}, {Tool::weixin, none}, {Tool::typeless, none}, {Tool::melra, none}},
       {"doubao", "melra", "other"},
       true,
       {"doubao", "melra"}},
      {"WeChat and Typeless installed",
       {{Tool::weixin, Availability::available}, {Tool::typeless, Availability::available}},
       {"doubao", "weixin", "melra", "typeless", "other"},
       false,
       {}},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    showVoiceToolStep(c.availability);
    ASSERT_NE(voiceToolPage(), nullptr);
    EXPECT_EQ(cardOrder(), c.cards);
    Lines labelled;
    for (const std::string& tool : c.cards) {
      const QWidget* card =
          find<QWidget>(voiceToolPage(), ("voice-tool." + tool + ".card").c_str());
      if (const Text* label = find<Text>(card, "notInstalled")) {
        EXPECT_EQ(label->text().toStdString(), text(kVoiceToolNotInstalledKey));
        labelled.push_back(tool);
      }
    }
    EXPECT_EQ(labelled, c.notInstalled);
    const QWidget* warning = find<QWidget>(voiceToolPage(), "voice-tool.noneDetected");
    EXPECT_EQ(warning != nullptr, c.warning);
    if (warning != nullptr) {
      EXPECT_EQ(textsIn(warning), Lines{text("onboarding.voice_tool.none_detected")});
    }
    const QWidget* install = find<QWidget>(voiceToolPage(), "voice-tool.doubao.installRow");
    EXPECT_EQ(install != nullptr, !c.notInstalled.empty());
    if (install != nullptr) {
      EXPECT_EQ(textsIn(install), Lines{text(kDoubaoInstallDetailKey)});
      EXPECT_EQ(findPart<Button>(install, "voice-tool.doubao.install")->text().toStdString(),
                text(kDoubaoInstallKey));
    }
  }
}

TEST_F(OnboardingVoiceToolPageTest, aClickOnACardChoosesItsToolAndMarksIt) {
  showVoiceToolStep();
  const auto mark = [&](const char* tool) {
    const QWidget* card =
        find<QWidget>(voiceToolPage(), (std::string("voice-tool.") + tool + ".card").c_str());
    return find<SymbolImage>(card, "mark")->name();
  };
  EXPECT_EQ(mark("doubao"), "circle");
  lumaro::ScopedLogCapture log;
  QTest::mouseClick(findPart<Button>(voiceToolPage(), "voice-tool.doubao"), Qt::LeftButton);
  settle();
  EXPECT_EQ(settings().onboarding().onboardingVoiceTool.get(), Tool::doubao);
  EXPECT_EQ(log.linesStartingWith("ONBOARDING VOICE_TOOL"),
            Lines{"ONBOARDING VOICE_TOOL selected=doubao binding_policy=function_key"});
  EXPECT_EQ(mark("doubao"), "checkmark.circle.fill");
  EXPECT_EQ(mark("melra"), "circle");
  EXPECT_EQ(find<QWidget>(voiceToolPage(), "voice-tool.other.hint"), nullptr);

  QTest::mouseClick(findPart<Button>(voiceToolPage(), "voice-tool.other"), Qt::LeftButton);
  settle();
  const QWidget* hint = find<QWidget>(voiceToolPage(), "voice-tool.other.hint");
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(textsIn(hint), Lines{text("onboarding.voice_tool.other.setup_detail")});
}

TEST_F(OnboardingVoiceToolPageTest, theGestureChooserShowsOnlyForSourcesThatDriveBothGestures) {
  struct ChooserCase {
    Source source;
    bool chooser;
  };
  const ChooserCase cases[] = {
      {Source::xiaomiRemote, false},
      {Source::chromecastRemote, false},
      {Source::appleCompanion, true},
      {Source::webRemote, true},
  };
  for (const ChooserCase& c : cases) {
    SCOPED_TRACE(std::string(lumaro::toRaw(c.source)));
    settings().onboarding().setOnboardingControlSource(c.source);
    showVoiceToolStep();
    QWidget* chooser = find<QWidget>(voiceToolPage(), "gesture.chooser");
    ASSERT_EQ(chooser != nullptr, c.chooser);
    if (chooser == nullptr) {
      continue;
    }
    // No preference and no plan (no tool yet): hold is marked.
    ASSERT_FALSE(controller().proposedPairingPlan());
    EXPECT_EQ(find<SymbolImage>(findPart<Button>(chooser, "gesture.hold"), "mark")->name(),
              "checkmark.circle.fill");
    EXPECT_EQ(find<SymbolImage>(findPart<Button>(chooser, "gesture.toggle"), "mark")->name(),
              "circle");
    QTest::mouseClick(findPart<Button>(chooser, "gesture.toggle"), Qt::LeftButton);
    settle();
    EXPECT_EQ(settings().onboarding().onboardingPreferredGesture.get(), VoiceGestureMode::toggle);
    EXPECT_EQ(find<SymbolImage>(findPart<Button>(find<QWidget>(voiceToolPage(), "gesture.chooser"),
                                                 "gesture.toggle"),
                                "mark")
                  ->name(),
              "checkmark.circle.fill");
    settings().onboarding().setOnboardingPreferredGesture(std::nullopt);
  }
}

TEST_F(OnboardingVoiceToolPageTest, theLinksRecordTheirAddressesWithAProbeAndChooseNoTool) {
  OnboardingController::Options options;
  options.interactionProbe = probe_;
  showVoiceToolStep({{Tool::doubao, Availability::notInstalled}}, std::move(options));
  probe_->actions.at("voice-tool.melra.website")();
  probe_->actions.at("voice-tool.doubao.install")();
  EXPECT_EQ(probe_->openedURLs, (Lines{AppLinks::melraWebsite(), AppLinks::doubaoInputMethod()}));
  EXPECT_EQ(settings().onboarding().onboardingVoiceTool.get(), Tool::unselected);
  EXPECT_TRUE(window_.workspace.openedURLs().empty());
}

TEST_F(OnboardingVoiceToolPageTest, aFreshGuideAsksForAStepWithoutAHighlight) {
  for (const std::optional<int> stored :
       {std::optional<int>(), std::optional(7), std::optional(-1)}) {
    SCOPED_TRACE(stored ? std::to_string(*stored) : "none");
    OnboardingController::Options options;
    options.selectedInputMethodGuideStep = stored;
    settings().onboarding().setOnboardingVoiceTool(Tool::melra);
    showVoiceToolStep({}, std::move(options));
    ASSERT_NE(guideCard(), nullptr);
    const QWidget* placeholder = find<QWidget>(guideCard(), "guide.selectStep");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(textsIn(placeholder), Lines{text(kGuideSelectStepKey)});
    EXPECT_TRUE(highlightedTiles().empty());
    EXPECT_EQ(badges(), (Lines{"1", "2", "3", "4"}));
    EXPECT_EQ(find<QWidget>(guideCard(), "guide.inputSource"), nullptr) << "Melra has no row";
  }
}

TEST_F(OnboardingVoiceToolPageTest, aTileShowsItsStepAndTurnsItsBadgeIntoACheck) {
  settings().onboarding().setOnboardingVoiceTool(Tool::doubao);
  showVoiceToolStep();
  QTest::mouseClick(findPart<Button>(guideCard(), "input-guide.2"), Qt::LeftButton);
  settle();
  EXPECT_EQ(controller().state().selectedInputMethodGuideStep, 2);
  EXPECT_EQ(controller().state().completedInputMethodGuideSteps, std::set{3});
  EXPECT_EQ(highlightedTiles(), std::vector{2});
  EXPECT_EQ(badges(), (Lines{"1", "2", "✓", "4"}));
  const auto* badge =
      find<lumaro::viewkit::Surface>(findPart<Button>(guideCard(), "input-guide.2"), "badge");
  EXPECT_EQ(badge->surfaceStyle().fills, std::vector{ColorSpec::system(SystemColor::green)});
  EXPECT_NE(find<QWidget>(guideCard(), "guide.systemFunctionKey"), nullptr);

  // A screenshot step shows the guide's picture.
  QTest::mouseClick(findPart<Button>(guideCard(), "input-guide.0"), Qt::LeftButton);
  settle();
  EXPECT_NE(find<QWidget>(guideCard(), "guide.screenshot"), nullptr);
  EXPECT_EQ(badges(), (Lines{"✓", "2", "✓", "4"}));
}

TEST_F(OnboardingVoiceToolPageTest, anInstructionStepShowsItsSymbolAndText) {
  settings().onboarding().setOnboardingVoiceTool(Tool::typeless);
  OnboardingController::Options options;
  options.selectedInputMethodGuideStep = 1;
  showVoiceToolStep({}, std::move(options));
  const QWidget* instruction = find<QWidget>(guideCard(), "guide.instruction");
  ASSERT_NE(instruction, nullptr);
  EXPECT_EQ(find<SymbolImage>(instruction, "icon")->name(), "hand.tap.fill");
  EXPECT_EQ(textsIn(instruction),
            Lines{text("onboarding.voice_tool.guide.configure_typeless.detail")});
}

TEST_F(OnboardingVoiceToolPageTest, theFnPanelFollowsTheOverrideElseTheKeptUsage) {
  using Usage = OnboardingSystemFunctionKeyUsage;
  struct PanelCase {
    const char* name;
    std::optional<bool> override;
    Usage usage;
    bool conflict;
  };
  const PanelCase cases[] = {
      {"fixed not free, system free", false, Usage::available, true},
      {"fixed free, system unknown", true, Usage::unknown, false},
      {"unknown", std::nullopt, Usage::unknown, true},
      {"assigned", std::nullopt, Usage::assigned, true},
      {"free", std::nullopt, Usage::available, false},
  };
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(c.name);
    settings().onboarding().setOnboardingVoiceTool(Tool::other);
    OnboardingController::Options options;
    options.systemFunctionKeyAvailableOverride = c.override;
    options.selectedInputMethodGuideStep = 2;
    showVoiceToolStep({}, std::move(options));
    arrange([&](OnboardingControllerState& state) { state.systemFunctionKeyUsage = c.usage; });
    const QWidget* panel = find<QWidget>(guideCard(), "guide.systemFunctionKey");
    ASSERT_NE(panel, nullptr);
    const SymbolImage* state = find<SymbolImage>(panel, "state");
    EXPECT_EQ(state->name(),
              c.conflict ? "exclamationmark.triangle.fill" : "checkmark.circle.fill");
    EXPECT_EQ(state->color(),
              ColorSpec::system(c.conflict ? SystemColor::orange : SystemColor::green));
    EXPECT_EQ(find<Text>(panel, "title")->text().toStdString(),
              text(c.conflict ? "onboarding.voice_tool.system_fn.conflict"
                              : "onboarding.voice_tool.system_fn.ready"));
    Button* open = findPart<Button>(panel, "keyboard-settings.open");
    EXPECT_EQ(open != nullptr, c.conflict);
    if (open != nullptr) {
      EXPECT_EQ(open->buttonStyle(), lumaro::viewkit::ButtonStyle::borderedProminent);
      EXPECT_EQ(open->text().toStdString(), text(kSystemFunctionKeyOpenSettingsKey));
    }
    EXPECT_NE(find<QWidget>(panel, "guide.screenshot"), nullptr);
  }
}

TEST_F(OnboardingVoiceToolPageTest, theProbeOpensNoSettingsAndItsTileActionsMarkSteps) {
  settings().onboarding().setOnboardingVoiceTool(Tool::weixin);
  OnboardingController::Options options;
  options.interactionProbe = probe_;
  options.selectedInputMethodGuideStep = 2;
  options.systemFunctionKeyAvailableOverride = false;
  showVoiceToolStep({{Tool::weixin, Availability::available}}, std::move(options));
  probe_->actions.at("keyboard-settings.open")();
  EXPECT_EQ(probe_->openedURLs,
            Lines{"x-apple.systempreferences:com.apple.Keyboard-Settings.extension"});
  EXPECT_TRUE(window_.workspace.openedURLs().empty());
  probe_->actions.at("input-guide.1")();
  settle();
  EXPECT_EQ(controller().state().selectedInputMethodGuideStep, 1);
  EXPECT_EQ(controller().state().completedInputMethodGuideSteps, std::set{2});
}

TEST_F(OnboardingVoiceToolPageTest, theInputSourceRowShowsTheResultAndAtMostOneButton) {
  struct RowCase {
    SwitchResult result;
    const char* symbol;
    SystemColor color;
    std::optional<const char*> buttonKey;
  };
  const RowCase cases[] = {
      {SwitchResult::notApplicable, "keyboard.badge.ellipsis", SystemColor::accent, std::nullopt},
      {SwitchResult::selected, "checkmark.circle.fill", SystemColor::green, std::nullopt},
      {SwitchResult::notSelected, "keyboard.badge.ellipsis", SystemColor::accent,
       "onboarding.voice_tool.switch.select"},
      {SwitchResult::unavailable, "keyboard.badge.ellipsis", SystemColor::accent,
       "onboarding.voice_tool.switch.select"},
      {SwitchResult::failed, "keyboard.badge.ellipsis", SystemColor::accent,
       "onboarding.voice_tool.switch.retry"},
  };
  settings().onboarding().setOnboardingVoiceTool(Tool::doubao);
  showVoiceToolStep();
  for (const RowCase& c : cases) {
    SCOPED_TRACE(std::string(lumaro::toRaw(c.result)));
    arrange([&](OnboardingControllerState& state) { state.inputSourceSwitchResult = c.result; });
    const QWidget* row = find<QWidget>(guideCard(), "guide.inputSource");
    ASSERT_NE(row, nullptr);
    const SymbolImage* state = find<SymbolImage>(row, "state");
    EXPECT_EQ(state->name(), c.symbol);
    EXPECT_EQ(state->color(), ColorSpec::system(c.color));
    EXPECT_EQ(find<Text>(row, "text")->text().toStdString(),
              inputSourceSwitchStatusText(store(), Tool::doubao, c.result));
    const std::vector<Button*> buttons = rowButtons();
    ASSERT_EQ(buttons.size(), c.buttonKey ? 1u : 0u);
    if (c.buttonKey) {
      EXPECT_EQ(buttons[0]->objectName(), "input-source.activate");
      EXPECT_EQ(buttons[0]->buttonStyle(), lumaro::viewkit::ButtonStyle::bordered);
      EXPECT_EQ(buttons[0]->text().toStdString(), text(*c.buttonKey));
    }
  }
  // The waiting sentence names the tool.
  EXPECT_EQ(inputSourceSwitchStatusText(store(), Tool::doubao, SwitchResult::notApplicable),
            "Checking whether " + text("onboarding.voice_tool.doubao.title") +
                " is the current input source…");
}

TEST_F(OnboardingVoiceToolPageTest, withoutSwitchingTheRowsButtonOnlyShowsTheMethodSelected) {
  settings().onboarding().setOnboardingVoiceTool(Tool::weixin);
  OnboardingController::Options options;
  options.interactionProbe = probe_;
  options.allowsInputSourceSwitching = false;
  showVoiceToolStep({{Tool::weixin, Availability::available}}, std::move(options));
  controller().selectVoiceTool(Tool::weixin);
  settle();
  // With a probe and no switching the refresh says not selected without looking.
  ASSERT_EQ(controller().state().inputSourceSwitchResult, SwitchResult::notSelected);
  ASSERT_EQ(rowButtons().size(), 1u);
  lumaro::ScopedLogCapture log;
  probe_->actions.at("input-source.activate")();
  settle();
  EXPECT_EQ(controller().state().inputSourceSwitchResult, SwitchResult::selected);
  EXPECT_TRUE(window_.inputSources.requests().empty());
  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(rowButtons().empty());
}

TEST_F(OnboardingVoiceToolPageTest, theSentenceTakesTheTitleInTheStoresLanguage) {
  LocalizationStore chinese(*window_.settings, applicationResources(),
                            [] { return std::vector<std::string>{"zh-Hans"}; });
  const std::string sentence =
      inputSourceSwitchStatusText(chinese, Tool::doubao, SwitchResult::selected);
  EXPECT_EQ(sentence, "豆包输入法已是当前输入法。");
  EXPECT_EQ(inputSourceSwitchStatusText(chinese, Tool::weixin, SwitchResult::failed),
            "无法切换到微信输入法。");
}

TEST_F(OnboardingVoiceToolPageTest, everySymbolAndKeyOfTheTablesResolves) {
  std::vector<std::string> symbols;
  test::RecordingTextLookup texts;
  for (const Tool tool : lumaro::allCases<Tool>()) {
    symbols.emplace_back(voiceToolSymbol(tool));
    texts.text(titleKey(tool));
    texts.text(detailKey(tool));
    for (const OnboardingInputMethodGuideStep& step : inputMethodGuideSteps(tool)) {
      texts.text(step.titleKey);
      if (const auto* instruction =
              std::get_if<OnboardingInputMethodGuideStep::Instruction>(&step.content)) {
        symbols.push_back(instruction->systemImage);
        texts.text(instruction->detailKey);
      }
    }
  }
  const std::map<Tool, Availability> none{{Tool::doubao, Availability::notInstalled}};
  const auto layout = voiceToolPageLayout(none, true, Tool::other, Source::webRemote);
  for (const auto& notice : {*layout.noneDetectedWarning, *layout.otherSetupHint}) {
    symbols.emplace_back(notice.symbol);
    texts.text(notice.textKey);
  }
  for (const OnboardingGestureButton& button : gestureButtons(VoiceGestureMode::toggle)) {
    symbols.emplace_back(button.symbol);
    texts.text(button.titleKey);
  }
  for (const bool free : {false, true}) {
    const auto panel = systemFunctionKeyPanel(free, OnboardingSystemFunctionKeyUsage::unknown);
    symbols.emplace_back(panel.symbol);
    texts.text(panel.titleKey);
  }
  for (const SwitchResult result : lumaro::allCases<SwitchResult>()) {
    const OnboardingInputSourceStatusRow row = inputSourceStatusRow(result);
    symbols.emplace_back(row.symbol);
    texts.text(row.statusKey);
    if (row.buttonKey) {
      texts.text(*row.buttonKey);
    }
  }
  symbols.push_back("checkmark");
  for (std::string_view key :
       {kVoiceToolTitleKey, kVoiceToolDetailKey, kVoiceToolNotInstalledKey, kDoubaoInstallDetailKey,
        kDoubaoInstallKey, kMelraWebsiteKey, kGestureTitleKey, kGuideTitleKey, kGuideDetailKey,
        kGuideSelectStepKey, kSystemFunctionKeyDetailKey, kSystemFunctionKeyOpenSettingsKey}) {
    texts.text(key);
  }
  for (const std::string& name : symbols) {
    EXPECT_TRUE(lumaro::viewkit::hasSymbol(name)) << name;
  }
  const test::StringTable english = test::englishStringTable();
  const test::StringTable chinese = test::chineseStringTable();
  for (const std::string& key : texts.keys) {
    EXPECT_TRUE(english.contains(key)) << "missing from en: " << key;
    EXPECT_TRUE(chinese.contains(key)) << "missing from zh-Hans: " << key;
  }
}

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
  // A sheet of parts drawn in the render's appearance on a window's grey.
  void paintAsWindow(QWidget& sheet) const {
    lumaro::viewkit::setEnvironment(&sheet, {appearance_, K4T4TTheme::accent, true});
    sheet.setAutoFillBackground(true);
    QPalette palette = sheet.palette();
    palette.setColor(QPalette::Window,
                     appearance_ == Appearance::dark ? QColor(50, 50, 50) : QColor(236, 236, 236));
    sheet.setPalette(palette);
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
  settings().onboarding().setOnboardingControlSource(Source::xiaomiRemote);
  settings().onboarding().setOnboardingStep(Step::complete);
  settle();
  expectMatchesReference(&view, "complete");
}

TEST_P(OnboardingRenderTest, remoteWindowWithThePhotoAndTheChecklist) {
  OnboardingView& view = makeView();
  settings().onboarding().setOnboardingControlSource(Source::xiaomiRemote);
  window_.coordinator.connectedSources = {Source::xiaomiRemote};
  settings().onboarding().setOnboardingStep(Step::remote);
  settle();
  expectMatchesReference(&view, "remote");
}

TEST_P(OnboardingRenderTest, availabilityWindowWithTheXiaomiCardChosen) {
  OnboardingView& view = makeView();
  settings().onboarding().setOnboardingControlSource(Source::xiaomiRemote);
  settings().onboarding().setOnboardingStep(Step::remoteAvailability);
  settle();
  expectMatchesReference(&view, "availability");
}

TEST_P(OnboardingRenderTest, controlMethodPage) {
  // The store never holds the step: the page is drawn alone, on the window's background, as wide
  // as the left pane's column at the smallest size.
  makeView();
  settings().onboarding().setOnboardingControlMethod(OnboardingControlMethod::iPhoneApp);
  QWidget sheet;
  lumaro::viewkit::setEnvironment(&sheet, {appearance_, K4T4TTheme::accent, true});
  sheet.setAutoFillBackground(true);
  QPalette palette = sheet.palette();
  palette.setColor(QPalette::Window, lumaro::viewkit::resolveColor(
                                         &sheet, ColorSpec::system(SystemColor::windowBackground)));
  sheet.setPalette(palette);
  const OnboardingPageBuilder build(ports(), appearance_);
  Stack::vertical(&sheet, 0, Qt::Alignment(), lumaro::viewkit::Insets::all(24))
      .add(stepContent(pageRoute(Step::controlMethod, OnboardingControlMethod::iPhoneApp, 2), build,
                       &sheet));
  sheet.resize(472, sheet.heightForWidth(472));
  expectMatchesReference(&sheet, "control-method");
}

TEST_P(OnboardingRenderTest, permissionsWindowWithOneRowGranted) {
  OnboardingView& view = makeView();
  settings().onboarding().setOnboardingControlSource(Source::appleCompanion);
  settings().onboarding().setOnboardingStep(Step::permissions);
  window_.permissions = {BluetoothAuthorization::notDetermined, true, false};
  window_.roles().permissions.refreshPermissionStates();
  settle();
  expectMatchesReference(&view, "permissions");
}

// A tall picture of a settings screen, in the colours of the variant.
void writePortraitPicture(const std::filesystem::path& file, bool dark) {
  QImage image(800, 1200, QImage::Format_RGB32);
  image.fill(dark ? QColor(28, 28, 30) : QColor(242, 242, 247));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(dark ? QColor(58, 58, 60) : QColor(200, 200, 206));
  painter.drawRoundedRect(QRectF(60, 90, 380, 56), 14, 14);
  for (int row = 0; row < 9; ++row) {
    painter.setBrush(dark ? QColor(44, 44, 46) : QColor(255, 255, 255));
    painter.drawRoundedRect(QRectF(60, 220 + row * 104, 680, 84), 18, 18);
    painter.setBrush(row == 4 ? QColor(255, 122, 69)
                              : (dark ? QColor(99, 99, 102) : QColor(209, 209, 214)));
    painter.drawEllipse(QPointF(112, 262 + row * 104), 22, 22);
  }
  painter.end();
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
}

TEST_P(OnboardingRenderTest, zoomedTallScreenshot) {
  FixtureBundle bundle;
  for (const bool dark : {false, true}) {
    lumaro::test::TemporaryFolder scratch;
    writePortraitPicture(scratch / "picture.png", dark);
    std::ifstream picture(scratch / "picture.png", std::ios::binary);
    bundle.addFile(std::string("Onboarding/portrait-") + (dark ? "dark" : "light") + ".png",
                   std::string(std::istreambuf_iterator<char>(picture), {}));
  }
  useBundle(bundle);
  OnboardingController::Options options;
  options.zoomedGuideImageResourceName = "portrait";
  OnboardingView& view = makeView(std::move(options));
  expectMatchesReference(&view, "zoom-tall");
}

TEST_P(OnboardingRenderTest, sheetOfTheBuildingBlocks) {
  makeView();
  const OnboardingPageBuilder build = builder();
  QWidget sheet;
  paintAsWindow(sheet);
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

// The voice-tool window with five cards and the chooser, and its guide fresh, on a screenshot
// and on the Fn panel in conflict.
class OnboardingVoiceToolRenderTest : public OnboardingRenderTest {
 protected:
  OnboardingView& voiceToolWindow(std::optional<int> guideStep) {
    OnboardingController::Options options;
    options.voiceToolAvailabilityOverride = {
        {OnboardingVoiceTool::doubao, OnboardingVoiceToolAvailability::available},
        {OnboardingVoiceTool::weixin, OnboardingVoiceToolAvailability::available},
        {OnboardingVoiceTool::typeless, OnboardingVoiceToolAvailability::available}};
    options.systemFunctionKeyAvailableOverride = false;
    options.allowsInputSourceSwitching = false;
    options.selectedInputMethodGuideStep = guideStep;
    settings().onboarding().setOnboardingControlSource(Source::webRemote);
    settings().onboarding().setOnboardingVoiceTool(OnboardingVoiceTool::doubao);
    OnboardingView& view = makeView(std::move(options));
    settings().onboarding().setOnboardingStep(Step::voiceTool);
    settle();
    return view;
  }
  // The guide card alone, at the pane's widest column, on the window's background.
  void expectGuideMatchesReference(const std::string& name) {
    QWidget sheet;
    paintAsWindow(sheet);
    Stack::vertical(&sheet, 0, Qt::Alignment(), lumaro::viewkit::Insets::all(20))
        .add(inputMethodGuide(builder(), OnboardingVoiceTool::doubao, ports().voice.guideProgress(),
                              &sheet));
    sheet.resize(480, sheet.heightForWidth(480));
    expectMatchesReference(&sheet, name);
  }
};

TEST_P(OnboardingVoiceToolRenderTest, pageWithFiveCardsAndTheFreshGuide) {
  expectMatchesReference(&voiceToolWindow(std::nullopt), "voice-tool");
}

TEST_P(OnboardingVoiceToolRenderTest, guideOnAScreenshot) {
  voiceToolWindow(0);
  expectGuideMatchesReference("guide-screenshot");
}

TEST_P(OnboardingVoiceToolRenderTest, guideOnTheFnPanelInConflict) {
  voiceToolWindow(2);
  expectGuideMatchesReference("guide-fn-conflict");
}

INSTANTIATE_TEST_SUITE_P(Appearances, OnboardingVoiceToolRenderTest,
                         ::testing::Values(Appearance::light, Appearance::dark),
                         [](const auto& info) {
                           return info.param == Appearance::dark ? "dark" : "light";
                         });

}  // namespace
}  // namespace kestrune
