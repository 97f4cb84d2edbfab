// The decisions of the mapping page's gesture timing section and voice settings panel: when the
// timing can be saved, what the learning card's status line, tiles and buttons show for a run of
// the selected model, of another model and without a connected remote, what each control of the
// voice panel shows for each kind of remote and voice-key mode, and the actions of both over a
// recording coordinator and an in-memory settings store.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "Kestrune/settings_window/ports/SettingsWindowPorts.h"
#include "Kestrune/settings_window/views/MappingGestureTimingPresenter.h"
#include "Kestrune/settings_window/views/MappingVoiceSettingsPresenter.h"
#include "tests/support/StringTables.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune {
namespace {

using Model = XiaomiRemoteModel;
using Step = RemoteButtonGestureLearningStep;
using test::profileUuid;
using test::remoteProfile;

RemoteButtonGestureLearningStatus runAt(Step step, std::optional<Model> model) {
  RemoteButtonGestureLearningStatus status;
  status.step = step;
  status.model = model;
  if (step != Step::idle && step != Step::singleClick) {
    status.singleClickMilliseconds = 140;
  }
  if (step == Step::longPress || step == Step::complete) {
    status.doubleClickMilliseconds = 180;
  }
  if (step == Step::complete) {
    status.longPressMilliseconds = 620;
  }
  return status;
}

GestureTimingSectionInputs connectedRC001() {
  GestureTimingSectionInputs inputs;
  inputs.model = Model::rc001;
  inputs.connected = true;
  return inputs;
}

// ---- Saving the timing ----

TEST(GestureTimingSave, IsEnabledForAValidChangedDraftOrAnUnsavedLearningResult) {
  struct Case {
    const char* name;
    std::optional<Model> model;
    RemoteButtonGestureTiming draft;
    bool hasResult;
    bool confirmed;
    bool enabled;
  };
  const RemoteButtonGestureTiming stored{};
  for (const Case& c : std::vector<Case>{
           {"a changed double click", Model::rc001, {350, 550, std::nullopt}, false, false, true},
           {"a repeat start added", Model::rc001, {300, 550, 100}, false, false, true},
           {"moved back to the stored value", Model::rc001, stored, false, false, false},
           {"a result equal to the stored value", Model::rc001, stored, true, false, true},
           {"that result once saved", Model::rc001, stored, true, true, false},
           {"the unknown model", Model::unknown, {350, 550, std::nullopt}, false, false, false},
           {"no remote", std::nullopt, {350, 550, std::nullopt}, true, false, false},
           {"a repeat start of 30", Model::rc001, {300, 550, 30}, false, false, false},
           {"a double click off the steps",
            Model::rc001,
            {325, 550, std::nullopt},
            false,
            false,
            false},
       }) {
    SCOPED_TRACE(c.name);
    GestureTimingSectionInputs inputs;
    inputs.model = c.model;
    inputs.stored = stored;
    inputs.draft = c.draft;
    inputs.hasLearningResult = c.hasResult;
    inputs.saveConfirmed = c.confirmed;
    EXPECT_EQ(gestureTimingSaveEnabled(inputs), c.enabled);
    EXPECT_EQ(gestureTimingSection(inputs).saveEnabled, c.enabled);
  }
}

TEST(GestureTimingSave, TheLineSaysSavedOnlyWhileConfirmed) {
  GestureTimingSectionInputs inputs = connectedRC001();
  EXPECT_EQ(gestureTimingSection(inputs).saveLineKey, "button_mapping.timing_save_hint");
  inputs.saveConfirmed = true;
  EXPECT_EQ(gestureTimingSection(inputs).saveLineKey, "button_mapping.timing_saved");
  EXPECT_TRUE(gestureTimingSection(inputs).saveConfirmed);
}

TEST(GestureTimingSlider, RoundsTheSlidersRealValueToTheNearestMillisecond) {
  EXPECT_EQ(gestureTimingSliderValue(249.6), 250);
  EXPECT_EQ(gestureTimingSliderValue(350.4), 350);
  EXPECT_EQ(gestureTimingSliderValue(1000.0), 1000);
}

// ---- The learning card ----

TEST(GestureLearningCard, ARunOfTheSelectedModelMarksItsStepAndOnlyRestartCanBePressed) {
  GestureTimingSectionInputs inputs = connectedRC001();
  inputs.status = runAt(Step::doubleClick, Model::rc001);
  const GestureTimingSectionPresentation shown = gestureTimingSection(inputs);
  EXPECT_EQ(shown.status, (LearningStatusLine{"button_mapping.learning.progress", 2}));
  EXPECT_FALSE(shown.startEnabled);
  EXPECT_TRUE(shown.restartEnabled);
  EXPECT_EQ(shown.availabilityKey, std::nullopt);
  EXPECT_EQ(shown.tiles[0],
            (LearningMeasurementTile{1, "button_mapping.learning.single",
                                     "button_mapping.learning.single_hint", 140, false}));
  EXPECT_EQ(shown.tiles[1],
            (LearningMeasurementTile{2, "button_mapping.learning.double",
                                     "button_mapping.learning.double_hint", std::nullopt, true}));
  EXPECT_EQ(shown.tiles[2],
            (LearningMeasurementTile{3, "button_mapping.learning.long",
                                     "button_mapping.learning.long_hint", std::nullopt, false}));
}

TEST(GestureLearningCard, TheStatusLineAndButtonsFollowTheStep) {
  struct Case {
    Step step;
    LearningStatusLine line;
    bool start;
    bool restart;
  };
  const char* progress = "button_mapping.learning.progress";
  for (const Case& c : std::vector<Case>{
           {Step::idle, {"button_mapping.learning.not_started", std::nullopt}, true, false},
           {Step::singleClick, {progress, 1}, false, true},
           {Step::doubleClick, {progress, 2}, false, true},
           {Step::longPress, {progress, 3}, false, true},
           {Step::complete, {"button_mapping.learning.complete", std::nullopt}, true, true},
       }) {
    SCOPED_TRACE(lumaro::toRaw(c.step));
    GestureTimingSectionInputs inputs = connectedRC001();
    inputs.status = runAt(c.step, Model::rc001);
    const auto shown = gestureTimingSection(inputs);
    EXPECT_EQ(shown.status, c.line);
    EXPECT_EQ(shown.startEnabled, c.start);
    EXPECT_EQ(shown.restartEnabled, c.restart);
  }
}

TEST(GestureLearningCard, AnotherModelsRunShowsNothingAndLeavesStartEnabled) {
  GestureTimingSectionInputs inputs = connectedRC001();
  inputs.status = runAt(Step::longPress, Model::rc003);
  const auto shown = gestureTimingSection(inputs);
  EXPECT_EQ(shown.status.key, "button_mapping.learning.not_started");
  for (const LearningMeasurementTile& tile : shown.tiles) {
    EXPECT_EQ(tile.milliseconds, std::nullopt);
    EXPECT_FALSE(tile.current);
  }
  EXPECT_TRUE(shown.startEnabled);
  EXPECT_FALSE(shown.restartEnabled);
}

TEST(GestureLearningCard, SaysWhyLearningCannotStart) {
  // A known model whose remote is not connected: learning waits for it, saving does not.
  GestureTimingSectionInputs disconnected = connectedRC001();
  disconnected.connected = false;
  disconnected.draft = {400, 550, std::nullopt};
  auto shown = gestureTimingSection(disconnected);
  EXPECT_EQ(shown.availabilityKey, "button_mapping.learning.disconnected");
  EXPECT_FALSE(shown.startEnabled);
  EXPECT_FALSE(shown.restartEnabled);
  EXPECT_TRUE(shown.saveEnabled);

  for (const std::optional<Model> model : {std::optional<Model>(), std::optional(Model::unknown)}) {
    GestureTimingSectionInputs inputs;
    inputs.model = model;
    inputs.connected = true;
    inputs.status = runAt(Step::complete, model);
    shown = gestureTimingSection(inputs);
    EXPECT_EQ(shown.availabilityKey, "button_mapping.learning.unavailable");
    EXPECT_FALSE(shown.startEnabled);
    EXPECT_FALSE(shown.restartEnabled);
    EXPECT_FALSE(shown.saveEnabled);
  }
}

// ---- The voice settings panel ----

TEST(MappingVoiceSettings, ShowsTheControlsEachRemoteAndPageCallsFor) {
  struct Case {
    const char* name;
    std::optional<Model> model;
    SelectedRemoteVoiceCapabilities capabilities;
    bool includeSiriScrollArrow;
    bool chromecast;
    bool fnTap;
    bool scrollArrow;
  };
  for (const Case& c : std::vector<Case>{
           {"rc001", Model::rc001, {}, false, false, true, false},
           {"a Siri Remote, the arrow offered",
            Model::appleSiriRemoteA2854,
            {false, true},
            true,
            false,
            true,
            true},
           {"a Siri Remote, the arrow not offered",
            Model::appleSiriRemoteA2854,
            {false, true},
            false,
            false,
            true,
            false},
           {"a toggling Chromecast remote",
            Model::chromecastVoiceRemote,
            {true, false},
            false,
            true,
            false,
            false},
           {"a holding Chromecast remote",
            Model::chromecastVoiceRemote,
            {},
            false,
            true,
            true,
            false},
           {"no remote, capabilities left over",
            std::nullopt,
            {true, true},
            true,
            false,
            true,
            false},
       }) {
    SCOPED_TRACE(c.name);
    MappingVoiceSettingsInputs inputs;
    inputs.model = c.model;
    inputs.capabilities = c.capabilities;
    inputs.includeSiriScrollArrow = c.includeSiriScrollArrow;
    const MappingVoiceSettingsPresentation shown = mappingVoiceSettings(inputs);
    EXPECT_EQ(shown.isChromecast, c.chromecast);
    EXPECT_EQ(shown.showsChromecastVoiceMode, c.chromecast);
    EXPECT_EQ(shown.showsFnTap, c.fnTap);
    EXPECT_EQ(shown.showsScrollArrow, c.scrollArrow);
  }
  for (const Model model : lumaro::allCases<Model>()) {
    EXPECT_EQ(isChromecastVoiceRemote(model), model == Model::chromecastVoiceRemote)
        << lumaro::toRaw(model);
  }
  EXPECT_FALSE(isChromecastVoiceRemote(std::nullopt));
}

TEST(MappingVoiceSettings, AModeOtherThanFnRaisesTheNoticeAndGreysTheFnTapSwitch) {
  MappingVoiceSettingsInputs inputs;
  inputs.model = Model::rc001;
  inputs.voiceKeyMode = VoiceKeyMode::leftOption;
  auto shown = mappingVoiceSettings(inputs);
  EXPECT_EQ(shown.mismatchMode, VoiceKeyMode::leftOption);
  EXPECT_FALSE(shown.fnTapEnabled);
  EXPECT_DOUBLE_EQ(shown.fnTapOpacity, 0.55);
  ASSERT_EQ(shown.segments.size(), 5u);
  EXPECT_EQ(shown.segments[3],
            (VoiceKeyModeSegment{VoiceKeyMode::leftOption, "connection.voice_key.mode.left_option",
                                 true}));
  EXPECT_FALSE(shown.segments[0].selected);

  inputs.voiceKeyMode = VoiceKeyMode::function;
  shown = mappingVoiceSettings(inputs);
  EXPECT_EQ(shown.mismatchMode, std::nullopt);
  EXPECT_TRUE(shown.fnTapEnabled);
  EXPECT_DOUBLE_EQ(shown.fnTapOpacity, 1);
  EXPECT_EQ(shown.segments[0].mode, VoiceKeyMode::function);
  EXPECT_TRUE(shown.segments[0].selected);
}

// ---- The keys both tables hold ----

TEST(GestureTimingAndVoiceKeys, EveryKeyTheTablesFormIsInBothStringTables) {
  std::set<std::string> keys;
  for (const Step step : lumaro::allCases<Step>()) {
    for (const std::optional<Model> model :
         {std::optional<Model>(), std::optional(Model::rc001), std::optional(Model::unknown)}) {
      for (const bool flag : {false, true}) {
        GestureTimingSectionInputs inputs;
        inputs.model = model;
        inputs.status = runAt(step, model);
        inputs.connected = flag;
        inputs.saveConfirmed = flag;
        const GestureTimingSectionPresentation shown = gestureTimingSection(inputs);
        keys.insert(std::string(shown.saveLineKey));
        keys.insert(std::string(shown.status.key));
        if (shown.availabilityKey) {
          keys.insert(std::string(*shown.availabilityKey));
        }
        for (const LearningMeasurementTile& tile : shown.tiles) {
          keys.insert(std::string(tile.titleKey));
          keys.insert(std::string(tile.hintKey));
        }
      }
    }
  }
  for (const VoiceKeyModeSegment& segment : mappingVoiceSettings({}).segments) {
    keys.insert(segment.titleKey);
  }
  // Two save lines, three status lines, two availability lines, six tile texts, five modes.
  EXPECT_EQ(keys.size(), 2u + 3u + 2u + 6u + 5u);
  const test::StringTable english = test::englishStringTable();
  const test::StringTable chinese = test::chineseStringTable();
  for (const std::string& key : keys) {
    EXPECT_TRUE(english.contains(key)) << key;
    EXPECT_TRUE(chinese.contains(key)) << key;
  }
}

// ---- The actions, over a window ----

class MappingGestureTimingActionsTest : public test::SettingsViewTest {
 protected:
  MappingGestureTimingActionsTest() {
    settings->profiles().remoteDeviceProfiles = {remoteProfile(1, Model::rc001),
                                                 remoteProfile(2, Model::unknown)};
    settings->profiles().selectRemoteProfile(profileUuid(1));
    makeView();
    view->loadGestureTimingDraft();
  }

  MappingGestureTimingPresenter gesture() {
    return MappingGestureTimingPresenter(view->ports().mapping);
  }
  MappingVoiceSettingsPresenter voice() {
    return MappingVoiceSettingsPresenter(view->ports().mapping);
  }
  SettingsMappingPage& page() { return view->mapping(); }
};

TEST_F(MappingGestureTimingActionsTest, TheSectionReadsTheWindowAndTheStore) {
  settings->interaction().setButtonGestureTiming({250, 700, std::nullopt}, Model::rc001);
  view->loadGestureTimingDraft();
  coordinator.connection.connectedIDs = {profileUuid(1)};
  coordinator.mapping.learningStatus = runAt(Step::singleClick, Model::rc001);
  GestureTimingSectionInputs inputs = gesture().inputs();
  EXPECT_EQ(inputs.model, Model::rc001);
  EXPECT_TRUE(inputs.connected);
  EXPECT_EQ(inputs.stored, (RemoteButtonGestureTiming{250, 700, std::nullopt}));
  EXPECT_EQ(inputs.draft, inputs.stored);
  EXPECT_EQ(gesture().statusText(gesture().section().status), "Step 1 of 3");
  EXPECT_EQ(gesture().tileTitle(gesture().section().tiles[1]), "2/3 · Double click");
  EXPECT_EQ(gesture().millisecondsText(250), "250 ms");

  settings->profiles().selectedRemoteProfileID = std::nullopt;
  view->loadGestureTimingDraft();
  inputs = gesture().inputs();
  EXPECT_EQ(inputs.model, std::nullopt);
  EXPECT_FALSE(inputs.connected);
  EXPECT_EQ(inputs.stored, RemoteButtonGestureTiming{});
  EXPECT_EQ(inputs.draft, (RemoteButtonGestureTiming{300, 550, std::nullopt}));
}

TEST_F(MappingGestureTimingActionsTest, AMoveEditsTheDraftAndASaveStoresItForTheModel) {
  gesture().savePressed();
  ASSERT_TRUE(page().gestureTimingSaveConfirmed.get());
  gesture().doubleClickMoved(349.7);
  gesture().longPressMoved(800.2);
  EXPECT_EQ(page().gestureTimingDraft.get(), (RemoteButtonGestureTiming{350, 800, std::nullopt}));
  EXPECT_FALSE(page().gestureTimingSaveConfirmed.get());
  EXPECT_EQ(settings->interaction().buttonGestureTiming(Model::rc001), RemoteButtonGestureTiming{});

  gesture().savePressed();
  EXPECT_EQ(settings->interaction().buttonGestureTiming(Model::rc001),
            (RemoteButtonGestureTiming{350, 800, std::nullopt}));
  EXPECT_TRUE(page().gestureTimingSaveConfirmed.get());
  EXPECT_FALSE(gesture().section().saveEnabled);
}

TEST_F(MappingGestureTimingActionsTest, TheUnknownModelSavesNothing) {
  settings->profiles().selectRemoteProfile(profileUuid(2));
  view->loadGestureTimingDraft();
  gesture().doubleClickMoved(400);
  gesture().savePressed();
  EXPECT_FALSE(page().gestureTimingSaveConfirmed.get());
  EXPECT_EQ(settings->interaction().buttonGestureTiming(Model::rc001), RemoteButtonGestureTiming{});
}

TEST_F(MappingGestureTimingActionsTest, EitherLearningButtonDropsTheConfirmationAndStartsLearning) {
  page().gestureTimingSaveConfirmed = true;
  gesture().learningPressed();
  EXPECT_FALSE(page().gestureTimingSaveConfirmed.get());
  EXPECT_EQ(calls, std::vector<std::string>{"startButtonGestureLearning"});
}

TEST_F(MappingGestureTimingActionsTest, TheVoiceControlsAskTheCoordinator) {
  voice().voiceKeyModeChosen(VoiceKeyMode::rightCommand);
  voice().mismatchActionPressed();
  voice().fnTapSwitched(true);
  EXPECT_EQ(calls,
            (std::vector<std::string>{"setVoiceKeyMode(right_command)", "setVoiceKeyMode(fn)",
                                      "setVoiceFnTapModeEnabled(true)"}));
  // The coordinator decides: nothing was stored here.
  EXPECT_EQ(settings->voiceAudio().voiceKeyMode.get(), VoiceKeyMode::function);
  EXPECT_FALSE(settings->voiceAudio().voiceFnTapModeEnabled.get());

  voice().scrollArrowSwitched(true);
  EXPECT_TRUE(settings->preferences().siriRemoteScrollArrowReversed.get());
  EXPECT_EQ(voice().mismatchTitle(VoiceKeyMode::leftOption),
            texts.formatted("connection.voice_key_mode.mismatch.title",
                            {texts.text("connection.voice_key.mode.left_option")}));
}

TEST_F(MappingGestureTimingActionsTest, RestoreDefaultsResetsTheBindingsUnlessAProfileIsEdited) {
  const ButtonAction defaultAction =
      settings->profiles().configuredAction(RemoteButton::ok, ButtonTrigger::singleClick).action;
  ConfiguredButtonAction copy;
  copy.action = ButtonAction::commandCopy;
  settings->profiles().setBaseBinding(copy, RemoteButton::ok, ButtonTrigger::singleClick,
                                      profileUuid(1));
  page().selectedRemoteButton = RemoteButton::up;
  page().editingMappingProfileID = profileUuid(9);
  EXPECT_FALSE(voice().panel(false).restoreDefaultsEnabled);
  voice().restoreDefaultsPressed();
  EXPECT_EQ(page().selectedRemoteButton.get(), RemoteButton::up);
  EXPECT_EQ(
      settings->profiles().configuredAction(RemoteButton::ok, ButtonTrigger::singleClick).action,
      ButtonAction::commandCopy);

  page().editingMappingProfileID = std::nullopt;
  log.clear();
  EXPECT_TRUE(voice().panel(false).restoreDefaultsEnabled);
  voice().restoreDefaultsPressed();
  EXPECT_EQ(page().selectedRemoteButton.get(), RemoteButton::ok);
  EXPECT_EQ(
      settings->profiles().configuredAction(RemoteButton::ok, ButtonTrigger::singleClick).action,
      defaultAction);
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace kestrune
