// The recovery card on Qt's offscreen platform, over a controller on a simulated Mac (a settings
// store in memory, a recording coordinator, a simulated pasteboard, a virtual main queue) and the
// application's own string tables: where the window shows it, its texts, its two buttons with and
// without the probe, and renders of the card for a voice test that brought no sound, light and
// dark, compared with their reviewed references (references/, refreshed by
// scripts/refresh-render-references.sh) and kept under the build folder (renders/onboarding/).

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageBuilder.h"
#include "Kestrune/onboarding_controller/views/OnboardingRecoveryCard.h"
#include "Kestrune/onboarding_controller/views/OnboardingRecoveryPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingView.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "Platform/bundle/ResourceBundle.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Render.h"
#include "ViewKit/Symbols.h"
#include "ViewKit/Text.h"
#include "tests/Kestrune/onboarding_controller/views/OnboardingWindowTest.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestTextTable.h"
#include "tests/support/onboarding_controller/OnboardingControllerFixture.h"

// Named apart from the other view tests it is compiled with.
namespace kestrune::recovery_card_tests {
namespace {

using lumaro::viewkit::Appearance;
using lumaro::viewkit::Button;
using lumaro::viewkit::Text;
using Reason = FirstUseFailureReason;
using Lines = std::vector<std::string>;

const AudioDeviceInfo kBlackHole{7, "BlackHole2ch_UID", "BlackHole 2ch"};

using test::find;

class OnboardingRecoveryCardTest : public test::OnboardingWindowTest {
 protected:
  OnboardingView& makeView(bool withProbe = false) {
    makeWindow({}, withProbe);
    settle();
    return *view_;
  }
  // The card of `reason` alone, on the window's background, 520 wide.
  QWidget* makeCard(Reason reason) {
    makeView();
    card_ = std::make_unique<QWidget>();
    lumaro::viewkit::setEnvironment(card_.get(), {appearance_, K4T4TTheme::accent, true});
    QWidget* card = recoveryCard(builder(), reason, card_.get());
    lumaro::viewkit::Stack::vertical(card_.get(), 0, Qt::Alignment(),
                                     lumaro::viewkit::Insets::all(16))
        .add(card);
    card_->resize(520, card_->heightForWidth(520));
    return card;
  }

  OnboardingController& controller() { return view_->adapter()->controller(); }
  AppSettings& settings() { return *window_.settings; }
  test::RecordingOnboardingCoordinator& coordinator() { return window_.coordinator; }
  std::string text(std::string_view key) { return localization_.text(key); }
  QWidget* standaloneCard() const { return find<QWidget>(view_.get(), "onboarding.recoveryCard"); }
  OnboardingPageBuilder builder() { return OnboardingPageBuilder(ports(), appearance_); }
  Lines retries() const {
    Lines events;
    for (const FirstUseEvent& event : window_.settings->onboarding().firstUseEvents()) {
      if (event.kind == FirstUseEventKind::retry) {
        events.push_back(std::string(lumaro::toRaw(*event.failureReason)));
      }
    }
    return events;
  }

  // The audio step of the Xiaomi remote with a listed device chosen and the output not playing.
  void outputNotReadyOnTheAudioStep() {
    settings().onboarding().setOnboardingControlSource(OnboardingControlSource::xiaomiRemote);
    settings().onboarding().setOnboardingStep(OnboardingStep::audio);
    coordinator().devices = std::vector{kBlackHole};
    settings().voiceAudio().selectedAudioDeviceUID = kBlackHole.uid;
  }

  std::unique_ptr<QWidget> card_;
};

TEST(OnboardingRecoverySymbols, theCardsWrenchHasADrawing) {
  EXPECT_TRUE(lumaro::viewkit::hasSymbol(OnboardingRecoveryCard::icon));
}

TEST_F(OnboardingRecoveryCardTest, theAudioStepShowsTheCardOfAnOutputThatIsNotReady) {
  outputNotReadyOnTheAudioStep();
  makeView();
  ASSERT_EQ(controller().failureReason(), Reason::audioOutputNotReady);
  QWidget* card = standaloneCard();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(find<Text>(card, "title")->text().toStdString(),
            text("onboarding.recovery.audio.output_not_ready.title"));
  EXPECT_EQ(find<Text>(card, "detail")->text().toStdString(),
            text("onboarding.recovery.audio.output_not_ready.detail"));
  Button* recover = find<Button>(card, "recovery.audio.output_not_ready");
  ASSERT_NE(recover, nullptr);
  EXPECT_EQ(recover->text().toStdString(),
            text("onboarding.recovery.audio.output_not_ready.action"));
  ASSERT_NE(find<Button>(card, "diagnostics.copy"), nullptr);

  coordinator().calls.clear();
  recover->click();
  EXPECT_EQ(coordinator().calls, Lines{"applyAudioSettings(onboarding_recovery)"});
  EXPECT_EQ(retries(), Lines{"audio.output_not_ready"});

  // Copying puts the report on the pasteboard in the window's language.
  find<Button>(card, "diagnostics.copy")->click();
  const std::optional<std::string> copied = window_.pasteboard.plainText();
  ASSERT_TRUE(copied.has_value());
  EXPECT_NE(copied->find("\napp_language=en\n"), std::string::npos);
  EXPECT_NE(copied->find("\nfailure=audio.output_not_ready\n"), std::string::npos);

  // The output plays: the card goes.
  coordinator().audioReady = true;
  settle();
  EXPECT_EQ(standaloneCard(), nullptr);
}

// No device chosen: with devices listed the card asks for a choice among them; the advice to
// install the driver is for an empty list. The card follows the list as it changes.
TEST_F(OnboardingRecoveryCardTest, noDeviceChosenAsksForAChoiceWhileDevicesAreListed) {
  settings().onboarding().setOnboardingControlSource(OnboardingControlSource::xiaomiRemote);
  settings().onboarding().setOnboardingStep(OnboardingStep::audio);
  coordinator().devices = std::vector{kBlackHole};
  makeView();
  ASSERT_EQ(controller().failureReason(), Reason::audioNoOutputDevice);
  auto shown = [this] {
    QWidget* card = standaloneCard();
    EXPECT_NE(card, nullptr);
    return card == nullptr
               ? Lines{}
               : Lines{find<Text>(card, "title")->text().toStdString(),
                       find<Text>(card, "detail")->text().toStdString(),
                       find<Button>(card, "recovery.audio.no_output_device")->text().toStdString()};
  };
  const std::string lookAgain = text("onboarding.recovery.audio.no_output_device.action");
  EXPECT_EQ(shown(),
            (Lines{text("onboarding.recovery.audio.no_output_device.choose_title"),
                   text("onboarding.recovery.audio.no_output_device.choose_detail"), lookAgain}));

  coordinator().devices = std::vector<AudioDeviceInfo>{};
  settle();
  ASSERT_EQ(controller().failureReason(), Reason::audioNoOutputDevice);
  EXPECT_EQ(shown(), (Lines{text("onboarding.recovery.audio.no_output_device.title"),
                            text("onboarding.recovery.audio.no_output_device.detail"), lookAgain}));
}

TEST_F(OnboardingRecoveryCardTest, theVoiceTestShowsNoStandaloneCardForAVoiceWithoutSamples) {
  settings().onboarding().setOnboardingControlSource(OnboardingControlSource::xiaomiRemote);
  settings().onboarding().setOnboardingStep(OnboardingStep::voiceTest);
  makeView();
  window_.arrange([](OnboardingControllerState& state) {
    state.voiceAttempt.attemptID = 1;
    state.voiceAttempt.phase = FirstUseVoiceAttemptPhase::failed;
    state.voiceAttempt.result = FirstUseVoiceAttemptResult::noSamples;
  });
  settle();
  ASSERT_EQ(controller().failureReason(), Reason::voiceNoSamples);
  EXPECT_EQ(standaloneCard(), nullptr);
}

TEST_F(OnboardingRecoveryCardTest, withAProbeEachPressRecordsARetryAndNothingReachesTheSystem) {
  settings().onboarding().setOnboardingControlSource(OnboardingControlSource::xiaomiRemote);
  settings().onboarding().setOnboardingStep(OnboardingStep::permissions);
  makeView(/*withProbe=*/true);
  window_.arrange([](OnboardingControllerState& state) {
    state.bluetoothAuthorization = lumaro::platform::BluetoothAuthorization::allowedAlways;
  });
  settle();
  ASSERT_EQ(controller().failureReason(), Reason::inputMonitoringPermissionDenied);
  ASSERT_EQ(probe_->actions.count("recovery.permission.input_monitoring_denied"), 1U);
  ASSERT_EQ(probe_->actions.count("diagnostics.copy"), 1U);

  coordinator().calls.clear();
  lumaro::ScopedLogCapture log;
  probe_->actions.at("recovery.permission.input_monitoring_denied")();
  probe_->actions.at("recovery.permission.input_monitoring_denied")();
  probe_->actions.at("diagnostics.copy")();
  EXPECT_EQ(retries(),
            (Lines{"permission.input_monitoring_denied", "permission.input_monitoring_denied"}));
  EXPECT_TRUE(coordinator().calls.empty());
  EXPECT_EQ(window_.pasteboard.changeCount(), 0);
  EXPECT_TRUE(log.linesStartingWith("ONBOARDING DIAGNOSTICS").empty());
}

TEST_F(OnboardingRecoveryCardTest, aVoiceDetailNamesTheGestureInEffect) {
  settings().onboarding().setOnboardingControlSource(OnboardingControlSource::xiaomiRemote);
  settings().onboarding().setOnboardingPreferredGesture(VoiceGestureMode::toggle);
  QWidget* card = makeCard(Reason::voiceSessionNotEnded);
  EXPECT_EQ(find<Text>(card, "detail")->text().toStdString(),
            localization_.formatted("onboarding.recovery.voice.session_not_ended.detail",
                                    {text("onboarding.recovery.voice.finish.toggle")}));

  // A missing remote's detail follows the source.
  settings().onboarding().setOnboardingControlSource(OnboardingControlSource::chromecastRemote);
  card = makeCard(Reason::remoteNotFound);
  EXPECT_EQ(find<Text>(card, "detail")->text().toStdString(),
            text("onboarding.recovery.remote.not_found.physical_detail"));
}

// ---- Renders ----

class OnboardingRecoveryRenderTest : public OnboardingRecoveryCardTest,
                                     public ::testing::WithParamInterface<Appearance> {
 protected:
  OnboardingRecoveryRenderTest() { appearance_ = GetParam(); }
};

TEST_P(OnboardingRecoveryRenderTest, cardOfAVoiceWithoutSamples) {
  settings().onboarding().setOnboardingControlSource(OnboardingControlSource::xiaomiRemote);
  makeCard(Reason::voiceNoSamples);
  card_->setAutoFillBackground(true);
  QPalette palette = card_->palette();
  palette.setColor(QPalette::Window,
                   appearance_ == Appearance::dark ? QColor(50, 50, 50) : QColor(236, 236, 236));
  card_->setPalette(palette);
  expectMatchesReference(card_.get(), "recovery-no-samples");
}

INSTANTIATE_TEST_SUITE_P(Appearances, OnboardingRecoveryRenderTest,
                         ::testing::Values(Appearance::light, Appearance::dark),
                         [](const auto& info) {
                           return info.param == Appearance::dark ? "dark" : "light";
                         });

}  // namespace
}  // namespace kestrune::recovery_card_tests
