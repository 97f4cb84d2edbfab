#include "Kestrune/onboarding_controller/views/OnboardingVoiceTestPage.h"

#include <QBoxLayout>
#include <QPointer>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "Foundation/Signal.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/onboarding_controller/views/OnboardingAudioPage.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageBuilder.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageParts.h"
#include "Kestrune/onboarding_controller/views/OnboardingRecoveryPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingTranscriptEditor.h"
#include "Kestrune/onboarding_controller/views/OnboardingVoiceTestPresenter.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/Surface.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"
#include "ViewKit/Toggle.h"

namespace kestrune {

using lumaro::viewkit::Button;
using lumaro::viewkit::ButtonStyle;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::Insets;
using lumaro::viewkit::Stack;
using lumaro::viewkit::Surface;
using lumaro::viewkit::SurfaceStyle;
using lumaro::viewkit::SymbolImage;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;
using lumaro::viewkit::Toggle;
using lumaro::viewkit::ToggleStyle;

namespace {

constexpr double kPageSpacing = 12;
constexpr double kTranscriptMinimumHeight = 84;
constexpr double kTranscriptMaximumHeight = 92;

ColorSpec mutedColor() {
  return ColorSpec::system(SystemColor::secondary);
}

// A rounded rectangle with continuous corners, filled, and outlined when a border is given.
SurfaceStyle voiceTestSurfaceStyle(double radius, ColorSpec fill,
                                   std::optional<ColorSpec> border = {}, double borderWidth = 1) {
  SurfaceStyle style;
  style.cornerRadius = radius;
  style.fills = {fill};
  style.border = border;
  style.borderWidth = borderWidth;
  return style;
}

// A column without spacing or margins, for a part that is made again.
QWidget* pagePartSlot(QWidget* parent) {
  auto* made = new QWidget(parent);
  auto* layout = new QVBoxLayout(made);
  layout->setSpacing(lumaro::viewkit::points(kPageSpacing));
  layout->setContentsMargins(0, 0, 0, 0);
  return made;
}

std::string onboardingText(const OnboardingText& text, const LocalizationStore& texts) {
  if (const auto* message = std::get_if<LocalizedMessage>(&text)) {
    return texts.resolved(*message);
  }
  return std::get<std::string>(text);
}

// The chosen output device's name, when the chosen identifier is one of the listed devices.
std::optional<std::string> selectedDeviceName(const OnboardingPageBuilder& page) {
  const std::string uid = page.voice().selectedAudioDeviceUID();
  for (const AudioDeviceInfo& device : page.window().supportedAudioDevices()) {
    if (!uid.empty() && device.uid == uid) {
      return device.name;
    }
  }
  return std::nullopt;
}

// A symbol beside a wrapping text, aligned to the top.
QWidget* symbolLabelRow(std::string_view symbol, FontSpec symbolFont, ColorSpec symbolColor,
                        const std::string& text, FontSpec font, ColorSpec color, double spacing,
                        QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* icon = new SymbolImage(symbol, symbolFont, symbolColor, row);
  icon->setObjectName("icon");
  Text* words = OnboardingPageBuilder::paragraph(text, font, color, row);
  words->setObjectName("text");
  Stack::horizontal(row, spacing, Qt::AlignTop).add(icon).add(words, 1);
  return row;
}

// The gesture of the proposed plan, which the instruction names.
std::optional<VoiceGestureMode> planGesture(const OnboardingPageBuilder& page) {
  const std::optional<OnboardingVoicePairingPlan> plan = page.voice().proposedPairingPlan();
  return plan ? std::optional(plan->binding.gestureMode) : std::nullopt;
}

QWidget* instructionRow(const OnboardingPageBuilder& page, std::optional<VoiceGestureMode> gesture,
                        QWidget* parent) {
  auto* row = new Surface(parent);
  row->setObjectName("onboarding.voice-test.instruction");
  row->setSurfaceStyle(voiceTestSurfaceStyle(10, ColorSpec::system(SystemColor::accent, 0.07)));
  const std::string instruction = voiceGestureInstruction(
      gesture, page.localization().locale().identifier, page.localization());
  auto* icon = new SymbolImage(kVoiceTestInstructionSymbol, {13, FontWeight::semibold},
                               ColorSpec::system(SystemColor::accent), row);
  Text* words =
      OnboardingPageBuilder::paragraph(instruction, {13, FontWeight::semibold}, ColorSpec{}, row);
  words->setObjectName("text");
  Stack::horizontal(row, 10, Qt::AlignTop, Insets::all(8)).add(icon).add(words, 1);
  return row;
}

// What the audio-output row shows.
struct AudioOutputFacts {
  std::optional<std::string> deviceName;
  bool ready = false;
  friend bool operator==(const AudioOutputFacts&, const AudioOutputFacts&) = default;
};

QWidget* audioOutputRow(const OnboardingPageBuilder& page, const AudioOutputFacts& facts,
                        QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName("onboarding.voice-test.audioOutput");
  const bool ready = facts.ready;
  auto* speaker = new SymbolImage(kAudioOutputRowSymbol, {11}, mutedColor(), row);
  Text* title = new Text(page.text(kAudioOutputRowTitleKey), {12}, row);
  title->setColor(mutedColor());
  title->setObjectName("title");
  const ColorSpec stateColor = ColorSpec::system(ready ? SystemColor::green : SystemColor::red);
  auto* state = new QWidget(row);
  state->setObjectName("state");
  auto* mark = new SymbolImage(ready ? "checkmark.circle.fill" : "xmark.circle.fill",
                               {12, FontWeight::semibold}, stateColor, state);
  mark->setObjectName("icon");
  Text* value = OnboardingPageBuilder::paragraph(
      onboardingText(lumaroAudioOutputConfigurationText(facts.deviceName, ready),
                     page.localization()),
      {12, FontWeight::semibold}, stateColor, state);
  value->setObjectName("text");
  value->setAlignment(Qt::AlignRight | Qt::AlignTop);
  Stack::horizontal(state, 4, Qt::AlignTop).add(mark).add(value, 1);
  // Aligned to the top, the row's first lines stand level; the state keeps to the trailing edge.
  Stack::horizontal(row, 8, Qt::AlignTop).add(speaker).add(title).spacer(4).add(state);
  return row;
}

// What the confirmation card shows.
struct ConfirmationFacts {
  OnboardingVoiceTool tool = OnboardingVoiceTool::unselected;
  std::optional<std::string> device;
  std::optional<OnboardingVoiceToolRuntimeState> runtimeState;
  bool runtimeReady = false;
  OnboardingConfirmedToolSettings confirmations;
  VoiceGestureMode resolvedGesture = VoiceGestureMode::hold;
  bool hasPlan = false;
  bool planFnTapModeEnabled = false;
  bool noCommit = false;
  friend bool operator==(const ConfirmationFacts&, const ConfirmationFacts&) = default;
};

ConfirmationFacts confirmationFacts(const OnboardingPageBuilder& page) {
  const OnboardingVoiceSource& voice = page.voice();
  const std::optional<OnboardingVoicePairingPlan> plan = voice.proposedPairingPlan();
  return {.tool = page.window().voiceTool(),
          .device = selectedDeviceName(page),
          .runtimeState = voice.selectedVoiceToolRuntimeState(),
          .runtimeReady = voice.selectedVoiceToolRuntimeReady(),
          .confirmations = voice.toolConfirmations(),
          .resolvedGesture = voice.resolvedVoiceGestureMode(),
          .hasPlan = plan.has_value(),
          .planFnTapModeEnabled = plan && plan->fnTapModeEnabled,
          .noCommit = voice.voiceTestProgress().attemptResult ==
                      FirstUseVoiceAttemptResult::externalToolNoCommit};
}

QWidget* confirmationCard(const OnboardingPageBuilder& page, const ConfirmationFacts& facts,
                          QWidget* parent) {
  OnboardingVoiceSource& voice = page.voice();
  OnboardingVoiceRequests& requests = page.voiceRequests();
  const LocalizationStore& texts = page.localization();
  const OnboardingVoiceTool tool = facts.tool;
  const std::optional<std::string>& device = facts.device;
  const ColorSpec orange = ColorSpec::system(SystemColor::orange);
  const ColorSpec red = ColorSpec::system(SystemColor::red);

  auto* card = new Surface(parent);
  card->setObjectName("onboarding.voice-test.confirmationCard");
  card->setSurfaceStyle(
      voiceTestSurfaceStyle(12, orange.withOpacity(0.08), orange.withOpacity(0.35)));
  Stack column = Stack::vertical(card, 8, Qt::Alignment(), Insets::all(10));

  QWidget* title = symbolLabelRow("exclamationmark.triangle.fill", {13, FontWeight::semibold},
                                  orange, texts.resolved(toolConfigurationTitle(tool, texts)),
                                  {13, FontWeight::semibold}, ColorSpec{}, 6, card);
  title->setObjectName("title");
  column.add(title);
  Text* detail = OnboardingPageBuilder::paragraph(page.text(kToolConfigurationDetailKey), {12},
                                                  mutedColor(), card);
  detail->setObjectName("detail");
  column.add(detail);

  if (const std::optional<LocalizedMessage> runtime =
          selectedVoiceToolRuntimeStatusText(tool, facts.runtimeState, texts)) {
    const bool ready = facts.runtimeReady;
    auto* row = new QWidget(card);
    row->setObjectName("runtime");
    auto* mark =
        new SymbolImage(ready ? "checkmark.circle.fill" : "xmark.circle.fill", {12},
                        ColorSpec::system(ready ? SystemColor::green : SystemColor::red), row);
    mark->setObjectName("icon");
    Text* words = OnboardingPageBuilder::paragraph(
        texts.resolved(*runtime), {12, FontWeight::medium}, ready ? mutedColor() : red, row);
    words->setObjectName("text");
    Stack line = Stack::horizontal(row, 8, Qt::AlignTop);
    line.add(mark).add(words, 1);
    if (!ready) {
      Button* reopen = page.onboardingActionButton(
          std::string(kReopenVoiceToolID), [&requests] { requests.openSelectedVoiceTool(); }, row);
      reopen->setButtonStyle(ButtonStyle::bordered);
      reopen->setControlSize(lumaro::viewkit::ControlSize::small);
      reopen->setTitle(page.text(kReopenVoiceToolKey));
      line.add(reopen);
    }
    column.add(row);
  }

  auto* divider = new Surface(card);
  divider->setSurfaceStyle(voiceTestSurfaceStyle(0, ColorSpec::system(SystemColor::primary, 0.1)));
  divider->setFixedHeight(1);
  column.add(divider);

  // The confirmations: each a checkbox whose label wraps beside it.
  auto* confirmations = new QWidget(card);
  confirmations->setObjectName("confirmations");
  Stack checks = Stack::vertical(confirmations, 6, Qt::Alignment());
  const auto checkbox = [&](std::string_view id, bool OnboardingConfirmedToolSettings::*field,
                            void (OnboardingVoiceRequests::*set)(bool),
                            const LocalizedMessage& label) {
    Toggle* toggle =
        page.onboardingToggle(std::string(id),
                              {[&voice, field] { return voice.toolConfirmations().*field; },
                               [&requests, set](const bool& value) { (requests.*set)(value); }},
                              confirmations, ToggleStyle::checkbox);
    Text* words = OnboardingPageBuilder::paragraph(texts.resolved(label), {12, FontWeight::medium},
                                                   ColorSpec{}, toggle);
    words->setObjectName("text");
    words->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    Stack::vertical(toggle, 0, Qt::Alignment()).add(words);
    checks.add(toggle);
  };
  checkbox(kConfirmVoiceKeyID, &OnboardingConfirmedToolSettings::voiceKey,
           &OnboardingVoiceRequests::setExternalToolVoiceKeyConfirmed,
           voiceGestureConfirmationText(tool, facts.resolvedGesture, texts));
  if (showsGestureBridgedHint(facts.hasPlan, facts.planFnTapModeEnabled)) {
    auto* hint = new QWidget(confirmations);
    hint->setObjectName("bridgedHint");
    // The symbol sits one point lower, level with the text's first line.
    auto* swap = new QWidget(hint);
    Stack::vertical(swap, 0, Qt::Alignment(), Insets{1, 0, 0, 0})
        .add(
            new SymbolImage("arrow.triangle.swap", {10, FontWeight::semibold}, mutedColor(), swap));
    Text* words = OnboardingPageBuilder::paragraph(page.text(kGestureBridgedHintKey), {11},
                                                   mutedColor(), hint);
    words->setObjectName("text");
    Stack::horizontal(hint, 5, Qt::AlignTop, Insets{0, 18, 0, 0}).add(swap).add(words, 1);
    checks.add(hint);
  }
  if (showsGlobalVoiceConfirmation(tool)) {
    checkbox(kConfirmGlobalVoiceID, &OnboardingConfirmedToolSettings::globalVoice,
             &OnboardingVoiceRequests::setExternalToolGlobalVoiceConfirmed,
             globalVoiceConfirmationText(tool, texts));
  }
  checkbox(kConfirmMicrophoneID, &OnboardingConfirmedToolSettings::microphone,
           &OnboardingVoiceRequests::setExternalToolMicrophoneConfirmed,
           microphoneConfirmationText(tool, device, texts));
  column.add(confirmations);

  if (facts.noCommit) {
    QWidget* hint = symbolLabelRow("xmark.circle.fill", {12, FontWeight::semibold}, red,
                                   texts.resolved(noCommitHintText(tool, device, texts)),
                                   {12, FontWeight::semibold}, red, 6, card);
    hint->setObjectName("noCommitHint");
    column.add(hint);
  }
  return card;
}

// What the status row shows: the status, and for a retryable failure whether a voice session
// streams (which disables the retry) and the retry's help.
struct StatusFacts {
  OnboardingVoiceTestStatus status;
  bool isStreaming = false;
  std::optional<OnboardingRecoveryDetail> retryDetail;
  friend bool operator==(const StatusFacts&, const StatusFacts&) = default;
};

StatusFacts statusFacts(const OnboardingPageBuilder& page) {
  const OnboardingWindowSource& window = page.window();
  const OnboardingVoiceSource& voice = page.voice();
  const OnboardingVoiceTestProgress progress = voice.voiceTestProgress();
  StatusFacts facts{.status = voiceTestStatus({
                        .failureReason = window.failureReason(),
                        .selectedVoiceToolRuntimeReady = voice.selectedVoiceToolRuntimeReady(),
                        .manualTranscriptInputObserved = progress.manualTranscriptInputObserved,
                        .transcriptionAppeared = progress.transcriptionAppeared,
                        .voiceSessionStarted = progress.sessionStarted,
                        .voiceSamplesReceived = progress.samplesReceived,
                        .voiceSessionEnded = progress.sessionEnded,
                    }),
                    .isStreaming = false,
                    .retryDetail = std::nullopt};
  if (const std::optional<FirstUseFailureReason> reason = facts.status.retryableFailure) {
    facts.isStreaming = progress.isStreaming;
    facts.retryDetail =
        recoveryDetail(*reason, window.controlSource(), window.effectivePreferredGesture());
  }
  return facts;
}

QWidget* statusRow(const OnboardingPageBuilder& page, const StatusFacts& facts, QWidget* parent) {
  OnboardingWindowRequests& requests = page.windowRequests();
  const OnboardingVoiceTestStatus& status = facts.status;
  auto* row = new QWidget(parent);
  row->setObjectName("onboarding.voice-test.status");
  auto* icon = new SymbolImage(status.symbol, {24}, status.symbolColor, row);
  icon->setObjectName("icon");
  Text* words = OnboardingPageBuilder::paragraph(page.text(status.textKey),
                                                 {13, FontWeight::medium}, mutedColor(), row);
  words->setObjectName("text");
  Stack line = Stack::horizontal(row, 12, Qt::AlignVCenter);
  line.add(icon).add(words, 1);
  if (const std::optional<FirstUseFailureReason> reason = status.retryableFailure) {
    const LocalizationStore& texts = page.localization();
    line.spacer(0);
    Button* retry = page.onboardingActionButton(
        std::string(kVoiceTestRetryID),
        [&requests, reason = *reason] { requests.performRecovery(reason); }, row);
    retry->setButtonStyle(ButtonStyle::borderedProminent);
    retry->setFont(lumaro::viewkit::systemFont(13, FontWeight::semibold));
    retry->setTitle(page.text(recoveryActionKey(*reason)));
    retry->setEnabled(!facts.isStreaming);
    lumaro::viewkit::setPlainToolTip(retry, recoveryDetailText(*facts.retryDetail, texts));
    Button* copy = page.onboardingActionButton(
        std::string(OnboardingRecoveryCard::copyID),
        [&requests] { requests.copyDiagnosticSummary(); }, row);
    copy->setButtonStyle(ButtonStyle::borderless);
    const std::string copyTitle = page.text(OnboardingRecoveryCard::copyTitleKey);
    lumaro::viewkit::setAccessibilityLabel(copy, copyTitle);
    lumaro::viewkit::setPlainToolTip(copy, copyTitle);
    auto* copyIcon = new SymbolImage(kVoiceTestCopySymbol, {13}, ColorSpec{}, copy);
    copyIcon->setObjectName("icon");
    copyIcon->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    lumaro::viewkit::setFixedFrame(copy, 24, 28);
    Stack::horizontal(copy, 0, Qt::AlignCenter).add(copyIcon);
    line.add(retry).add(copy);
  }
  return row;
}

// Takes the widgets out of a slot's layout: hidden now, deleted on a later turn.
void retirePagePart(QWidget* slotWidget) {
  QLayout* layout = slotWidget->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
}

// The page's widgets that stay: the transcript area with its editor, and the slot of the level
// card, with what each last took. A child of the page made before them, so that what the editor
// tells the requests ends before the editor goes.
class KeptVoiceTestParts final : public QObject {
 public:
  KeptVoiceTestParts(OnboardingPageContent& page, QWidget* parent) : QObject(parent), page_(page) {}

  void makeTranscriptArea(QWidget* parent) {
    const OnboardingPageBuilder& page = page_.builder();
    transcriptArea_ = new Surface(parent);
    transcriptArea_->setObjectName("onboarding.voice-test.transcriptArea");
    transcriptArea_->setMinimumHeight(lumaro::viewkit::points(kTranscriptMinimumHeight));
    transcriptArea_->setMaximumHeight(lumaro::viewkit::points(kTranscriptMaximumHeight));
    editor_ = new OnboardingTranscriptEditor(page.window().mainQueue(), transcriptArea_);
    OnboardingVoiceRequests& requests = page.voiceRequests();
    editorText_ = editor_->textStateChanged().connect(
        [&requests](std::string_view text) { requests.captureVoiceTranscriptCandidate(text); });
    editorFocus_ = editor_->focusStateChanged().connect(
        [&requests](const OnboardingTranscriptFocusSnapshot& snapshot) {
          requests.updateTranscriptFocus(snapshot);
        });
    Stack::vertical(transcriptArea_, 0, Qt::Alignment()).add(editor_);
    page_.addKept(
        transcriptArea_, [this] { return transcriptFacts() != shownTranscript_; },
        [this](bool all) { updateTranscriptArea(all); });
  }

  void makeGainSlot(QWidget* parent) {
    gainSlot_ = pagePartSlot(parent);
    page_.addKept(
        gainSlot_, [this] { return gainCard_ == nullptr; }, [this](bool) { updateGainCard(); });
  }

 private:
  // What the transcript area shows: the transcript state and whether the voice test is the
  // stored step (focus requests are applied only then).
  struct TranscriptFacts {
    OnboardingTranscriptState transcript;
    bool active = false;
    friend bool operator==(const TranscriptFacts&, const TranscriptFacts&) = default;
  };

  TranscriptFacts transcriptFacts() const {
    const OnboardingPageBuilder& page = page_.builder();
    return {page.voice().transcript(), page.window().step() == OnboardingStep::voiceTest};
  }

  void updateTranscriptArea(bool all) {
    const OnboardingPageBuilder& page = page_.builder();
    const TranscriptFacts facts = transcriptFacts();
    if (all || facts.transcript.firstResponder != shownTranscript_.transcript.firstResponder) {
      // The outline shows where dictated text goes: the accent while the editor has the focus.
      transcriptArea_->setSurfaceStyle(
          facts.transcript.firstResponder
              ? voiceTestSurfaceStyle(12, ColorSpec::system(SystemColor::textBackground),
                                      ColorSpec::system(SystemColor::accent), 1.5)
              : voiceTestSurfaceStyle(12, ColorSpec::system(SystemColor::textBackground),
                                      ColorSpec::system(SystemColor::primary, 0.12), 1));
    }
    if (all) {
      editor_->setPlaceholder(page.text(kVoiceTestPlaceholderKey));
    }
    OnboardingVoiceSource& voice = page.voice();
    OnboardingVoiceRequests& requests = page.voiceRequests();
    editor_->updateFields({
        .text = {[&voice] { return voice.transcript().text; },
                 [&requests](const std::string& text) { requests.setTranscript(text); }},
        .focusRequest = facts.transcript.focusRequest,
        .isActive = facts.active,
        .commitRequest = facts.transcript.commitRequest,
    });
    shownTranscript_ = facts;
  }

  void updateGainCard() {
    // The card follows the level by itself; it is made again only for another language, so
    // that a drag of its slider outlasts everything else.
    const OnboardingPageBuilder& page = page_.builder();
    const std::string language = page.localization().locale().identifier;
    if (gainCard_ == nullptr || language != gainCardLanguage_) {
      retirePagePart(gainSlot_);
      gainCard_ = onboardingGainCard(page, gainSlot_);
      gainSlot_->layout()->addWidget(gainCard_);
      gainCardLanguage_ = language;
    }
  }

  OnboardingPageContent& page_;
  Surface* transcriptArea_ = nullptr;
  OnboardingTranscriptEditor* editor_ = nullptr;
  TranscriptFacts shownTranscript_;
  // What the editor tells the requests.
  lumaro::Subscription editorText_;
  lumaro::Subscription editorFocus_;
  QWidget* gainSlot_ = nullptr;
  QPointer<QWidget> gainCard_;
  // The language and locale the gain card's texts were looked up in.
  std::string gainCardLanguage_;
};

}  // namespace

void voiceTestContent(OnboardingPageContent& page) {
  auto* kept = new KeptVoiceTestParts(page, &page);
  page.addPart([] { return std::monostate{}; },
               [&page](std::monostate, Stack& column) {
                 const OnboardingPageBuilder& build = page.builder();
                 QWidget* host = OnboardingPageBuilder::host(column);
                 column.add(build.onboardingTitle(build.text(kVoiceTestTitleKey), host));
                 column.add(OnboardingPageBuilder::paragraph(build.text(kVoiceTestDetailKey), {14},
                                                             mutedColor(), host));
               });
  page.addPart(
      [&page] { return planGesture(page.builder()); },
      [&page](const std::optional<VoiceGestureMode>& gesture, Stack& column) {
        column.add(instructionRow(page.builder(), gesture, OnboardingPageBuilder::host(column)));
      });
  page.addPart(
      [&page] {
        const OnboardingPageBuilder& build = page.builder();
        return AudioOutputFacts{selectedDeviceName(build), build.window().audioReady()};
      },
      [&page](const AudioOutputFacts& facts, Stack& column) {
        column.add(audioOutputRow(page.builder(), facts, OnboardingPageBuilder::host(column)));
      });
  page.addPart(
      [&page] { return confirmationFacts(page.builder()); },
      [&page](const ConfirmationFacts& facts, Stack& column) {
        column.add(confirmationCard(page.builder(), facts, OnboardingPageBuilder::host(column)));
      });
  kept->makeTranscriptArea(&page);
  page.addPart([&page] { return statusFacts(page.builder()); },
               [&page](const StatusFacts& facts, Stack& column) {
                 column.add(statusRow(page.builder(), facts, OnboardingPageBuilder::host(column)));
               });
  kept->makeGainSlot(&page);
  // The editor appears with the page: it asks for the focus once.
  page.builder().voiceRequests().requestTranscriptFocus();
}

}  // namespace kestrune
