// The voice test's page and its transcript editor on Qt's offscreen platform, over a controller on
// a simulated Mac (a settings store in memory, a recording coordinator, a virtual main queue) and
// the application's own string tables: the editor's focus requests (pending without a window,
// while inactive and until the window is in front; once per counter value), its commit of an
// input method's preedit (its log line checked against the onboarding's log grammar), its
// snapshots on activation changes, its placeholder and what counts as typed by hand; the page
// kept with its editor across builds and asking for the focus at each showing; its status row,
// retry and copy; the audio-output row and the confirmation card for each tool; and renders of
// the page idle and after a voice without samples, light and dark, compared with their reviewed
// references (references/) and kept under the build folder (renders/onboarding/).

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTextCursor>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"
#include "Kestrune/onboarding_controller/views/OnboardingTranscriptEditor.h"
#include "Kestrune/onboarding_controller/views/OnboardingView.h"
#include "Kestrune/onboarding_controller/views/OnboardingVoiceTestPage.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Render.h"
#include "ViewKit/Slider.h"
#include "ViewKit/Surface.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Symbols.h"
#include "ViewKit/Text.h"
#include "ViewKit/Toggle.h"
#include "tests/Kestrune/onboarding_controller/views/OnboardingWindowTest.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/onboarding_controller/OnboardingLogGrammar.h"

// Named apart from the other view tests it is compiled with.
namespace kestrune::voice_test_page_tests {
namespace {

using lumaro::viewkit::Appearance;
using lumaro::viewkit::Button;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::SymbolImage;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;
using lumaro::viewkit::Toggle;
using Snapshot = OnboardingTranscriptFocusSnapshot;
using Lines = std::vector<std::string>;

const AudioDeviceInfo kDunsalo{9, "Dunsalo2ch_UID", "Dunsalo 2ch"};

using test::find;

// Counts the focus-in events of a widget.
class FocusInCounter final : public QObject {
 public:
  explicit FocusInCounter(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    count += event->type() == QEvent::FocusIn ? 1 : 0;
    return false;
  }
};

// Shows a window and brings it in front.
void showActive(QWidget& window) {
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

void sendPreedit(QWidget* editor, const QString& preedit) {
  QInputMethodEvent event(preedit, {});
  QApplication::sendEvent(editor, &event);
}

// ---- The editor alone ----

class OnboardingTranscriptEditorTest : public test::OnboardingWindowTest {
 protected:
  OnboardingTranscriptEditorTest() {
    host_.resize(420, 160);
    // The other field comes first, so that the window gives it the focus of its own accord.
    other_ = new QLineEdit(&host_);
    editor_ = new OnboardingTranscriptEditor(window_.queue, &host_);
    editor_->setPlaceholder("Your words appear here");
    lumaro::viewkit::Stack::vertical(&host_, 0, Qt::Alignment()).add(other_).add(editor_, 1);
    focusIns_ = std::make_unique<FocusInCounter>(editor_);
  }

  void update() {
    if (!textHeard_.isActive()) {
      textHeard_ = editor_->textStateChanged().connect(
          [this](std::string_view text) { reported_.emplace_back(text); });
      focusHeard_ = editor_->focusStateChanged().connect(
          [this](const Snapshot& snapshot) { snapshots_.push_back(snapshot); });
    }
    editor_->updateFields({
        .text = lumaro::viewkit::Binding<std::string>::over(text_),
        .focusRequest = focusRequest_,
        .isActive = active_,
        .commitRequest = commitRequest_,
    });
  }
  void settle() {
    window_.settle();
    QApplication::processEvents();
  }

  QWidget host_;
  QLineEdit* other_ = nullptr;
  OnboardingTranscriptEditor* editor_ = nullptr;
  std::unique_ptr<FocusInCounter> focusIns_;
  std::string text_;
  std::int64_t focusRequest_ = 0;
  bool active_ = true;
  std::int64_t commitRequest_ = 0;
  Lines reported_;
  std::vector<Snapshot> snapshots_;
  lumaro::Subscription textHeard_;
  lumaro::Subscription focusHeard_;
};

TEST_F(OnboardingTranscriptEditorTest, aRequestWithoutAWindowIsAppliedOnceWhenShownInFront) {
  focusRequest_ = 1;
  update();
  EXPECT_FALSE(editor_->hasFocus());
  showActive(host_);
  settle();
  EXPECT_TRUE(editor_->hasFocus());
  EXPECT_EQ(focusIns_->count, 1);

  // The same value in many updates does not take the focus back.
  other_->setFocus();
  for (int i = 0; i < 3; ++i) {
    update();
  }
  settle();
  EXPECT_TRUE(other_->hasFocus());
  EXPECT_EQ(focusIns_->count, 1);

  // A new value does.
  focusRequest_ = 2;
  update();
  EXPECT_TRUE(editor_->hasFocus());
  EXPECT_EQ(focusIns_->count, 2);
}

TEST_F(OnboardingTranscriptEditorTest, aRequestWaitsWhileInactiveAndWhileTheWindowIsBehind) {
  showActive(host_);
  other_->setFocus();
  ASSERT_TRUE(other_->hasFocus());
  active_ = false;
  focusRequest_ = 1;
  update();
  EXPECT_FALSE(editor_->hasFocus());
  active_ = true;
  update();
  EXPECT_TRUE(editor_->hasFocus());

  // Another window in front: the request waits for ours to come back.
  other_->setFocus();
  QWidget another;
  showActive(another);
  focusRequest_ = 2;
  update();
  EXPECT_FALSE(editor_->hasFocus());
  showActive(host_);
  settle();
  EXPECT_TRUE(editor_->hasFocus());
  const int focused = focusIns_->count;
  update();
  EXPECT_EQ(focusIns_->count, focused) << "applied once";
}

TEST_F(OnboardingTranscriptEditorTest, activationChangesReportOneSnapshotEachAndNoRepeats) {
  focusRequest_ = 1;
  update();
  showActive(host_);
  settle();
  ASSERT_FALSE(snapshots_.empty());
  EXPECT_EQ(snapshots_.back(), (Snapshot{true, true, true}));
  snapshots_.clear();

  QWidget another;
  showActive(another);
  settle();
  EXPECT_EQ(snapshots_, (std::vector<Snapshot>{{true, false, true}}));
  showActive(host_);
  settle();
  EXPECT_EQ(snapshots_, (std::vector<Snapshot>{{true, false, true}, {true, true, true}}));

  // Unchanged: nothing more, however often the page updates.
  update();
  update();
  settle();
  EXPECT_EQ(snapshots_.size(), 2U);

  // Hidden, the editor is out of its window.
  host_.hide();
  settle();
  EXPECT_EQ(snapshots_.back(), (Snapshot{false, false, false}));
}

TEST_F(OnboardingTranscriptEditorTest, aSnapshotIsDeliveredOnALaterTurnAndNeverAfterTheEditor) {
  update();
  showActive(host_);
  EXPECT_TRUE(snapshots_.empty()) << "not before the main queue turns";
  settle();
  EXPECT_FALSE(snapshots_.empty());
  snapshots_.clear();
  host_.hide();
  delete editor_;
  settle();
  EXPECT_TRUE(snapshots_.empty());
}

TEST_F(OnboardingTranscriptEditorTest, aCommitTurnsThePreeditIntoTextReportsAndBindsItOnce) {
  update();
  showActive(host_);
  editor_->setFocus();
  sendPreedit(editor_, "你好");
  ASSERT_TRUE(editor_->hasMarkedText());
  EXPECT_EQ(editor_->toPlainText(), "") << "the preedit is not the editor's text yet";
  EXPECT_FALSE(editor_->placeholderShown()) << "the preedit covers the empty field";

  // The binding changing meanwhile leaves the preedit alone.
  text_ = "earlier words";
  update();
  EXPECT_EQ(editor_->toPlainText(), "");
  EXPECT_EQ(editor_->markedText(), "你好");
  text_.clear();

  reported_.clear();
  lumaro::ScopedLogCapture log;
  commitRequest_ = 1;
  update();
  EXPECT_FALSE(editor_->hasMarkedText());
  EXPECT_EQ(editor_->toPlainText(), "你好");
  EXPECT_EQ(reported_, Lines{"你好"});
  EXPECT_EQ(text_, "你好");
  EXPECT_EQ(log.linesStartingWith("ONBOARDING TRANSCRIPT"),
            Lines{"ONBOARDING TRANSCRIPT marked_text_commit=true"});
  test::expectEveryLineFitsTheGrammar(log.lines(), "ONBOARDING TRANSCRIPT marked_text_commit");

  // Without a preedit a new request commits nothing and writes nothing.
  commitRequest_ = 2;
  update();
  EXPECT_EQ(log.linesStartingWith("ONBOARDING TRANSCRIPT").size(), 1U);
  EXPECT_EQ(reported_, Lines{"你好"});
}

TEST_F(OnboardingTranscriptEditorTest, thePlaceholderShowsOnlyOverAnEmptyTranscript) {
  update();
  EXPECT_TRUE(editor_->placeholderShown());
  text_ = " ";
  update();
  EXPECT_FALSE(editor_->placeholderShown()) << "one space is not empty";
  EXPECT_EQ(editor_->toPlainText(), " ");
  text_.clear();
  update();
  EXPECT_TRUE(editor_->placeholderShown());
}

TEST_F(OnboardingTranscriptEditorTest, anEditIsReportedAndBoundTextFromTheBindingIsNot) {
  update();
  showActive(host_);
  editor_->setFocus();
  text_ = "set by the program";
  update();
  EXPECT_TRUE(reported_.empty());
  QTest::keyClicks(editor_, "!");
  EXPECT_EQ(reported_, Lines{"set by the program!"});
  EXPECT_EQ(text_, "set by the program!");
}

// ---- The page in the window ----

class OnboardingVoiceTestPageTest : public test::OnboardingWindowTest {
 protected:
  OnboardingVoiceTestPageTest() {
    window_.coordinator.devices = std::vector{kDunsalo};
    settings().voiceAudio().selectedAudioDeviceUID = kDunsalo.uid;
    settings().onboarding().setOnboardingControlSource(OnboardingControlSource::xiaomiRemote);
    settings().onboarding().setOnboardingVoiceTool(OnboardingVoiceTool::doubao);
    settings().onboarding().setOnboardingStep(OnboardingStep::voiceTest);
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
  void arrange(const std::function<void(OnboardingControllerState&)>& change) {
    window_.arrange(change);
    settle();
  }
  void failWith(FirstUseVoiceAttemptResult result) {
    arrange([result](OnboardingControllerState& state) {
      state.voiceAttempt.attemptID = 1;
      state.voiceAttempt.phase = FirstUseVoiceAttemptPhase::failed;
      state.voiceAttempt.result = result;
    });
  }
  QWidget* page() const { return find<QWidget>(view_.get(), "onboarding.page.voiceTest"); }
  OnboardingTranscriptEditor* editor() const {
    return find<OnboardingTranscriptEditor>(view_.get(), "onboarding.voice-test.transcript");
  }
  QWidget* card() const { return find<QWidget>(page(), "onboarding.voice-test.confirmationCard"); }
  QWidget* statusRow() const { return find<QWidget>(page(), "onboarding.voice-test.status"); }
  std::string textOf(const QWidget* root, const char* name = "text") const {
    const Text* found = find<Text>(root, name);
    return found != nullptr ? found->text().toStdString() : "<none>";
  }
  std::string toggleText(const char* id) const {
    const Toggle* toggle = find<Toggle>(card(), id);
    return toggle != nullptr ? textOf(toggle) : "<none>";
  }
};

TEST_F(OnboardingVoiceTestPageTest, thePageKeepsItsEditorAcrossBuildsAndTheEditorTakesTheFocus) {
  OnboardingView& view = makeView();
  showActive(view);
  settle();
  QPointer<OnboardingTranscriptEditor> first = editor();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->hasFocus());
  EXPECT_TRUE(controller().state().transcriptFirstResponder);

  // Builds after changes of the state, the coordinator and the settings keep it, focused.
  controller().setTranscript("hello");
  coordinator().samplesReceived = true;
  settings().onboarding().setOnboardingPreferredGesture(VoiceGestureMode::toggle);
  settle();
  EXPECT_EQ(editor(), first.data());
  EXPECT_TRUE(first->hasFocus());
  EXPECT_EQ(first->toPlainText(), "hello");
  EXPECT_TRUE(controller().state().transcriptFirstResponder);

  // Another page drops it; the voice test shown again has a new one.
  settings().onboarding().setOnboardingStep(OnboardingStep::controls);
  settle();
  EXPECT_EQ(first, nullptr);
  settings().onboarding().setOnboardingStep(OnboardingStep::voiceTest);
  settle();
  ASSERT_NE(editor(), nullptr);
  EXPECT_TRUE(editor()->hasFocus());
}

TEST_F(OnboardingVoiceTestPageTest, eachShowingAsksForTheFocusOnceBesideTheStepPreparation) {
  settings().onboarding().setOnboardingStep(OnboardingStep::audio);
  makeView();
  controller().appear();
  settle();
  const auto requests = [&] { return controller().state().transcriptFocusRequest; };

  std::int64_t before = requests();
  settings().onboarding().setOnboardingStep(OnboardingStep::voiceTest);
  settle();
  EXPECT_EQ(requests(), before + 2);

  // Builds while it is shown ask for nothing.
  before = requests();
  controller().setTranscript("more");
  coordinator().samplesReceived = true;
  settle();
  EXPECT_EQ(requests(), before);

  // Back from the controls step.
  settings().onboarding().setOnboardingStep(OnboardingStep::controls);
  settle();
  before = requests();
  controller().goBack(OnboardingStep::voiceTest);
  settle();
  EXPECT_EQ(requests(), before + 2);
}

TEST_F(OnboardingVoiceTestPageTest, onlyAKeyOfTheKeyboardCountsAsTypedByHand) {
  window_.hardwareKeyDownSource = &OnboardingTranscriptEditor::isHandlingHardwareKeyPress;
  OnboardingView& view = makeView();
  showActive(view);
  settle();
  ASSERT_NE(editor(), nullptr);

  // What the program sets and what an input method commits.
  controller().setTranscript("from the tool");
  settle();
  EXPECT_EQ(editor()->toPlainText(), "from the tool");
  QInputMethodEvent commit;
  commit.setCommitString("，语音");
  QApplication::sendEvent(editor(), &commit);
  settle();
  EXPECT_EQ(controller().state().transcript, "from the tool，语音");
  EXPECT_FALSE(controller().state().manualTranscriptInputObserved);
  EXPECT_FALSE(OnboardingTranscriptEditor::isHandlingHardwareKeyPress());

  // A key pressed on the keyboard.
  QTest::keyClick(editor(), Qt::Key_A);
  settle();
  EXPECT_EQ(controller().state().transcript, "from the tool，语音a");
  EXPECT_TRUE(controller().state().manualTranscriptInputObserved);
  EXPECT_EQ(textOf(statusRow()), text("onboarding.voice_test.manual_input"));
}

TEST_F(OnboardingVoiceTestPageTest, theInstructionFollowsThePlan) {
  settings().onboarding().setOnboardingPreferredGesture(VoiceGestureMode::hold);
  makeView();
  QWidget* instruction = find<QWidget>(page(), "onboarding.voice-test.instruction");
  ASSERT_TRUE(controller().proposedPairingPlan().has_value());
  EXPECT_EQ(textOf(instruction), "Hold the voice button while speaking, then release it.");

  settings().onboarding().setOnboardingControlSource(OnboardingControlSource::unselected);
  settle();
  ASSERT_FALSE(controller().proposedPairingPlan().has_value());
  EXPECT_EQ(textOf(find<QWidget>(page(), "onboarding.voice-test.instruction")),
            text("onboarding.voice_test.waiting_voice"));
}

TEST_F(OnboardingVoiceTestPageTest, aVoiceWithoutSamplesOffersARetryThatWaitsForTheStreamToEnd) {
  makeView();
  failWith(FirstUseVoiceAttemptResult::noSamples);
  ASSERT_EQ(controller().failureReason(), FirstUseFailureReason::voiceNoSamples);
  const SymbolImage* icon = find<SymbolImage>(statusRow(), "icon");
  EXPECT_EQ(icon->name(), "exclamationmark.triangle.fill");
  EXPECT_EQ(icon->color(), ColorSpec::system(SystemColor::orange));
  EXPECT_EQ(textOf(statusRow()), text("onboarding.recovery.voice.no_samples.title"));
  Button* retry = find<Button>(statusRow(), "voice-test.audio-retry");
  Button* copy = find<Button>(statusRow(), "diagnostics.copy");
  ASSERT_NE(retry, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(retry->text().toStdString(), text("onboarding.recovery.voice.no_samples.action"));
  EXPECT_EQ(lumaro::viewkit::plainToolTip(copy).toStdString(), text("onboarding.diagnostics.copy"));
  EXPECT_FALSE(lumaro::viewkit::plainToolTip(retry).isEmpty());
  EXPECT_TRUE(retry->isEnabled());
  EXPECT_TRUE(copy->isEnabled());

  coordinator().streaming = true;
  settle();
  EXPECT_FALSE(find<Button>(statusRow(), "voice-test.audio-retry")->isEnabled());
  EXPECT_TRUE(find<Button>(statusRow(), "diagnostics.copy")->isEnabled());

  // Copying puts the report on the pasteboard.
  find<Button>(statusRow(), "diagnostics.copy")->click();
  EXPECT_TRUE(window_.pasteboard.plainText().has_value());
}

TEST_F(OnboardingVoiceTestPageTest, aToolNotRunningWhileSamplesArriveIsSaidWithoutButtons) {
  settings().onboarding().setOnboardingVoiceTool(OnboardingVoiceTool::typeless);
  makeView();
  arrange([](OnboardingControllerState& state) {
    state.voiceSessionStarted = true;
    state.voiceSamplesReceived = true;
  });
  ASSERT_FALSE(controller().selectedVoiceToolRuntimeReady());
  EXPECT_EQ(textOf(statusRow()), text("onboarding.voice_test.tool_not_running"));
  const SymbolImage* icon = find<SymbolImage>(statusRow(), "icon");
  EXPECT_EQ(icon->name(), "waveform.circle.fill");
  EXPECT_EQ(icon->color(), ColorSpec::system(SystemColor::accent));
  EXPECT_EQ(find<Button>(statusRow(), "voice-test.audio-retry"), nullptr);
  EXPECT_EQ(find<Button>(statusRow(), "diagnostics.copy"), nullptr);
}

TEST_F(OnboardingVoiceTestPageTest, theAudioOutputRowSaysWhetherTheOutputIsReady) {
  makeView();
  QWidget* row = find<QWidget>(page(), "onboarding.voice-test.audioOutput");
  ASSERT_FALSE(controller().onboardingAudioReady());
  EXPECT_EQ(textOf(find<QWidget>(row, "state")),
            localization_.formatted("onboarding.voice_test.configuration.audio_output_not_ready",
                                    {std::string("Dunsalo 2ch")}));
  EXPECT_EQ(find<SymbolImage>(row, "icon")->name(), "xmark.circle.fill");
  EXPECT_EQ(find<SymbolImage>(row, "icon")->color(), ColorSpec::system(SystemColor::red));

  coordinator().audioReady = true;
  settle();
  row = find<QWidget>(page(), "onboarding.voice-test.audioOutput");
  ASSERT_TRUE(controller().onboardingAudioReady());
  EXPECT_EQ(textOf(find<QWidget>(row, "state")), "Dunsalo 2ch");
  EXPECT_EQ(find<SymbolImage>(row, "icon")->name(), "checkmark.circle.fill");
  EXPECT_EQ(find<SymbolImage>(row, "icon")->color(), ColorSpec::system(SystemColor::green));
}

TEST_F(OnboardingVoiceTestPageTest, theCardFollowsTheTool) {
  const std::string doubao = text("onboarding.voice_tool.doubao.title");
  const std::string weixin = text("onboarding.voice_tool.weixin.title");
  const std::string typeless = text("onboarding.voice_tool.typeless.title");

  // Typeless without a runtime entry: its run state is unknown, with a red mark and a reopen.
  settings().onboarding().setOnboardingVoiceTool(OnboardingVoiceTool::typeless);
  makeView();
  ASSERT_EQ(controller().state().voiceToolRuntimeState.count(OnboardingVoiceTool::typeless), 0U);
  QWidget* runtime = find<QWidget>(card(), "runtime");
  ASSERT_NE(runtime, nullptr);
  EXPECT_EQ(textOf(runtime),
            localization_.formatted("onboarding.voice_tool.runtime.unknown", {typeless}));
  EXPECT_EQ(find<SymbolImage>(runtime, "icon")->color(), ColorSpec::system(SystemColor::red));
  EXPECT_NE(find<Button>(runtime, "voice-tool.reopen"), nullptr);
  EXPECT_EQ(find<Toggle>(card(), "voice-test.confirm.global-voice"), nullptr);

  // Doubao, whose run state does not apply: no runtime row, the global voice checkbox, and
  // after a tool that committed nothing the hint with its global voice input.
  settings().onboarding().setOnboardingVoiceTool(OnboardingVoiceTool::doubao);
  settle();
  arrange([](OnboardingControllerState& state) {
    state.voiceToolRuntimeState[OnboardingVoiceTool::doubao] =
        OnboardingVoiceToolRuntimeState::notApplicable;
  });
  EXPECT_EQ(find<QWidget>(card(), "runtime"), nullptr);
  EXPECT_EQ(toggleText("voice-test.confirm.global-voice"),
            localization_.formatted("onboarding.voice_test.configuration.global_voice_checkbox",
                                    {doubao}));
  EXPECT_EQ(find<QWidget>(card(), "noCommitHint"), nullptr);
  failWith(FirstUseVoiceAttemptResult::externalToolNoCommit);
  EXPECT_EQ(textOf(find<QWidget>(card(), "noCommitHint")),
            localization_.formatted("onboarding.voice_test.configuration.no_commit",
                                    {doubao, std::string("Dunsalo 2ch")}));

  // WeChat: no global voice input, in the checkboxes or the hint.
  settings().onboarding().setOnboardingVoiceTool(OnboardingVoiceTool::weixin);
  settle();
  failWith(FirstUseVoiceAttemptResult::externalToolNoCommit);
  EXPECT_EQ(find<Toggle>(card(), "voice-test.confirm.global-voice"), nullptr);
  EXPECT_EQ(textOf(find<QWidget>(card(), "noCommitHint")),
            localization_.formatted("onboarding.voice_test.configuration.no_commit.no_global",
                                    {weixin, std::string("Dunsalo 2ch")}));
  EXPECT_EQ(toggleText("voice-test.confirm.microphone"),
            localization_.formatted("onboarding.voice_test.microphone_confirmation.checkbox",
                                    {weixin, std::string("Dunsalo 2ch")}));
  EXPECT_EQ(find<Toggle>(card(), "voice-test.confirm.voice-key")->toggleStyle(),
            lumaro::viewkit::ToggleStyle::checkbox);
}

TEST_F(OnboardingVoiceTestPageTest, theBridgedHintStandsUnderTheVoiceKeyOnlyForAnFnTapPlan) {
  settings().onboarding().setOnboardingPreferredGesture(VoiceGestureMode::toggle);
  makeView();
  const auto plan = controller().proposedPairingPlan();
  ASSERT_TRUE(plan && plan->fnTapModeEnabled);
  EXPECT_EQ(toggleText("voice-test.confirm.voice-key"),
            localization_.formatted("onboarding.voice_test.configuration.gesture_checkbox.toggle",
                                    {text("onboarding.voice_tool.doubao.title")}));
  EXPECT_EQ(textOf(find<QWidget>(card(), "bridgedHint")),
            text("onboarding.voice_test.configuration.gesture_bridged_hint"));

  settings().onboarding().setOnboardingControlSource(OnboardingControlSource::unselected);
  settle();
  ASSERT_FALSE(controller().proposedPairingPlan().has_value());
  EXPECT_EQ(find<QWidget>(card(), "bridgedHint"), nullptr);
}

TEST_F(OnboardingVoiceTestPageTest, theProbesReopenRecordsTheToolAndAConfirmationFlipsBack) {
  settings().onboarding().setOnboardingVoiceTool(OnboardingVoiceTool::typeless);
  makeView(/*withProbe=*/true);
  ASSERT_EQ(probe_->actions.count("voice-tool.reopen"), 1U);
  lumaro::ScopedLogCapture log;
  probe_->actions.at("voice-tool.reopen")();
  EXPECT_EQ(probe_->launchedVoiceTools, std::vector{OnboardingVoiceTool::typeless});
  EXPECT_TRUE(log.linesStartingWith("ONBOARDING VOICE_TOOL open").empty());

  const bool first = controller().state().externalToolMicrophoneConfirmed;
  probe_->actions.at("voice-test.confirm.microphone")();
  settle();
  EXPECT_NE(controller().state().externalToolMicrophoneConfirmed, first);
  probe_->actions.at("voice-test.confirm.microphone")();
  settle();
  EXPECT_EQ(controller().state().externalToolMicrophoneConfirmed, first);
}

TEST_F(OnboardingVoiceTestPageTest, aDragOfTheLevelOutlastsTheBuildsOfTheWindow) {
  OnboardingView& view = makeView();
  showActive(view);
  settle();
  QPointer<QWidget> gainCard = find<QWidget>(page(), "onboarding.voice-test.gainCard");
  ASSERT_NE(gainCard, nullptr);
  auto* slider = find<lumaro::viewkit::Slider>(gainCard, "onboarding.voice-test.gain");
  ASSERT_NE(slider, nullptr);
  const auto mouse = [&](QEvent::Type type, double value) {
    const QPointF at = slider->knobCentre(value);
    QMouseEvent event(type, at, slider->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(slider, &event);
  };
  lumaro::ScopedLogCapture log;
  mouse(QEvent::MouseButtonPress, 100);
  mouse(QEvent::MouseMove, 200);
  // The window builds itself again in the middle of the drag.
  coordinator().samplesReceived = true;
  settle();
  ASSERT_EQ(find<QWidget>(page(), "onboarding.voice-test.gainCard"), gainCard.data());
  mouse(QEvent::MouseMove, 300);
  mouse(QEvent::MouseButtonRelease, 300);
  EXPECT_EQ(log.linesStartingWith("ONBOARDING VOLUME"),
            (Lines{"ONBOARDING VOLUME editing=true value_percent=100",
                   "ONBOARDING VOLUME editing=false value_percent=300"}));
  EXPECT_DOUBLE_EQ(settings().voiceAudio().outputVolumePercent.get(), 300);
}

// Through the window, as the user drags: the slider keeps the mouse while the level it writes,
// the coordinator's announcements and a choice the page reads re-render the window around it.
TEST_F(OnboardingVoiceTestPageTest, aDragOfTheLevelSurvivesAnnouncedChangesAndEndsWithItsLine) {
  OnboardingView& view = makeView();
  showActive(view);
  settle();
  QPointer<lumaro::viewkit::Slider> slider =
      find<lumaro::viewkit::Slider>(page(), "onboarding.voice-test.gain");
  ASSERT_NE(slider, nullptr);
  QPointer<OnboardingTranscriptEditor> shownEditor = editor();
  const auto at = [&](double value) { return slider->knobCentre(value).toPoint(); };
  lumaro::ScopedLogCapture log;
  QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, at(100));
  QTest::mouseMove(slider, at(200));
  settle();
  ASSERT_DOUBLE_EQ(settings().voiceAudio().outputVolumePercent.get(), 200);

  coordinator().samplesReceived = true;
  coordinator().audioReady = true;
  settings().onboarding().setOnboardingPreferredGesture(VoiceGestureMode::toggle);
  settle();
  ASSERT_EQ(find<lumaro::viewkit::Slider>(page(), "onboarding.voice-test.gain"), slider.data());
  EXPECT_TRUE(slider->isSliderDown());
  EXPECT_EQ(slider->sliderPosition(), 10);
  EXPECT_EQ(editor(), shownEditor.data());

  QTest::mouseMove(slider, at(260));
  QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, at(260));
  settle();
  EXPECT_FALSE(slider->isSliderDown());
  EXPECT_EQ(log.linesStartingWith("ONBOARDING VOLUME"),
            (Lines{"ONBOARDING VOLUME editing=true value_percent=100",
                   "ONBOARDING VOLUME editing=false value_percent=260"}));
  EXPECT_DOUBLE_EQ(settings().voiceAudio().outputVolumePercent.get(), 260);
}

// The transcript editor keeps the focus and the caret where the user put it while the
// coordinator announces a change and the page shows it.
TEST_F(OnboardingVoiceTestPageTest, theEditorKeepsItsFocusAndCaretThroughAnAnnouncedChange) {
  OnboardingView& view = makeView();
  showActive(view);
  controller().setTranscript("hello world");
  settle();
  QPointer<OnboardingTranscriptEditor> shown = editor();
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(shown->hasFocus());
  QTextCursor caret = shown->textCursor();
  caret.setPosition(3);
  shown->setTextCursor(caret);

  coordinator().samplesReceived = true;
  coordinator().audioReady = true;
  settle();
  ASSERT_EQ(editor(), shown.data());
  EXPECT_TRUE(shown->hasFocus());
  EXPECT_EQ(shown->textCursor().position(), 3);
  EXPECT_EQ(shown->toPlainText(), "hello world");
}

TEST(OnboardingVoiceTestSymbols, everySymbolOfThePageHasADrawing) {
  for (std::string_view name :
       {"mic.fill", "speaker.wave.2.fill", "checkmark.circle.fill", "xmark.circle.fill",
        "exclamationmark.triangle.fill", "arrow.triangle.swap", "waveform", "waveform.circle.fill",
        "doc.on.doc"}) {
    EXPECT_TRUE(lumaro::viewkit::hasSymbol(name)) << name;
  }
}

// ---- Renders ----

class OnboardingVoiceTestRenderTest : public OnboardingVoiceTestPageTest,
                                      public ::testing::WithParamInterface<Appearance> {
 protected:
  OnboardingVoiceTestRenderTest() { appearance_ = GetParam(); }
};

TEST_P(OnboardingVoiceTestRenderTest, voiceTestWindowIdle) {
  settings().onboarding().setOnboardingPreferredGesture(VoiceGestureMode::hold);
  OnboardingView& view = makeView();
  expectMatchesReference(&view, "voice-test-idle");
}

TEST_P(OnboardingVoiceTestRenderTest, voiceTestWindowAfterAVoiceWithoutSamples) {
  coordinator().audioReady = true;
  settings().onboarding().setOnboardingPreferredGesture(VoiceGestureMode::toggle);
  OnboardingView& view = makeView();
  failWith(FirstUseVoiceAttemptResult::noSamples);
  arrange([](OnboardingControllerState& state) {
    state.voiceSessionStarted = true;
    state.voiceSessionEnded = true;
    state.externalToolVoiceKeyConfirmed = true;
  });
  expectMatchesReference(&view, "voice-test-no-samples");
}

INSTANTIATE_TEST_SUITE_P(Appearances, OnboardingVoiceTestRenderTest,
                         ::testing::Values(Appearance::light, Appearance::dark),
                         [](const auto& info) {
                           return info.param == Appearance::dark ? "dark" : "light";
                         });

}  // namespace
}  // namespace kestrune::voice_test_page_tests
