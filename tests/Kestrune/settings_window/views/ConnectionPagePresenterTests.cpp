// The connection page's decisions over a recording coordinator: the Mac microphone's controls
// and actions by session state, the audio panel's picker, notice and status, the Chromecast
// voice mode picker and card, and the page's warning, card condition, recheck and appearance.

#include "Kestrune/settings_window/views/ConnectionPagePresenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune {
namespace {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::SystemColor;
using State = MacMicrophoneSessionState;
using Failure = MacMicrophoneFailure;
using Mode = ChromecastVoiceMode;
using Link = ChromecastLinkStatus;

const AudioDeviceInfo kStudio{1, "studio-uid", "Studio Mic"};
const AudioDeviceInfo kBuiltIn{2, "built-in-uid", "MacBook Microphone"};

class ConnectionPagePresenterTest : public test::SettingsViewTest {
 protected:
  ConnectionPagePresenterTest() { makeView(); }

  ConnectionPagePresenter presenter() const {
    return ConnectionPagePresenter(view->ports().connection);
  }
  std::string text(const char* key) { return texts.text(key); }
};

// ---- The Mac microphone ----

TEST_F(ConnectionPagePresenterTest, WithoutInputsThePickerOffersNoneAndNoArmButton) {
  const MacMicrophoneControlsPresentation controls = presenter().macMicrophoneControls();
  EXPECT_EQ(controls.inputEntries,
            (std::vector<ConnectionPickerEntry>{{text("audio.mac_microphone.none"), ""}}));
  EXPECT_EQ(controls.shownInput, "");
  EXPECT_TRUE(controls.inputPickerDisabled);
  EXPECT_FALSE(controls.armButton);
  EXPECT_EQ(controls.indicatorKey, "audio.mac_microphone.idle");
  EXPECT_EQ(controls.indicatorColor, ColorSpec::system(SystemColor::secondary));
  EXPECT_FALSE(controls.failureKey);
  EXPECT_FALSE(controls.offersOpenSettings);
  EXPECT_EQ(controls.voiceKeyKey, "connection.voice_key.mode.fn");
  EXPECT_EQ(controls.gestureKey, "audio.mac_microphone.voice_hold");
}

TEST_F(ConnectionPagePresenterTest, AMissingStoredInputShowsTheFirstInputWhichCanBeChosen) {
  coordinator.audio.microphones = {kStudio, kBuiltIn};
  settings->voiceAudio().macMicrophoneInputUID = "gone-uid";
  MacMicrophoneControlsPresentation controls = presenter().macMicrophoneControls();
  EXPECT_EQ(controls.inputEntries,
            (std::vector<ConnectionPickerEntry>{{"Studio Mic", "studio-uid"},
                                                {"MacBook Microphone", "built-in-uid"}}));
  EXPECT_EQ(controls.shownInput, "studio-uid");
  EXPECT_EQ(controls.inputTooltip, "");
  EXPECT_FALSE(controls.inputPickerDisabled);
  EXPECT_FALSE(controls.armButton) << "nothing is stored until the user picks";
  presenter().macMicrophoneInputChosen("studio-uid");
  EXPECT_EQ(calls, std::vector<std::string>{"selectMacMicrophoneInput(studio-uid)"});

  settings->voiceAudio().macMicrophoneInputUID = "built-in-uid";
  coordinator.audio.selectedMicrophone = kBuiltIn;
  controls = presenter().macMicrophoneControls();
  EXPECT_EQ(controls.shownInput, "built-in-uid");
  EXPECT_EQ(controls.inputTooltip, "MacBook Microphone");
  ASSERT_TRUE(controls.armButton);
  EXPECT_EQ(controls.armButton->title, "Start");
  EXPECT_EQ(controls.armButton->titleColor, ColorSpec::system(SystemColor::primary));
}

struct MicrophoneCase {
  State state;
  bool enabled;
  const char* indicatorKey;
  SystemColor indicatorColor;
  const char* failureKey;  // none when null
  bool offersOpenSettings;
  bool armDisabled;
};

TEST_F(ConnectionPagePresenterTest, TheSessionStateDecidesIndicatorFailureAndButtons) {
  coordinator.audio.microphones = {kStudio};
  coordinator.audio.selectedMicrophone = kStudio;
  settings->voiceAudio().macMicrophoneInputUID = "studio-uid";
  const std::vector<MicrophoneCase> cases = {
      {State::idle(), false, "audio.mac_microphone.idle", SystemColor::secondary, nullptr, false,
       false},
      {State::armed(), true, "audio.mac_microphone.armed", SystemColor::secondary, nullptr, false,
       false},
      {State::preparing(), true, "audio.mac_microphone.preparing", SystemColor::secondary, nullptr,
       false, false},
      {State::recording(), true, "audio.mac_microphone.recording", SystemColor::green, nullptr,
       false, false},
      {State::stopping(), true, "audio.mac_microphone.stopping", SystemColor::secondary, nullptr,
       false, true},
      {State::failed(Failure::timedOut), false, "audio.mac_microphone.idle", SystemColor::secondary,
       "audio.mac_microphone.error.timed_out", false, false},
      {State::failed(Failure::permission), false, "audio.mac_microphone.idle",
       SystemColor::secondary, "audio.mac_microphone.error.permission", true, false},
      {State::failed(Failure::accessibility), false, "audio.mac_microphone.idle",
       SystemColor::secondary, "audio.mac_microphone.error.accessibility", true, false},
      {State::failed(Failure::inputMonitoring), false, "audio.mac_microphone.idle",
       SystemColor::secondary, "audio.mac_microphone.error.input_monitoring", true, false},
  };
  for (const MicrophoneCase& c : cases) {
    SCOPED_TRACE(c.state.statusKey());
    coordinator.audio.microphoneState = c.state;
    coordinator.audio.microphoneEnabled = c.enabled;
    const MacMicrophoneControlsPresentation controls = presenter().macMicrophoneControls();
    EXPECT_EQ(controls.indicatorKey, c.indicatorKey);
    EXPECT_EQ(controls.indicatorColor, ColorSpec::system(c.indicatorColor));
    EXPECT_EQ(controls.failureKey,
              c.failureKey ? std::optional<std::string>(c.failureKey) : std::nullopt);
    EXPECT_EQ(controls.offersOpenSettings, c.offersOpenSettings);
    EXPECT_EQ(controls.inputPickerDisabled, c.enabled);
    ASSERT_TRUE(controls.armButton);
    EXPECT_EQ(controls.armButton->disabled, c.armDisabled);
    EXPECT_EQ(controls.armButton->titleColor,
              ColorSpec::system(c.enabled ? SystemColor::red : SystemColor::primary));
  }
}

TEST_F(ConnectionPagePresenterTest, OpenSettingsLeadsToThePaneOfTheStateReadAtThePress) {
  const std::vector<std::pair<State, std::string>> cases = {
      {State::failed(Failure::inputMonitoring), "Privacy_ListenEvent"},
      {State::failed(Failure::permission), "Privacy_Microphone"},
      {State::failed(Failure::accessibility), "Privacy_Accessibility"},
      // The state changed between drawing and pressing.
      {State::armed(), "Privacy_Accessibility"},
      {State::failed(Failure::capture), "Privacy_Accessibility"},
  };
  for (const auto& [state, anchor] : cases) {
    calls.clear();
    coordinator.audio.microphoneState = state;
    presenter().macMicrophoneOpenSettingsPressed();
    EXPECT_EQ(calls, std::vector<std::string>{"openPrivacyPane(" + anchor + ")"});
  }
}

TEST_F(ConnectionPagePresenterTest, ArmingEndsARunningShortcutCaptureFirst) {
  view->connection().isCapturingMacMicrophoneShortcut = true;
  presenter().macMicrophoneArmPressed();
  EXPECT_FALSE(view->connection().isCapturingMacMicrophoneShortcut.get());
  EXPECT_EQ(calls, (std::vector<std::string>{"registerMacMicrophoneShortcutAgain",
                                             "toggleMacMicrophone(connection_page)"}));

  calls.clear();
  presenter().macMicrophoneArmPressed();
  EXPECT_EQ(calls, std::vector<std::string>{"toggleMacMicrophone(connection_page)"});
}

TEST_F(ConnectionPagePresenterTest, TheGestureTextFollowsTheMacMicrophonesGesture) {
  coordinator.audio.microphoneGesture = VoiceGestureMode::toggle;
  settings->voiceAudio().voiceKeyMode = VoiceKeyMode::rightOption;
  const MacMicrophoneControlsPresentation controls = presenter().macMicrophoneControls();
  EXPECT_EQ(controls.gestureKey, "audio.mac_microphone.voice_toggle");
  EXPECT_EQ(controls.voiceKeyKey, "connection.voice_key.mode.right_option");
}

// ---- The audio panel ----

TEST_F(ConnectionPagePresenterTest, WithoutOutputsOnlyNoneIsOfferedAndTheNoticeShows) {
  const AudioPanelPresentation panel = presenter().audioPanel();
  EXPECT_EQ(panel.outputEntries,
            (std::vector<ConnectionPickerEntry>{{text("audio.output.disabled"), ""}}));
  EXPECT_EQ(panel.shownOutput, "");
  EXPECT_TRUE(panel.showsCompatibilityNotice);
  EXPECT_FALSE(panel.outputPickerDisabled);
}

TEST_F(ConnectionPagePresenterTest, ACompatibleOutputFoundByUIDOrNameHidesTheNotice) {
  coordinator.audio.outputs = {{3, "BlackHole2ch_UID", "BlackHole 2ch"}};
  EXPECT_FALSE(presenter().audioPanel().showsCompatibilityNotice);
  coordinator.audio.outputs = {{4, "renamed-uid", "Dunsalo 2ch"}};
  EXPECT_FALSE(presenter().audioPanel().showsCompatibilityNotice);
  coordinator.audio.outputs = {{5, "speakers-uid", "MacBook Speakers"}};
  EXPECT_TRUE(presenter().audioPanel().showsCompatibilityNotice);
}

TEST_F(ConnectionPagePresenterTest, AStoredOutputThatIsNotListedMarksNoEntry) {
  coordinator.audio.outputs = {{5, "speakers-uid", "MacBook Speakers"}};
  settings->voiceAudio().selectedAudioDeviceUID = "speakers-uid";
  EXPECT_EQ(presenter().audioPanel().shownOutput, "speakers-uid");
  settings->voiceAudio().selectedAudioDeviceUID = "gone-uid";
  EXPECT_FALSE(presenter().audioPanel().shownOutput);
}

TEST_F(ConnectionPagePresenterTest, EveryOutputChoiceIsStoredThenApplied) {
  settings->voiceAudio().selectedAudioDeviceUID = "speakers-uid";
  for (const std::string uid : {"", "speakers-uid", "BlackHole2ch_UID"}) {
    calls.clear();
    std::string storedWhenApplied;
    auto watch = settings->voiceAudio().selectedAudioDeviceUID.onDidChange(
        [&](const std::string& stored) { storedWhenApplied = stored; });
    presenter().outputDeviceChosen(uid);
    EXPECT_EQ(settings->voiceAudio().selectedAudioDeviceUID.get(), uid);
    EXPECT_EQ(storedWhenApplied, uid);
    EXPECT_EQ(calls, std::vector<std::string>{"applyAudioSettings(settings_change)"});
  }
}

TEST_F(ConnectionPagePresenterTest, TheOutputPickerIsDisabledWhileTheMacMicrophoneRuns) {
  const std::vector<std::pair<State, bool>> cases = {
      {State::idle(), false},     {State::armed(), false},
      {State::preparing(), true}, {State::recording(), true},
      {State::stopping(), true},  {State::failed(Failure::interrupted), false},
  };
  for (const auto& [state, disabled] : cases) {
    coordinator.audio.microphoneState = state;
    EXPECT_EQ(presenter().audioPanel().outputPickerDisabled, disabled) << state.statusKey();
  }
}

TEST_F(ConnectionPagePresenterTest, TheStatusIsFilledOnlyWhenItCarriesArguments) {
  coordinator.audio.outputStatus = LocalizedMessage{"audio.output.current_format", {}};
  EXPECT_EQ(presenter().audioPanel().statusText, text("audio.output.current_format"));
  ASSERT_NE(text("audio.output.current_format").find('%'), std::string::npos)
      << "the case needs a text holding a format";

  coordinator.audio.outputStatus = LocalizedMessage{"audio.output.current_format", {"Studio"}};
  const std::string filled = presenter().audioPanel().statusText;
  EXPECT_NE(filled.find("Studio"), std::string::npos) << filled;
}

TEST_F(ConnectionPagePresenterTest, ThePanelsButtonsAndSliderGoToTheCoordinator) {
  presenter().refreshDevicesPressed();
  presenter().refreshDevicesPressed();
  presenter().installGuidePressed();
  presenter().outputVolumeChanged(120);
  EXPECT_EQ(calls, (std::vector<std::string>{"refreshAudioDevices", "refreshAudioDevices",
                                             "openDoubaoDriverInstructions",
                                             "updateOutputVolumePercent(120)"}));
}

// ---- The Chromecast remote ----

TEST_F(ConnectionPagePresenterTest, TheVoiceModePickerOffersToggleOnlyWithTheCapability) {
  coordinator.chromecast.supportsToggleVoice = false;
  ChromecastVoiceModePresentation control = presenter().chromecastVoiceMode();
  EXPECT_EQ(control.modes, std::vector{Mode::hold});
  coordinator.chromecast.supportsToggleVoice = true;
  control = presenter().chromecastVoiceMode();
  EXPECT_EQ(control.modes, (std::vector{Mode::toggle, Mode::hold}));
}

TEST_F(ConnectionPagePresenterTest, TheVoiceModePickerShowsTheStoredModeWhenOffered) {
  settings->voiceAudio().chromecastVoiceMode = Mode::toggle;
  EXPECT_EQ(presenter().chromecastVoiceMode().shown, Mode::toggle);
  settings->voiceAudio().chromecastVoiceMode = Mode::hold;
  EXPECT_EQ(presenter().chromecastVoiceMode().shown, Mode::hold);
  // A stored toggle the selected remote cannot do shows the one mode offered.
  settings->voiceAudio().chromecastVoiceMode = Mode::toggle;
  coordinator.chromecast.supportsToggleVoice = false;
  EXPECT_EQ(presenter().chromecastVoiceMode().shown, Mode::hold);
}

TEST_F(ConnectionPagePresenterTest, WithSupportOffThePickerIsDisabledButReconnectStillWorks) {
  settings->preferences().chromecastEnabled = false;
  EXPECT_TRUE(presenter().chromecastVoiceMode().disabled);
  presenter().reconnectChromecastPressed();
  EXPECT_EQ(calls, std::vector<std::string>{"reconnectChromecast"});
  settings->preferences().chromecastEnabled = true;
  EXPECT_FALSE(presenter().chromecastVoiceMode().disabled);
}

TEST_F(ConnectionPagePresenterTest, EveryModeChoiceIsWrittenThenTheRuntimeSynchronised) {
  settings->voiceAudio().chromecastVoiceMode = Mode::toggle;
  for (const Mode mode : {Mode::toggle, Mode::hold, Mode::hold}) {
    calls.clear();
    const std::size_t writesBefore = domain.writeCount("chromecast.voiceMode");
    std::size_t writesWhenSynchronised = 0;
    coordinator.chromecast.onRecord = [&] {
      writesWhenSynchronised = domain.writeCount("chromecast.voiceMode");
    };
    presenter().chromecastVoiceModeChosen(mode);
    EXPECT_EQ(settings->voiceAudio().chromecastVoiceMode.get(), mode);
    EXPECT_EQ(writesWhenSynchronised, writesBefore + 1) << "written before the runtime follows";
    EXPECT_EQ(domain.defaults.string("chromecast.voiceMode"),
              std::optional<std::string>(lumaro::toRaw(mode)));
    EXPECT_EQ(calls, std::vector<std::string>{"syncChromecastRuntimeState"});
  }
}

TEST_F(ConnectionPagePresenterTest, OnlyAConnectedLinkIsGreen) {
  const std::vector<std::pair<Link, const char*>> cases = {
      {Link::Unsupported{"no voice"}, "chromecast.status.unsupported"},
      {Link::Unavailable{}, "chromecast.status.unavailable"},
      {Link::Disabled{}, "chromecast.status.disabled"},
      {Link::Searching{}, "chromecast.status.searching"},
      {Link::Connecting{}, "chromecast.status.connecting"},
      {Link::Unauthorized{}, "chromecast.status.unauthorized"},
      {Link::Disconnected{}, "chromecast.status.disconnected"},
  };
  for (const auto& [link, key] : cases) {
    coordinator.chromecast.chromecastLink = link;
    const ChromecastCardPresentation card = presenter().chromecastCard();
    EXPECT_EQ(card.statusKey, key);
    EXPECT_EQ(card.tint, ColorSpec::system(SystemColor::orange)) << key;
  }
  coordinator.chromecast.chromecastLink = Link::Connected{"x"};
  EXPECT_EQ(presenter().chromecastCard().statusKey, "chromecast.status.connected");
  EXPECT_EQ(presenter().chromecastCard().tint, ColorSpec::system(SystemColor::green));
}

// ---- The page ----

TEST_F(ConnectionPagePresenterTest, TheWarningsDifferOnlyInTheirMessage) {
  EXPECT_FALSE(presenter().page().warningMessageKey);
  coordinator.connection.voiceKeyWarning = ConnectionVoiceKeyWarning::karabiner;
  EXPECT_EQ(presenter().page().warningMessageKey,
            "connection.voice_key_compatibility.karabiner_detail");
  coordinator.connection.voiceKeyWarning = ConnectionVoiceKeyWarning::otherInputTool;
  EXPECT_EQ(presenter().page().warningMessageKey,
            "connection.voice_key_compatibility.other_detail");
}

TEST_F(ConnectionPagePresenterTest, TheCardShowsWithTheHIDInterfaceOrAConnectedLink) {
  struct Case {
    std::optional<bool> hid;
    Link link;
    bool shown;
  };
  const std::vector<Case> cases = {
      {true, Link::Disconnected{}, true},  {std::nullopt, Link::Connecting{}, false},
      {false, Link::Connected{"x"}, true}, {std::nullopt, Link::Connected{"x"}, true},
      {false, Link::Searching{}, false},
  };
  for (const Case& c : cases) {
    coordinator.chromecast.chromecastHID = c.hid;
    coordinator.chromecast.chromecastLink = c.link;
    EXPECT_EQ(presenter().page().showsChromecastCard, c.shown) << c.link.localizationKey();
  }
}

TEST_F(ConnectionPagePresenterTest, ARecheckIsRefusedBeforeStartAndWhileVoiceStreams) {
  coordinator.connection.started = false;
  presenter().recheckPressed();
  coordinator.connection.started = true;
  coordinator.connection.streaming = true;
  presenter().recheckPressed();
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(log.linesStartingWith("HID USER_RECHECK").empty());

  coordinator.connection.streaming = false;
  presenter().recheckPressed();
  EXPECT_EQ(log.linesStartingWith("HID USER_RECHECK"),
            std::vector<std::string>{"HID USER_RECHECK requested"});
  EXPECT_EQ(calls, (std::vector<std::string>{"applyHIDSettings(true, true)",
                                             "refreshVoiceKeyCompatibilityWarning"}));
}

TEST_F(ConnectionPagePresenterTest, EachAppearanceRefreshesDiscoveryOnceStarted) {
  coordinator.connection.started = false;
  presenter().appeared();
  EXPECT_EQ(calls, std::vector<std::string>{"refreshVoiceKeyCompatibilityWarning"});

  calls.clear();
  coordinator.connection.started = true;
  presenter().appeared();
  presenter().appeared();
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "refreshBluetoothDiscovery(false)", "refreshVoiceKeyCompatibilityWarning",
                       "refreshBluetoothDiscovery(false)", "refreshVoiceKeyCompatibilityWarning"}));
}

}  // namespace
}  // namespace kestrune
