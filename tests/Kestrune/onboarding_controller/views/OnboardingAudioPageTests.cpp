// The audio page and the voice test's gain card on Qt's offscreen platform, over a controller on
// a simulated Mac (a settings store in memory, a recording coordinator, a virtual main queue) and
// the application's own string tables: which devices are listed and marked, the selected-device
// card's texts and state, a click on a row, the installation guide's button with and without the
// probe, the gain card's drags, probe action and value (its log lines checked against the
// onboarding's log grammar), and renders of the page with two devices and with none and of the
// gain card, light and dark, compared with their reviewed references (references/, refreshed by
// scripts/refresh-render-references.sh) and kept under the build folder (renders/onboarding/).

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPalette>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"
#include "Kestrune/onboarding_controller/views/OnboardingAudioPage.h"
#include "Kestrune/onboarding_controller/views/OnboardingAudioPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageBuilder.h"
#include "Kestrune/onboarding_controller/views/OnboardingView.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/settings_window/views/OutputVolumeSlider.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "Platform/bundle/ResourceBundle.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Render.h"
#include "ViewKit/Slider.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Symbols.h"
#include "ViewKit/Text.h"
#include "tests/Kestrune/onboarding_controller/views/OnboardingWindowTest.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestTextTable.h"
#include "tests/support/onboarding_controller/OnboardingControllerFixture.h"
#include "tests/support/onboarding_controller/OnboardingLogGrammar.h"

// Named apart from the other view tests it is compiled with.
namespace kestrune::audio_page_tests {
namespace {

using lumaro::viewkit::Appearance;
using lumaro::viewkit::Button;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::SymbolImage;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;
using Lines = std::vector<std::string>;

const AudioDeviceInfo kBlackHole{7, "BlackHole2ch_UID", "BlackHole 2ch"};
const AudioDeviceInfo kDunsalo{9, "Dunsalo2ch_UID", "Dunsalo 2ch"};
const std::string kApplied = "applyAudioSettings(onboarding_audio_device_selected)";

using test::find;

// The names of the visible device rows, in their order.
Lines rowNames(const QWidget* root) {
  Lines names;
  for (const QWidget* child : root->findChildren<QWidget*>()) {
    if (child->objectName().startsWith("audio.device.") && !child->isHidden()) {
      names.push_back(child->objectName().toStdString());
    }
  }
  return names;
}

class OnboardingAudioPageTest : public test::OnboardingWindowTest {
 protected:
  OnboardingAudioPageTest() {
    window_.settings->onboarding().setOnboardingControlSource(
        OnboardingControlSource::xiaomiRemote);
    window_.settings->onboarding().setOnboardingStep(OnboardingStep::audio);
  }

  OnboardingView& makeView(bool withProbe = false) {
    makeWindow({}, withProbe);
    settle();
    return *view_;
  }

  OnboardingController& controller() { return view_->adapter()->controller(); }
  AppSettings& settings() { return *window_.settings; }
  test::RecordingOnboardingCoordinator& coordinator() { return window_.coordinator; }
  std::string text(std::string_view key) { return localization_.text(key); }
  QWidget* page() const { return find<QWidget>(view_.get(), "onboarding.page.audio"); }
  QWidget* selectedCard() const { return find<QWidget>(page(), "onboarding.audio.selected"); }
  Lines selectedCardTexts() const {
    QWidget* card = selectedCard();
    return {find<Text>(card, "title")->text().toStdString(),
            find<Text>(card, "detail")->text().toStdString()};
  }
  std::string selectedCardIcon() const { return find<SymbolImage>(selectedCard(), "icon")->name(); }
  OnboardingPageBuilder builder() { return OnboardingPageBuilder(ports(), appearance_); }
};

// ---- The page ----

TEST(OnboardingAudioSymbols, everySymbolThePageAndTheCardShowHasADrawing) {
  std::vector<std::string_view> names = {OnboardingNoAudioDeviceCard{}.icon,
                                         OnboardingGainCard::icon};
  for (const auto& row : audioDeviceRows({kBlackHole, kDunsalo}, kDunsalo.uid)) {
    names.push_back(row.symbol);
  }
  for (const bool ready : {false, true}) {
    OnboardingAudioFacts facts;
    facts.audioReady = ready;
    names.push_back(selectedAudioDeviceCard(facts).icon);
  }
  for (std::string_view name : names) {
    EXPECT_TRUE(lumaro::viewkit::hasSymbol(name)) << name;
  }
}

TEST_F(OnboardingAudioPageTest, onlyTheTwoDevicesThatCarryTheVoiceAreListedInTheCoordinatorsOrder) {
  coordinator().devices = std::vector<AudioDeviceInfo>{
      {3, "BuiltInSpeakerDevice", "MacBook Speakers"},
      {4, "Dunsalo_Renamed_UID", "Dunsalo 2ch"},
      {5, "BlackHole16ch_UID", "BlackHole 16ch"},
      {7, "BlackHole2ch_UID", "Studio Loopback"},
  };
  makeView();
  EXPECT_EQ(rowNames(page()),
            (Lines{"audio.device.Dunsalo_Renamed_UID", "audio.device.BlackHole2ch_UID"}));
  const auto* second = find<Button>(page(), "audio.device.BlackHole2ch_UID");
  EXPECT_EQ(find<Text>(second, "name")->text(), "Studio Loopback");
  EXPECT_EQ(find<QWidget>(page(), "statusCard"), nullptr) << "no no-device card";
}

TEST_F(OnboardingAudioPageTest, withoutADeviceTheCardSaysSoAndAsksForOne) {
  coordinator().devices = std::vector<AudioDeviceInfo>{{3, "BuiltInSpeakerDevice", "Speakers"}};
  makeView();
  EXPECT_TRUE(rowNames(page()).empty());
  const auto* noDevice = find<QWidget>(page(), "statusCard");
  ASSERT_NE(noDevice, nullptr);
  EXPECT_EQ(find<SymbolImage>(noDevice, "icon")->name(), "waveform.badge.magnifyingglass");
  EXPECT_EQ(find<Text>(noDevice, "title")->text().toStdString(),
            text("onboarding.audio.no_devices"));
  EXPECT_EQ(selectedCardTexts(), (Lines{text("onboarding.audio.select_required"),
                                        text("onboarding.audio.select_detail")}));
  EXPECT_EQ(selectedCardIcon(), "speaker.wave.2");
  EXPECT_FALSE(controller().onboardingAudioReady());
}

TEST_F(OnboardingAudioPageTest, theSelectedCardFollowsTheControlAndTheOutput) {
  coordinator().devices = std::vector{kBlackHole, kDunsalo};
  coordinator().status =
      LocalizedMessage{"audio.output.current_format", {std::string(kBlackHole.name)}};
  settings().voiceAudio().selectedAudioDeviceUID = kBlackHole.uid;
  makeView();
  const std::string title =
      localization_.formatted("onboarding.audio.selected", {std::string("BlackHole 2ch")});
  const std::string status =
      localization_.formatted("audio.output.current_format", {std::string("BlackHole 2ch")});
  ASSERT_NE(status, text("audio.output.current_format")) << "the argument is filled in";

  // A physical remote while the output is not ready: pending in the accent, with the status.
  EXPECT_EQ(selectedCardTexts(), (Lines{title, status}));
  EXPECT_EQ(selectedCardIcon(), "speaker.wave.2");
  EXPECT_EQ(find<SymbolImage>(selectedCard(), "icon")->color(),
            ColorSpec::system(SystemColor::accent));
  EXPECT_EQ(find<SymbolImage>(page(), "state")->name(), "checkmark.circle.fill");

  // The phone app: complete while the output waits for a voice session, then the status.
  settings().onboarding().setOnboardingControlSource(OnboardingControlSource::appleCompanion);
  settle();
  ASSERT_EQ(settings().onboarding().onboardingControlMethod.get(),
            OnboardingControlMethod::iPhoneApp);
  EXPECT_EQ(selectedCardTexts(), (Lines{title, text("onboarding.audio.on_demand_detail")}));
  EXPECT_EQ(selectedCardIcon(), "checkmark.circle.fill");
  EXPECT_EQ(find<SymbolImage>(selectedCard(), "icon")->color(),
            ColorSpec::system(SystemColor::green));
  coordinator().audioReady = true;
  settle();
  EXPECT_EQ(selectedCardTexts(), (Lines{title, status}));

  // The Siri Remote waits for its own voice button.
  coordinator().audioReady = false;
  settings().onboarding().setOnboardingControlSource(OnboardingControlSource::siriRemote);
  settle();
  EXPECT_EQ(selectedCardTexts(), (Lines{title, text("onboarding.audio.on_demand_detail_remote")}));
}

TEST_F(OnboardingAudioPageTest, aStoredUIDNoListedDeviceCarriesMarksNothingAndIsKept) {
  coordinator().devices = std::vector{kBlackHole};
  settings().voiceAudio().selectedAudioDeviceUID = "Dunsalo2ch_UID";
  makeView();
  EXPECT_EQ(find<SymbolImage>(page(), "state")->name(), "circle");
  EXPECT_EQ(selectedCardTexts(), (Lines{text("onboarding.audio.select_required"),
                                        text("onboarding.audio.select_detail")}));
  EXPECT_FALSE(controller().onboardingAudioReady());
  EXPECT_EQ(settings().voiceAudio().selectedAudioDeviceUID.get(), "Dunsalo2ch_UID");
}

TEST_F(OnboardingAudioPageTest, aClickOnARowTheSelectedOneTooStoresItAndAppliesTheOutputOnce) {
  coordinator().devices = std::vector{kBlackHole, kDunsalo};
  makeView();
  view_->show();
  const auto click = [&](const char* id) {
    auto* row = find<Button>(page(), id);
    ASSERT_NE(row, nullptr) << id;
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
    settle();
  };
  click("audio.device.Dunsalo2ch_UID");
  EXPECT_EQ(settings().voiceAudio().selectedAudioDeviceUID.get(), "Dunsalo2ch_UID");
  EXPECT_EQ(coordinator().calls, Lines{kApplied});
  EXPECT_EQ(find<SymbolImage>(find<Button>(page(), "audio.device.Dunsalo2ch_UID"), "state")->name(),
            "checkmark.circle.fill");
  click("audio.device.Dunsalo2ch_UID");
  EXPECT_EQ(coordinator().calls, (Lines{kApplied, kApplied}));
}

TEST_F(OnboardingAudioPageTest, aRichTextNameIsShownVerbatim) {
  coordinator().devices = std::vector<AudioDeviceInfo>{{9, "Dunsalo2ch_UID", "<i>Dunsalo</i>"}};
  settings().voiceAudio().selectedAudioDeviceUID = "Dunsalo2ch_UID";
  makeView();
  EXPECT_EQ(find<Text>(find<Button>(page(), "audio.device.Dunsalo2ch_UID"), "name")->text(),
            "<i>Dunsalo</i>");
  EXPECT_EQ(selectedCardTexts()[0],
            localization_.formatted("onboarding.audio.selected", {std::string("<i>Dunsalo</i>")}));
  EXPECT_NE(selectedCardTexts()[0].find("<i>Dunsalo</i>"), std::string::npos);
}

// The guide is for an empty list: with a device listed the user chooses it instead.
TEST_F(OnboardingAudioPageTest, theInstallGuideIsOfferedOnlyForAMissingDeviceWithNoneListed) {
  const AudioDeviceInfo speakers{3, "BuiltInSpeakerDevice", "MacBook Speakers"};
  struct Case {
    const char* name;
    std::vector<AudioDeviceInfo> devices;
    std::string storedUID;
    std::optional<FirstUseFailureReason> reason;
    bool offered;
  };
  const Case cases[] = {
      {"nothing stored, none listed", {}, "", FirstUseFailureReason::audioNoOutputDevice, true},
      {"nothing stored, only a device that cannot carry the voice",
       {speakers},
       "",
       FirstUseFailureReason::audioNoOutputDevice,
       true},
      {"nothing stored, a device listed",
       {kBlackHole},
       "",
       FirstUseFailureReason::audioNoOutputDevice,
       false},
      {"the stored device gone, none listed",
       {},
       "Dunsalo2ch_UID",
       FirstUseFailureReason::audioSelectedDeviceMissing,
       true},
      {"the stored device gone, another listed",
       {kBlackHole},
       "Dunsalo2ch_UID",
       FirstUseFailureReason::audioSelectedDeviceMissing,
       false},
      {"the output not ready",
       {kBlackHole},
       kBlackHole.uid,
       FirstUseFailureReason::audioOutputNotReady,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    coordinator().devices = c.devices;
    settings().voiceAudio().selectedAudioDeviceUID = c.storedUID;
    makeView();
    ASSERT_EQ(controller().failureReason(), c.reason);
    auto* guide = find<Button>(page(), "audio.install-guide");
    EXPECT_EQ(guide != nullptr, c.offered);
    if (guide != nullptr) {
      EXPECT_EQ(guide->text().toStdString(), text("audio.compatibility.open_install_guide"));
      EXPECT_EQ(guide->buttonStyle(), lumaro::viewkit::ButtonStyle::bordered);
    }
  }

  // A device turning up takes the guide away.
  coordinator().devices = std::vector<AudioDeviceInfo>{};
  settings().voiceAudio().selectedAudioDeviceUID = "";
  makeView();
  ASSERT_NE(find<Button>(page(), "audio.install-guide"), nullptr);
  coordinator().devices = std::vector{kBlackHole};
  settle();
  EXPECT_EQ(find<Button>(page(), "audio.install-guide"), nullptr);

  // Without a probe the button opens the guide; with one it is only registered.
  coordinator().devices = std::vector<AudioDeviceInfo>{};
  makeView();
  view_->show();
  coordinator().calls.clear();
  auto* guide = find<Button>(page(), "audio.install-guide");
  QTest::mouseClick(guide, Qt::LeftButton, Qt::NoModifier, guide->rect().center());
  EXPECT_EQ(coordinator().calls, Lines{"openDoubaoDriverInstructions"});
  makeView(true);
  coordinator().calls.clear();
  ASSERT_EQ(probe_->actions.count("audio.install-guide"), 1U);
  probe_->actions.at("audio.install-guide")();
  EXPECT_TRUE(coordinator().calls.empty());
  // The rows register too.
  coordinator().devices = std::vector{kBlackHole};
  makeView(true);
  probe_->actions.at("audio.device.BlackHole2ch_UID")();
  EXPECT_EQ(coordinator().calls, Lines{kApplied});
}

// ---- The gain card ----

class OnboardingGainCardTest : public OnboardingAudioPageTest {
 protected:
  QWidget* makeCard(bool withProbe = false) {
    makeView(withProbe);
    card_ = std::make_unique<QWidget>();
    lumaro::viewkit::setEnvironment(card_.get(), {appearance_, K4T4TTheme::accent, true});
    QWidget* card = onboardingGainCard(builder(), card_.get());
    lumaro::viewkit::Stack::vertical(card_.get(), 0, Qt::Alignment(),
                                     lumaro::viewkit::Insets::all(16))
        .add(card);
    card_->resize(520, card_->heightForWidth(520));
    return card;
  }
  OutputVolumeSlider* row() const {
    for (QWidget* child : card_->findChildren<QWidget*>()) {
      if (auto* row = dynamic_cast<OutputVolumeSlider*>(child)) {
        return row;
      }
    }
    return nullptr;
  }
  lumaro::viewkit::Slider* slider() const {
    return find<lumaro::viewkit::Slider>(card_.get(), "onboarding.voice-test.gain");
  }
  void mouse(QEvent::Type type, double value) {
    const QPointF at = slider()->knobCentre(value);
    QMouseEvent event(type, at, slider()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(slider(), &event);
  }

  std::unique_ptr<QWidget> card_;
};

TEST_F(OnboardingGainCardTest, aDragLogsTheLevelAtItsStartAndEnd) {
  makeCard();
  lumaro::ScopedLogCapture log;
  ASSERT_NE(slider(), nullptr);
  mouse(QEvent::MouseButtonPress, 100);
  mouse(QEvent::MouseMove, 180);
  mouse(QEvent::MouseMove, 260);
  mouse(QEvent::MouseButtonRelease, 260);
  EXPECT_EQ(log.linesStartingWith("ONBOARDING VOLUME"),
            (Lines{"ONBOARDING VOLUME editing=true value_percent=100",
                   "ONBOARDING VOLUME editing=false value_percent=260"}));
  // Every value went through the coordinator.
  EXPECT_EQ(coordinator().calls.back(), "updateOutputVolumePercent(260.0)");
  EXPECT_DOUBLE_EQ(settings().voiceAudio().outputVolumePercent.get(), 260);
  test::expectEveryLineFitsTheGrammar(log.lines(), "ONBOARDING VOLUME");
}

TEST_F(OnboardingGainCardTest, theProbesActionSetsFourHundredAndTheSliderShowsIt) {
  settings().voiceAudio().outputVolumePercent = 150.5;
  makeCard(true);
  EXPECT_EQ(row()->valueText(), "151%");
  ASSERT_EQ(probe_->actions.count("voice-test.volume.set-400"), 1U);
  probe_->actions.at("voice-test.volume.set-400")();
  EXPECT_EQ(coordinator().calls, Lines{"updateOutputVolumePercent(400.0)"});
  EXPECT_DOUBLE_EQ(settings().voiceAudio().outputVolumePercent.get(), 400);
  EXPECT_EQ(row()->valueText(), "400%");

  // Without a probe nothing is registered.
  probe_->actions.clear();
  makeCard(false);
  EXPECT_EQ(probe_->actions.count("voice-test.volume.set-400"), 0U);
}

// ---- Renders ----

class OnboardingAudioRenderTest : public OnboardingGainCardTest,
                                  public ::testing::WithParamInterface<Appearance> {
 protected:
  OnboardingAudioRenderTest() { appearance_ = GetParam(); }
};

TEST_P(OnboardingAudioRenderTest, audioWindowWithTwoDevicesOneSelected) {
  coordinator().devices = std::vector{kBlackHole, kDunsalo};
  coordinator().status = LocalizedMessage{"audio.output.none_or_unavailable", {}};
  settings().voiceAudio().selectedAudioDeviceUID = kDunsalo.uid;
  OnboardingView& view = makeView();
  expectMatchesReference(&view, "audio-two-devices");
}

TEST_P(OnboardingAudioRenderTest, audioWindowWithoutDevices) {
  OnboardingView& view = makeView();
  expectMatchesReference(&view, "audio-no-devices");
}

TEST_P(OnboardingAudioRenderTest, gainCard) {
  settings().voiceAudio().outputVolumePercent = 260;
  makeCard();
  card_->setAutoFillBackground(true);
  QPalette palette = card_->palette();
  palette.setColor(QPalette::Window,
                   appearance_ == Appearance::dark ? QColor(50, 50, 50) : QColor(236, 236, 236));
  card_->setPalette(palette);
  expectMatchesReference(card_.get(), "gain-card");
}

INSTANTIATE_TEST_SUITE_P(Appearances, OnboardingAudioRenderTest,
                         ::testing::Values(Appearance::light, Appearance::dark),
                         [](const auto& info) {
                           return info.param == Appearance::dark ? "dark" : "light";
                         });

}  // namespace
}  // namespace kestrune::audio_page_tests
