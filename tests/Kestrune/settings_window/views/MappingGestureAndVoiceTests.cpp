// The mapping page's gesture timing section and voice settings panel over a recording
// coordinator, offscreen: the sliders land only on steps of 50 within their ranges, saving and
// moving follow the save line and button, the learning buttons start learning; the voice-key
// notice's action returns the mode to Fn and frees the Fn-tap switch, a refused mode leaves its
// segment, the panel shows each remote's controls and restore defaults resets the bindings.
// Rendered light and dark.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kestrune/notices/views/NoticeInline.h"
#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "Kestrune/settings_window/ports/MappingPagePorts.h"
#include "Kestrune/settings_window/ports/SettingsWindowPorts.h"
#include "Kestrune/settings_window/views/ConnectionPage.h"
#include "Kestrune/settings_window/views/MappingGestureTimingSection.h"
#include "Kestrune/settings_window/views/MappingVoiceSettingsPanel.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Render.h"
#include "ViewKit/Slider.h"
#include "ViewKit/Text.h"
#include "ViewKit/Toggle.h"
#include "tests/Kestrune/settings_window/views/SettingsPartRender.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune {
namespace {

using lumaro::viewkit::ButtonStyle;
using Model = XiaomiRemoteModel;
using Step = RemoteButtonGestureLearningStep;
using test::profileUuid;
using test::remoteProfile;

class MappingGestureAndVoiceTest : public test::SettingsViewTest {
 protected:
  MappingGestureAndVoiceTest() {
    settings->profiles().remoteDeviceProfiles = {remoteProfile(1, Model::rc001),
                                                 remoteProfile(2, Model::chromecastVoiceRemote),
                                                 remoteProfile(3, Model::appleSiriRemoteA2854)};
    settings->profiles().selectRemoteProfile(profileUuid(1));
    makeView();
    view->loadGestureTimingDraft();
    // The coordinator stores what it is asked, as the real one does when it accepts.
    coordinator.mapping.decideVoiceKeyMode = [this](VoiceKeyMode mode) {
      settings->voiceAudio().voiceKeyMode = mode;
      if (mode != VoiceKeyMode::function) {
        settings->voiceAudio().voiceFnTapModeEnabled = false;
      }
    };
    coordinator.mapping.decideVoiceFnTapMode = [this](bool enabled) {
      settings->voiceAudio().voiceFnTapModeEnabled =
          enabled && settings->voiceAudio().voiceKeyMode.get() == VoiceKeyMode::function;
    };
  }

  MappingPagePorts& ports() { return view->ports().mapping; }
  // The announced changes, a turn later.
  void rebuild() {
    queue.runDue();
    QApplication::processEvents();
  }
  void select(int profile) {
    settings->profiles().selectRemoteProfile(profileUuid(profile));
    view->loadGestureTimingDraft();
  }
  std::string text(const char* key) { return texts.text(key); }
  std::int64_t draftDoubleClick() {
    return view->mapping().gestureTimingDraft.get().doubleClickMilliseconds;
  }
};

// ---- The gesture timing section ----

TEST_F(MappingGestureAndVoiceTest, WithoutARemoteNothingCanBeSavedOrLearned) {
  settings->profiles().selectedRemoteProfileID = std::nullopt;
  view->loadGestureTimingDraft();
  MappingGestureTimingSection section(ports());
  EXPECT_EQ(section.doubleClickSlider()->valueText()->text().toStdString(), "300 ms");
  EXPECT_EQ(section.longPressSlider()->valueText()->text().toStdString(), "550 ms");
  EXPECT_FALSE(section.saveButton()->isEnabled());
  EXPECT_EQ(section.availabilityLine()->text().toStdString(),
            text("button_mapping.learning.unavailable"));
  EXPECT_FALSE(section.startButton()->isEnabled());
  EXPECT_FALSE(section.restartButton()->isEnabled());
}

TEST_F(MappingGestureAndVoiceTest, TheSlidersLandOnlyOnStepsOfFiftyWithinTheirRanges) {
  MappingGestureTimingSection section(ports());
  section.resize(720, section.sizeHint().height());
  section.show();
  QApplication::processEvents();
  struct Case {
    GestureTimingSlider* slider;
    std::function<std::int64_t()> value;
    GestureTimingRange range;
  };
  for (const Case& c : {
           Case{section.doubleClickSlider(), [this] { return draftDoubleClick(); },
                kDoubleClickRange},
           Case{section.longPressSlider(),
                [this] { return view->mapping().gestureTimingDraft.get().longPressMilliseconds; },
                kLongPressRange},
       }) {
    lumaro::viewkit::Slider* slider = c.slider->slider();
    for (const double fraction : {0.0, 0.13, 0.37, 0.52, 0.81, 1.0}) {
      const QPoint at(static_cast<int>(fraction * (slider->width() - 1)), slider->height() / 2);
      QTest::mouseClick(slider, Qt::LeftButton, {}, at);
      const std::int64_t value = c.value();
      EXPECT_EQ(value % 50, 0) << value;
      EXPECT_GE(value, c.range.lower);
      EXPECT_LE(value, c.range.upper);
    }
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(c.value(), c.range.upper);
    QTest::keyClick(slider, Qt::Key_Home);
    EXPECT_EQ(c.value(), c.range.lower);
  }
}

TEST_F(MappingGestureAndVoiceTest, ASaveConfirmsUntilTheNextMoveAndMovingBackDisablesIt) {
  MappingGestureTimingSection section(ports());
  section.show();
  lumaro::viewkit::Slider* slider = section.doubleClickSlider()->slider();
  EXPECT_FALSE(section.saveButton()->isEnabled());

  QTest::keyClick(slider, Qt::Key_Right);
  rebuild();
  EXPECT_EQ(draftDoubleClick(), 350);
  EXPECT_EQ(section.doubleClickSlider()->valueText()->text().toStdString(), "350 ms");
  EXPECT_EQ(section.saveLine()->text().toStdString(), text("button_mapping.timing_save_hint"));
  ASSERT_TRUE(section.saveButton()->isEnabled());

  section.saveButton()->click();
  rebuild();
  EXPECT_EQ(settings->interaction().buttonGestureTiming(Model::rc001).doubleClickMilliseconds, 350);
  EXPECT_EQ(section.saveLine()->text().toStdString(), text("button_mapping.timing_saved"));
  EXPECT_FALSE(section.saveButton()->isEnabled());

  QTest::keyClick(slider, Qt::Key_Right);
  rebuild();
  EXPECT_EQ(section.saveLine()->text().toStdString(), text("button_mapping.timing_save_hint"));
  EXPECT_TRUE(section.saveButton()->isEnabled());
  QTest::keyClick(slider, Qt::Key_Left);
  rebuild();
  EXPECT_EQ(draftDoubleClick(), 350);
  EXPECT_FALSE(section.saveButton()->isEnabled()) << "moved back to the stored value";
}

TEST_F(MappingGestureAndVoiceTest, BothLearningButtonsStartLearningWithoutTheConfirmation) {
  coordinator.connection.connectedIDs = {profileUuid(1)};
  coordinator.mapping.learningStatus = [] {
    RemoteButtonGestureLearningStatus status;
    status.step = Step::complete;
    status.model = Model::rc001;
    return status;
  }();
  MappingGestureTimingSection section(ports());
  ASSERT_TRUE(section.startButton()->isEnabled());
  ASSERT_TRUE(section.restartButton()->isEnabled());
  for (auto* button : {section.startButton(), section.restartButton()}) {
    view->mapping().gestureTimingSaveConfirmed = true;
    calls.clear();
    button->click();
    EXPECT_EQ(calls, std::vector<std::string>{"startButtonGestureLearning"});
    EXPECT_FALSE(view->mapping().gestureTimingSaveConfirmed.get());
  }
}

// ---- The voice settings panel ----

TEST_F(MappingGestureAndVoiceTest, TheNoticesActionReturnsToFnAndFreesTheFnTapSwitch) {
  settings->voiceAudio().voiceKeyMode = VoiceKeyMode::leftOption;
  MappingVoiceSettingsPanel panel(ports(), view->ports().connection, false);
  ASSERT_NE(panel.mismatchNotice(), nullptr);
  EXPECT_EQ(panel.mismatchNotice()->tier(), NoticeTier::warning);
  const std::string title = texts.formatted("connection.voice_key_mode.mismatch.title",
                                            {text("connection.voice_key.mode.left_option")});
  auto* shownTitle = panel.mismatchNotice()->findChild<lumaro::viewkit::Text*>("notice.title");
  ASSERT_NE(shownTitle, nullptr);
  EXPECT_EQ(shownTitle->text().toStdString(), title);
  ASSERT_NE(panel.fnTapControl(), nullptr);
  EXPECT_FALSE(panel.fnTapControl()->isEnabled());
  EXPECT_DOUBLE_EQ(static_cast<lumaro::viewkit::Surface*>(panel.fnTapControl())->contentOpacity(),
                   0.55);
  EXPECT_EQ(panel.voiceKeySegments()[3]->buttonStyle(), ButtonStyle::borderedProminent);

  ASSERT_NE(panel.mismatchAction(), nullptr);
  panel.mismatchAction()->click();
  rebuild();
  EXPECT_EQ(calls.back(), "setVoiceKeyMode(fn)");
  EXPECT_EQ(panel.mismatchNotice(), nullptr);
  EXPECT_TRUE(panel.fnTapControl()->isEnabled());
  panel.fnTapSwitch()->click();
  rebuild();
  EXPECT_EQ(calls.back(), "setVoiceFnTapModeEnabled(true)");
  EXPECT_TRUE(settings->voiceAudio().voiceFnTapModeEnabled.get());
  EXPECT_TRUE(panel.fnTapSwitch()->isOn());
}

TEST_F(MappingGestureAndVoiceTest, AModeRefusedDuringVoiceLeavesTheOldSegment) {
  coordinator.mapping.decideVoiceKeyMode = nullptr;
  MappingVoiceSettingsPanel panel(ports(), view->ports().connection, false);
  panel.voiceKeySegments()[1]->click();
  rebuild();
  EXPECT_EQ(calls, std::vector<std::string>{"setVoiceKeyMode(left_command)"});
  EXPECT_EQ(panel.voiceKeySegments()[0]->buttonStyle(), ButtonStyle::borderedProminent);
  EXPECT_EQ(panel.voiceKeySegments()[1]->buttonStyle(), ButtonStyle::bordered);
  EXPECT_EQ(panel.mismatchNotice(), nullptr);
}

TEST_F(MappingGestureAndVoiceTest, ThePanelShowsEachRemotesControls) {
  struct Case {
    const char* name;
    std::optional<int> profile;
    SelectedRemoteVoiceCapabilities capabilities;
    bool includeSiriScrollArrow;
    bool chromecast;
    bool fnTap;
    bool scrollArrow;
  };
  for (const Case& c : std::vector<Case>{
           {"rc001", 1, {}, false, false, true, false},
           {"a Siri Remote that declared nothing", 3, {false, true}, true, false, true, true},
           {"that Siri Remote on this page", 3, {false, true}, false, false, true, false},
           {"a toggling Chromecast remote", 2, {true, false}, false, true, false, false},
           {"no remote", std::nullopt, {}, true, false, true, false},
       }) {
    SCOPED_TRACE(c.name);
    settings->profiles().selectedRemoteProfileID =
        c.profile ? std::optional(profileUuid(*c.profile)) : std::nullopt;
    coordinator.mapping.voiceCapabilities = c.capabilities;
    MappingVoiceSettingsPanel panel(ports(), view->ports().connection, c.includeSiriScrollArrow);
    EXPECT_EQ(panel.chromecastVoiceModeControl() != nullptr, c.chromecast);
    EXPECT_EQ(panel.fnTapControl() != nullptr, c.fnTap);
    EXPECT_EQ(panel.scrollArrowSwitch() != nullptr, c.scrollArrow);
    if (c.scrollArrow) {
      panel.scrollArrowSwitch()->click();
      EXPECT_TRUE(settings->preferences().siriRemoteScrollArrowReversed.get());
    }
  }
}

TEST_F(MappingGestureAndVoiceTest, RestoreDefaultsWaitsForTheEditedProfileThenResetsAtOnce) {
  view->mapping().editingMappingProfileID = profileUuid(9);
  view->mapping().selectedRemoteButton = RemoteButton::home;
  MappingVoiceSettingsPanel panel(ports(), view->ports().connection, false);
  EXPECT_FALSE(panel.restoreDefaultsButton()->isEnabled());
  view->mapping().editingMappingProfileID = std::nullopt;
  rebuild();
  ASSERT_TRUE(panel.restoreDefaultsButton()->isEnabled());
  panel.restoreDefaultsButton()->click();
  EXPECT_EQ(view->mapping().selectedRemoteButton.get(), RemoteButton::ok);
}

// ---- Renders ----

class MappingGestureAndVoiceRenderTest : public MappingGestureAndVoiceTest {
 protected:
  // The widget made by `build` at the width, as high as it asks, on the settings page's
  // background with a margin around it, light and dark.
  void expectRender(const std::function<QWidget*(QWidget* page)>& build, const std::string& name,
                    double width) {
    kestrune::test::expectSettingsPartRender(build, name, width);
  }
  void expectSection(const std::string& name) {
    expectRender([this](QWidget* page) { return new MappingGestureTimingSection(ports(), page); },
                 name, 720);
  }
  void expectPanel(const std::string& name) {
    expectRender(
        [this](QWidget* page) {
          return new MappingVoiceSettingsPanel(ports(), view->ports().connection, false, page);
        },
        name, 640);
  }
};

TEST_F(MappingGestureAndVoiceRenderTest, GestureTimingSection) {
  settings->profiles().selectedRemoteProfileID = std::nullopt;
  view->loadGestureTimingDraft();
  expectSection("gesture-timing-no-remote");

  select(1);
  coordinator.connection.connectedIDs = {profileUuid(1)};
  RemoteButtonGestureLearningStatus status;
  status.step = Step::doubleClick;
  status.model = Model::rc001;
  status.singleClickMilliseconds = 140;
  coordinator.mapping.learningStatus = status;
  expectSection("gesture-timing-learning-step-2");

  settings->interaction().setButtonGestureTiming({250, 700, std::nullopt}, Model::rc001);
  view->loadGestureTimingDraft();
  view->mapping().gestureTimingSaveConfirmed = true;
  status.step = Step::complete;
  status.doubleClickMilliseconds = 180;
  status.longPressMilliseconds = 620;
  coordinator.mapping.learningStatus = status;
  expectSection("gesture-timing-complete-saved");
}

TEST_F(MappingGestureAndVoiceRenderTest, VoiceSettingsPanel) {
  expectPanel("voice-panel-rc001");
  select(2);
  coordinator.mapping.voiceCapabilities = {true, false};
  expectPanel("voice-panel-chromecast-toggle");
  select(1);
  coordinator.mapping.voiceCapabilities = {};
  settings->voiceAudio().voiceKeyMode = VoiceKeyMode::leftOption;
  expectPanel("voice-panel-left-option");
}

}  // namespace
}  // namespace kestrune
