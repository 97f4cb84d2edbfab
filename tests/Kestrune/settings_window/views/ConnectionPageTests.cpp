// The connection page's widgets over the window's ports and a recording coordinator: the pickers
// act on every choice, the arm button's help follows the pointer without the window hearing of
// it, the notice and the Chromecast card come and go with their conditions, the warning leads the
// page, the recheck and each appearance reach the coordinator, a change the coordinator announces
// leaves a held slider and every unchanged part in place, and the left column keeps its width.

#include "Kestrune/settings_window/views/ConnectionPage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLayout>
#include <QMouseEvent>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/views/OutputVolumeSlider.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Render.h"
#include "ViewKit/Slider.h"
#include "ViewKit/Style.h"
#include "ViewKit/Text.h"
#include "tests/Kestrune/settings_window/views/SettingsPartRender.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune {
namespace {

using lumaro::viewkit::Button;

const AudioDeviceInfo kStudio{1, "studio-uid", "Studio Mic"};
const AudioDeviceInfo kBuiltIn{2, "built-in-uid", "MacBook Microphone"};

class ConnectionPageTest : public test::SettingsViewTest {
 protected:
  ConnectionPageTest() { makeView(); }

  // The coordinator announces a change, and the page follows on the next turn.
  void announceChange() {
    coordinator.window.objectWillChange().emit();
    queue.runDue();
    QApplication::processEvents();
  }
  ConnectionPagePorts& ports() { return view->ports().connection; }
  std::unique_ptr<ConnectionPageContent> page() {
    return std::make_unique<ConnectionPageContent>(ports(), texts);
  }
};

TEST_F(ConnectionPageTest, TheFirstInputShownForAMissingChoiceCanBeChosen) {
  coordinator.audio.microphones = {kStudio, kBuiltIn};
  settings->voiceAudio().macMicrophoneInputUID = "gone-uid";
  MacMicrophoneControls controls(ports());
  QComboBox* picker = controls.inputPicker();
  EXPECT_EQ(picker->currentText().toStdString(), "Studio Mic");
  EXPECT_EQ(controls.armButton(), nullptr);
  picker->activated(picker->currentIndex());
  EXPECT_EQ(calls, std::vector<std::string>{"selectMacMicrophoneInput(studio-uid)"});
}

TEST_F(ConnectionPageTest, TheArmButtonsHelpShowsWhileThePointerIsOverIt) {
  coordinator.audio.microphones = {kStudio};
  coordinator.audio.selectedMicrophone = kStudio;
  settings->voiceAudio().macMicrophoneInputUID = "studio-uid";
  MacMicrophoneControls controls(ports());
  controls.resize(520, 200);
  controls.show();
  ASSERT_NE(controls.armButton(), nullptr);
  EXPECT_FALSE(controls.armTooltip()->isVisible());

  // The hover is the controls' own: the window hears nothing of it.
  int windowChanges = 0;
  const auto counting = view->stateChanged().connect([&] { ++windowChanges; });
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(controls.armButton(), &enter);
  EXPECT_TRUE(controls.isHoveringArmButton());
  EXPECT_TRUE(controls.armTooltip()->isVisible());
  const QPoint buttonBottom =
      controls.armButton()->mapTo(&controls, QPoint(0, controls.armButton()->height()));
  EXPECT_EQ(controls.armTooltip()->y() + controls.armTooltip()->height(), buttonBottom.y() - 34)
      << "drawn 34 above the button's bottom edge";
  // Controls made anew under the pointer keep showing the help.
  coordinator.audio.microphoneState = MacMicrophoneSessionState::recording();
  announceChange();
  EXPECT_TRUE(controls.armTooltip()->isVisible());
  EXPECT_EQ(windowChanges, 0);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(controls.armButton(), &leave);
  EXPECT_FALSE(controls.isHoveringArmButton());
  EXPECT_FALSE(controls.armTooltip()->isVisible());

  controls.armButton()->click();
  EXPECT_EQ(calls.back(), "toggleMacMicrophone(connection_page)");
}

TEST_F(ConnectionPageTest, TheOutputPickerStoresTheShownEntryAndTheNoticeFollowsTheList) {
  AudioSettingsPanel panel(ports());
  EXPECT_NE(panel.compatibilityNotice(), nullptr);
  EXPECT_EQ(panel.outputPicker()->count(), 1);

  coordinator.audio.outputs = {{3, "BlackHole2ch_UID", "BlackHole 2ch"}};
  settings->voiceAudio().selectedAudioDeviceUID = "";
  announceChange();
  EXPECT_EQ(panel.compatibilityNotice(), nullptr);
  QComboBox* picker = panel.outputPicker();
  ASSERT_EQ(picker->count(), 2);
  EXPECT_EQ(picker->currentIndex(), 0);
  picker->activated(0);
  EXPECT_EQ(settings->voiceAudio().selectedAudioDeviceUID.get(), "");
  EXPECT_EQ(calls, std::vector<std::string>{"applyAudioSettings(settings_change)"});

  coordinator.audio.microphoneState = MacMicrophoneSessionState::recording();
  announceChange();
  EXPECT_FALSE(panel.outputPicker()->isEnabled());
}

TEST_F(ConnectionPageTest, TheVoiceModeSegmentShowsTheStoredModeAndEveryClickWrites) {
  settings->voiceAudio().chromecastVoiceMode = ChromecastVoiceMode::toggle;
  ChromecastVoiceModeControl control(ports());
  ASSERT_EQ(control.segments().size(), 2u);
  EXPECT_TRUE(control.segments()[0]->isChecked());
  EXPECT_FALSE(control.segments()[1]->isChecked());

  control.segments()[0]->click();
  EXPECT_EQ(domain.defaults.string("chromecast.voiceMode"), std::optional<std::string>("toggle"));
  EXPECT_EQ(calls, std::vector<std::string>{"syncChromecastRuntimeState"});
}

TEST_F(ConnectionPageTest, TheWarningLeadsThePageAndItsRecheckReachesTheCoordinator) {
  auto shown = page();
  auto* layout = shown->layout();
  EXPECT_EQ(shown->warningPanel(), nullptr);
  EXPECT_EQ(layout->itemAt(0)->widget(), shown->glassContainer());

  coordinator.connection.voiceKeyWarning = ConnectionVoiceKeyWarning::karabiner;
  announceChange();
  ASSERT_NE(shown->warningPanel(), nullptr);
  EXPECT_EQ(layout->itemAt(0)->widget(), shown->warningPanel());
  EXPECT_EQ(shown->warningMessage()->text().toStdString(),
            texts.text("connection.voice_key_compatibility.karabiner_detail"));
  calls.clear();
  shown->recheckButton()->click();
  EXPECT_EQ(calls, (std::vector<std::string>{"applyHIDSettings(true, true)",
                                             "refreshVoiceKeyCompatibilityWarning"}));

  coordinator.connection.voiceKeyWarning.reset();
  announceChange();
  EXPECT_EQ(shown->warningPanel(), nullptr);
}

TEST_F(ConnectionPageTest, TheChromecastCardFollowsItsCondition) {
  auto shown = page();
  EXPECT_EQ(shown->chromecastCard(), nullptr);
  coordinator.chromecast.chromecastHID = true;
  announceChange();
  ASSERT_NE(shown->chromecastCard(), nullptr);
  calls.clear();
  shown->chromecastCard()->reconnectButton()->click();
  EXPECT_EQ(calls, std::vector<std::string>{"reconnectChromecast"});
  coordinator.chromecast.chromecastHID.reset();
  coordinator.chromecast.chromecastLink = ChromecastLinkStatus::Connecting{};
  announceChange();
  EXPECT_EQ(shown->chromecastCard(), nullptr);
}

TEST_F(ConnectionPageTest, EachAppearanceRunsTheAppearanceSteps) {
  auto shown = page();
  calls.clear();
  shown->show();
  shown->hide();
  shown->show();
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "refreshBluetoothDiscovery(false)", "refreshVoiceKeyCompatibilityWarning",
                       "refreshBluetoothDiscovery(false)", "refreshVoiceKeyCompatibilityWarning"}));
}

TEST_F(ConnectionPageTest, TheOutputLevelSliderHeldDownSurvivesAnAnnouncedChange) {
  auto shown = page();
  shown->resize(900, 700);
  shown->show();
  OutputVolumeSlider* row = shown->audioPanel()->slider();
  lumaro::viewkit::Slider* slider = row->slider();
  const auto press = [slider](QEvent::Type type, double value) {
    const QPointF at = slider->knobCentre(value);
    QMouseEvent event(type, at, slider->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(slider, &event);
  };
  press(QEvent::MouseButtonPress, 100);
  press(QEvent::MouseMove, 260);
  ASSERT_TRUE(slider->isSliderDown());
  const int held = slider->value();

  // A change that remakes the output picker and adds the warning above the panels.
  coordinator.audio.outputs = {{3, "BlackHole2ch_UID", "BlackHole 2ch"}};
  coordinator.connection.voiceKeyWarning = ConnectionVoiceKeyWarning::karabiner;
  announceChange();
  ASSERT_NE(shown->warningPanel(), nullptr);
  EXPECT_EQ(shown->audioPanel()->slider(), row);
  EXPECT_EQ(row->slider(), slider);
  EXPECT_TRUE(slider->isSliderDown());
  EXPECT_EQ(slider->value(), held);
}

TEST_F(ConnectionPageTest, AnAnnouncedChangeThatAltersNothingRemakesNothing) {
  coordinator.audio.microphones = {kStudio};
  coordinator.audio.selectedMicrophone = kStudio;
  coordinator.audio.outputs = {{3, "BlackHole2ch_UID", "BlackHole 2ch"}};
  coordinator.chromecast.chromecastHID = true;
  coordinator.connection.voiceKeyWarning = ConnectionVoiceKeyWarning::karabiner;
  auto shown = page();
  AudioSettingsPanel& audio = *shown->audioPanel();
  const std::vector<const QObject*> parts = {shown->warningPanel(),
                                             shown->chromecastCard(),
                                             shown->chromecastCard()->statusLine(),
                                             audio.outputPicker(),
                                             audio.macMicrophoneControls()->inputPicker(),
                                             audio.macMicrophoneControls()->armButton()};
  announceChange();
  EXPECT_EQ(parts, (std::vector<const QObject*>{shown->warningPanel(), shown->chromecastCard(),
                                                shown->chromecastCard()->statusLine(),
                                                audio.outputPicker(),
                                                audio.macMicrophoneControls()->inputPicker(),
                                                audio.macMicrophoneControls()->armButton()}));

  // Only the choice changes: the picker stays and shows it.
  settings->voiceAudio().selectedAudioDeviceUID = "BlackHole2ch_UID";
  announceChange();
  EXPECT_EQ(audio.outputPicker(), parts[3]);
  EXPECT_EQ(audio.outputPicker()->currentText().toStdString(), "BlackHole 2ch");
}

TEST_F(ConnectionPageTest, ANarrowPageKeepsTheLeftColumnAndShrinksTheRight) {
  auto shown = page();
  shown->resize(shown->minimumSizeHint().width(), 900);
  shown->show();
  QApplication::processEvents();
  EXPECT_EQ(shown->leftColumn()->width(), ConnectionPageContent::kLeftColumnWidth);
  const int narrowRight = shown->audioPanel()->width();
  shown->resize(1067, 900);
  QApplication::processEvents();
  EXPECT_EQ(shown->leftColumn()->width(), ConnectionPageContent::kLeftColumnWidth);
  EXPECT_GT(shown->audioPanel()->width(), narrowRight);
}

// ---- Renders ----

class ConnectionPageRenderTest : public ConnectionPageTest {
 protected:
  // The widget made by `build` at the width (its minimum when none is given).
  void expectRender(const std::function<QWidget*(QWidget* page)>& build, const std::string& name,
                    std::optional<double> width) {
    test::expectSettingsPartRender(build, name, width);
  }

  void chooseStudio() {
    coordinator.audio.microphones = {kStudio, kBuiltIn};
    coordinator.audio.selectedMicrophone = kStudio;
    settings->voiceAudio().macMicrophoneInputUID = "studio-uid";
  }
};

TEST_F(ConnectionPageRenderTest, MacMicrophoneControlsByState) {
  chooseStudio();
  struct Case {
    MacMicrophoneSessionState state;
    bool enabled;
    const char* name;
  };
  for (const Case& c : std::vector<Case>{
           {MacMicrophoneSessionState::idle(), false, "mac-microphone-idle"},
           {MacMicrophoneSessionState::armed(), true, "mac-microphone-armed"},
           {MacMicrophoneSessionState::recording(), true, "mac-microphone-recording"},
           {MacMicrophoneSessionState::failed(MacMicrophoneFailure::permission), false,
            "mac-microphone-failed-permission"},
       }) {
    coordinator.audio.microphoneState = c.state;
    coordinator.audio.microphoneEnabled = c.enabled;
    coordinator.audio.microphoneButtonTitle =
        texts.formatted(c.enabled ? "audio.mac_microphone.stop" : "audio.mac_microphone.start",
                        {std::string("Studio Mic")});
    expectRender([this](QWidget* page) { return new MacMicrophoneControls(ports(), page); }, c.name,
                 540);
  }
}

TEST_F(ConnectionPageRenderTest, AudioPanelWithTheNotice) {
  chooseStudio();
  coordinator.audio.outputs = {{5, "speakers-uid", "MacBook Speakers"}};
  settings->voiceAudio().selectedAudioDeviceUID = "speakers-uid";
  coordinator.audio.outputStatus =
      LocalizedMessage{"audio.output.current_format", {"MacBook Speakers"}};
  expectRender([this](QWidget* page) { return new AudioSettingsPanel(ports(), page); },
               "audio-panel-notice", 460);
}

TEST_F(ConnectionPageRenderTest, ChromecastCardConnected) {
  coordinator.chromecast.chromecastLink = ChromecastLinkStatus::Connected{"Chromecast Remote"};
  expectRender([this](QWidget* page) { return new ChromecastConnectionCard(ports(), texts, page); },
               "chromecast-card-connected", 460);
}

TEST_F(ConnectionPageRenderTest, PageWithTheWarningAndWithoutAtItsMinimumWidth) {
  chooseStudio();
  coordinator.audio.outputs = {{3, "BlackHole2ch_UID", "BlackHole 2ch"}};
  settings->voiceAudio().selectedAudioDeviceUID = "BlackHole2ch_UID";
  coordinator.chromecast.chromecastLink = ChromecastLinkStatus::Connected{"Chromecast Remote"};
  coordinator.connection.voiceKeyWarning = ConnectionVoiceKeyWarning::karabiner;
  expectRender([this](QWidget* page) { return new ConnectionPageContent(ports(), texts, page); },
               "connection-page-warning", 1067);
  coordinator.connection.voiceKeyWarning.reset();
  coordinator.chromecast.chromecastLink = ChromecastLinkStatus::Searching{};
  expectRender([this](QWidget* page) { return new ConnectionPageContent(ports(), texts, page); },
               "connection-page-minimum", std::nullopt);
}

}  // namespace
}  // namespace kestrune
