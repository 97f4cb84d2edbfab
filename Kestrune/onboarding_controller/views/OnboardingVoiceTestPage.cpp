#include "Kestrune/onboarding_controller/views/OnboardingVoiceTestPage.h"

#include <QBoxLayout>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/onboarding_controller/views/OnboardingAudioPage.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageBuilder.h"
#include "Kestrune/onboarding_controller/views/OnboardingRecoveryPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingTranscriptEditor.h"
#include "Kestrune/onboarding_controller/views/OnboardingVoiceTestPresenter.h"
#include "Kestrune/settings/AppSettings.h"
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

// A column without spacing or margins whose items each build puts in afresh.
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
  const std::string& uid = page.settings().selectedAudioDeviceUID.get();
  for (const AudioDeviceInfo& device : page.controller().supportedAudioDevices()) {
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

QWidget* instructionRow(const OnboardingPageBuilder& page, QWidget* parent) {
  auto* row = new Surface(parent);
  row->setObjectName("onboarding.voice-test.instruction");
  row->setSurfaceStyle(voiceTestSurfaceStyle(10, ColorSpec::system(SystemColor::accent, 0.07)));
  const std::optional<OnboardingVoicePairingPlan> plan = page.controller().proposedPairingPlan();
  const std::optional<VoiceGestureMode> gesture =
      plan ? std::optional(plan->binding.gestureMode) : std::nullopt;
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

QWidget* audioOutputRow(const OnboardingPageBuilder& page, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName("onboarding.voice-test.audioOutput");
  const bool ready = page.controller().onboardingAudioReady();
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
      onboardingText(lumaroAudioOutputConfigurationText(selectedDeviceName(page), ready),
                     page.localization()),
      {12, FontWeight::semibold}, stateColor, state);
  value->setObjectName("text");
  value->setAlignment(Qt::AlignRight | Qt::AlignTop);
  Stack::horizontal(state, 4, Qt::AlignTop).add(mark).add(value, 1);
  // Aligned to the top, the row's first lines stand level; the state keeps to the trailing edge.
  Stack::horizontal(row, 8, Qt::AlignTop).add(speaker).add(title).spacer(4).add(state);
  return row;
}

QWidget* confirmationCard(const OnboardingPageBuilder& page, QWidget* parent) {
  OnboardingController& controller = page.controller();
  const LocalizationStore& texts = page.localization();
  const OnboardingControllerState& state = controller.state();
  const OnboardingVoiceTool tool = page.settings().onboardingVoiceTool.get();
  const std::optional<std::string> device = selectedDeviceName(page);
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

  const auto runtimeState = [&]() -> std::optional<OnboardingVoiceToolRuntimeState> {
    const auto found = state.voiceToolRuntimeState.find(tool);
    return found != state.voiceToolRuntimeState.end() ? std::optional(found->second) : std::nullopt;
  }();
  if (const std::optional<LocalizedMessage> runtime =
          selectedVoiceToolRuntimeStatusText(tool, runtimeState, texts)) {
    const bool ready = controller.selectedVoiceToolRuntimeReady();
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
          std::string(kReopenVoiceToolID), [&controller] { controller.openSelectedVoiceTool(); },
          row);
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
  const auto checkbox = [&](std::string_view id, bool OnboardingControllerState::*field,
                            void (OnboardingController::*set)(bool),
                            const LocalizedMessage& label) {
    Toggle* toggle =
        page.onboardingToggle(std::string(id),
                              {[&controller, field] { return controller.state().*field; },
                               [&controller, set](const bool& value) { (controller.*set)(value); }},
                              confirmations, ToggleStyle::checkbox);
    Text* words = OnboardingPageBuilder::paragraph(texts.resolved(label), {12, FontWeight::medium},
                                                   ColorSpec{}, toggle);
    words->setObjectName("text");
    words->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    Stack::vertical(toggle, 0, Qt::Alignment()).add(words);
    checks.add(toggle);
  };
  checkbox(kConfirmVoiceKeyID, &OnboardingControllerState::externalToolVoiceKeyConfirmed,
           &OnboardingController::setExternalToolVoiceKeyConfirmed,
           voiceGestureConfirmationText(tool, controller.resolvedVoiceGestureMode(), texts));
  const std::optional<OnboardingVoicePairingPlan> plan = controller.proposedPairingPlan();
  if (showsGestureBridgedHint(plan.has_value(), plan && plan->fnTapModeEnabled)) {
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
    checkbox(kConfirmGlobalVoiceID, &OnboardingControllerState::externalToolGlobalVoiceConfirmed,
             &OnboardingController::setExternalToolGlobalVoiceConfirmed,
             globalVoiceConfirmationText(tool, texts));
  }
  checkbox(kConfirmMicrophoneID, &OnboardingControllerState::externalToolMicrophoneConfirmed,
           &OnboardingController::setExternalToolMicrophoneConfirmed,
           microphoneConfirmationText(tool, device, texts));
  column.add(confirmations);

  if (state.voiceAttempt.result == FirstUseVoiceAttemptResult::externalToolNoCommit) {
    QWidget* hint = symbolLabelRow("xmark.circle.fill", {12, FontWeight::semibold}, red,
                                   texts.resolved(noCommitHintText(tool, device, texts)),
                                   {12, FontWeight::semibold}, red, 6, card);
    hint->setObjectName("noCommitHint");
    column.add(hint);
  }
  return card;
}

QWidget* statusRow(const OnboardingPageBuilder& page, QWidget* parent) {
  OnboardingController& controller = page.controller();
  const OnboardingControllerState& state = controller.state();
  const OnboardingVoiceTestStatus status = voiceTestStatus({
      .failureReason = controller.failureReason(),
      .selectedVoiceToolRuntimeReady = controller.selectedVoiceToolRuntimeReady(),
      .manualTranscriptInputObserved = state.manualTranscriptInputObserved,
      .transcriptionAppeared = controller.transcriptionAppeared(),
      .voiceSessionStarted = state.voiceSessionStarted,
      .voiceSamplesReceived = state.voiceSamplesReceived,
      .voiceSessionEnded = state.voiceSessionEnded,
  });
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
        [&controller, reason = *reason] { controller.performRecovery(reason); }, row);
    retry->setButtonStyle(ButtonStyle::borderedProminent);
    retry->setFont(lumaro::viewkit::systemFont(13, FontWeight::semibold));
    retry->setTitle(page.text(recoveryActionKey(*reason)));
    retry->setEnabled(!controller.coordinator().isStreaming().get());
    lumaro::viewkit::setPlainToolTip(
        retry,
        recoveryDetailText(recoveryDetail(*reason, page.settings().onboardingControlSource.get(),
                                          controller.effectivePreferredGesture()),
                           texts));
    Button* copy = page.onboardingActionButton(
        std::string(OnboardingRecoveryCard::copyID),
        [&controller, &texts] { controller.copyDiagnosticSummary(texts.locale().identifier); },
        row);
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
void retirePagePart(QWidget* slotWidget, QWidget* retired) {
  QLayout* layout = slotWidget->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->setParent(retired);
      widget->deleteLater();
    }
    delete item;
  }
}

}  // namespace

OnboardingVoiceTestPage::OnboardingVoiceTestPage(OnboardingController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName("onboarding.page.voiceTest");
  retired_ = new QWidget(this);
  retired_->hide();
  upper_ = pagePartSlot(this);
  status_ = pagePartSlot(this);
  gainSlot_ = pagePartSlot(this);

  transcriptArea_ = new Surface(this);
  transcriptArea_->setObjectName("onboarding.voice-test.transcriptArea");
  transcriptArea_->setMinimumHeight(lumaro::viewkit::points(kTranscriptMinimumHeight));
  transcriptArea_->setMaximumHeight(lumaro::viewkit::points(kTranscriptMaximumHeight));
  editor_ = new OnboardingTranscriptEditor(controller.mainQueue(), transcriptArea_);
  editorText_ = editor_->textStateChanged().connect(
      [&controller](std::string_view text) { controller.captureVoiceTranscriptCandidate(text); });
  editorFocus_ = editor_->focusStateChanged().connect(
      [&controller](const OnboardingTranscriptFocusSnapshot& snapshot) {
        controller.updateTranscriptFocus(snapshot);
      });
  Stack::vertical(transcriptArea_, 0, Qt::Alignment()).add(editor_);

  Stack::vertical(this, kPageSpacing, Qt::Alignment())
      .add(upper_)
      .add(transcriptArea_)
      .add(status_)
      .add(gainSlot_);
  // The editor appears with the page: it asks for the focus once.
  controller_.requestTranscriptFocus();
}

void OnboardingVoiceTestPage::rebuild(const OnboardingPageBuilder& page) {
  retirePagePart(upper_, retired_);
  auto* upper = static_cast<QVBoxLayout*>(upper_->layout());
  upper->addWidget(page.onboardingTitle(page.text(kVoiceTestTitleKey), upper_));
  upper->addWidget(
      OnboardingPageBuilder::paragraph(page.text(kVoiceTestDetailKey), {14}, mutedColor(), upper_));
  upper->addWidget(instructionRow(page, upper_));
  upper->addWidget(audioOutputRow(page, upper_));
  upper->addWidget(confirmationCard(page, upper_));

  updateTranscriptArea(page);

  retirePagePart(status_, retired_);
  status_->layout()->addWidget(statusRow(page, status_));

  updateGainCard(page);
}

void OnboardingVoiceTestPage::updateTranscriptArea(const OnboardingPageBuilder& page) {
  OnboardingController& controller = controller_;
  const OnboardingControllerState& state = controller.state();
  // The outline shows where dictated text goes: the accent while the editor has the focus.
  transcriptArea_->setSurfaceStyle(
      state.transcriptFirstResponder
          ? voiceTestSurfaceStyle(12, ColorSpec::system(SystemColor::textBackground),
                                  ColorSpec::system(SystemColor::accent), 1.5)
          : voiceTestSurfaceStyle(12, ColorSpec::system(SystemColor::textBackground),
                                  ColorSpec::system(SystemColor::primary, 0.12), 1));
  editor_->setPlaceholder(page.text(kVoiceTestPlaceholderKey));
  editor_->updateFields({
      .text = {[&controller] { return controller.state().transcript; },
               [&controller](const std::string& text) { controller.setTranscript(text); }},
      .focusRequest = state.transcriptFocusRequest,
      .isActive = page.settings().onboardingStep.get() == OnboardingStep::voiceTest,
      .commitRequest = state.transcriptCommitRequest,
  });
}

void OnboardingVoiceTestPage::updateGainCard(const OnboardingPageBuilder& page) {
  // The card follows the level by itself; it is made again only for another language, so that
  // a drag of its slider outlasts the window's builds.
  const std::string language = page.localization().locale().identifier;
  if (gainCard_ == nullptr || language != gainCardLanguage_) {
    retirePagePart(gainSlot_, retired_);
    gainCard_ = onboardingGainCard(page, gainSlot_);
    gainSlot_->layout()->addWidget(gainCard_);
    gainCardLanguage_ = language;
  }
}

}  // namespace kestrune
