#include "Kestrune/settings_window/views/ApplicationEditors.h"

#include <QLayout>

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/keyboard/ScrollPageOutcome.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/views/InlineShortcutEditor.h"
#include "Kestrune/settings_window/views/MappingBindingEditorParts.h"
#include "Kestrune/settings_window/views/SettingsBuildingBlocks.h"
#include "Kestrune/settings_window/views/ShortcutCaptureView.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

using namespace lumaro::viewkit;

namespace {

constexpr double kEditorsSpacing = 10;
constexpr FontSpec kEditorsSmallFont{12};
constexpr FontSpec kEditorsStatusFont{12, FontWeight::medium};

ColorSpec editorToneColor(ApplicationEditorTone tone) {
  switch (tone) {
    case ApplicationEditorTone::green:
      return ColorSpec::system(SystemColor::green);
    case ApplicationEditorTone::orange:
      return ColorSpec::system(SystemColor::orange);
    case ApplicationEditorTone::red:
      return ColorSpec::system(SystemColor::red);
  }
  return ColorSpec::system(SystemColor::green);
}

Button* editorButton(const std::string& title, CompatibilityButtonStyle style,
                     const ApplicationsPagePorts& ports, QWidget* parent) {
  return compatibilityButton(title, style, ports.renderingPolicy, parent);
}

// 12 pt in the secondary colour, on as many lines as it needs.
Text* editorHelpText(const std::string& text, QWidget* parent) {
  auto* help = new Text(text, kEditorsSmallFont, parent);
  help->setColor(ColorSpec::system(SystemColor::secondary));
  help->setLineLimit(0);
  return help;
}

std::optional<CustomApplicationProfile> storedProfile(const ApplicationsPagePorts& ports,
                                                      const CustomApplicationProfile& shown) {
  return ports.source.profile(shown.id);
}

}  // namespace

ApplicationEditorLabelView::ApplicationEditorLabelView(const ApplicationEditorLabel& label,
                                                       const std::string& text, QWidget* parent)
    : QWidget(parent), label_(label) {
  const ColorSpec color = editorToneColor(label.tone);
  text_ = new Text(text, kEditorsStatusFont, this);
  text_->setColor(color);
  text_->setLineLimit(0);
  auto stack = Stack::horizontal(this, 5, Qt::AlignTop);
  if (!label.symbol.empty()) {
    stack.add(new SymbolImage(label.symbol, kEditorsStatusFont, color, this));
  }
  stack.add(text_, 1);
  setAccessibilityLabel(this, text);
}

// ---- The focus shortcut editor ----

ApplicationShortcutEditor::ApplicationShortcutEditor(ApplicationsPagePorts& ports,
                                                     const CustomApplicationProfile& profile,
                                                     QWidget* parent)
    : QWidget(parent), ports_(ports), profile_(profile), scope_(ports.mainQueue) {
  setObjectName("applicationShortcutEditor");
  const auto& texts = ports_.texts;
  instructions_ =
      editorHelpText(texts.text("custom_application.shortcut.editor_instructions"), this);
  body_ = new QWidget(this);
  Stack::vertical(body_, kEditorsSpacing, {});
  Stack::vertical(this, kEditorsSpacing, {}).add(instructions_).add(body_);
  following_ = ports_.source.changed().connect([this] { refresh(); });
  refresh();
}

ApplicationShortcutEditor::~ApplicationShortcutEditor() {
  scope_.end();
  following_ = {};
  // The recording field stops its monitor as it goes.
  delete captureField_;
}

void ApplicationShortcutEditor::refresh() {
  if (auto stored = storedProfile(ports_, profile_)) {
    profile_ = std::move(*stored);
  }
  const auto layout =
      applicationShortcutEditorLayout(profile_, ports_.source.shortcutCaptureProfileID(),
                                      ports_.source.shortcutCaptureFeedback(), ports_.texts);
  const bool modeChanged = !built_ || layout.recording != shown_.recording;
  const bool changed = modeChanged || layout != shown_;
  shown_ = layout;
  built_ = true;
  if (modeChanged && layout.recording) {
    showRecording();
  } else if (changed && !layout.recording) {
    showIdle();
  }
}

void ApplicationShortcutEditor::clearBody() {
  // The recording field goes at once, and its monitor with it.
  delete captureField_;
  captureField_ = nullptr;
  clearChildren(body_);
  recordingRow_ = nullptr;
  cancel_ = nullptr;
  field_ = nullptr;
  fieldTitle_ = nullptr;
  record_ = nullptr;
  clear_ = nullptr;
  feedback_ = nullptr;
}

void ApplicationShortcutEditor::showRecording() {
  clearBody();
  ApplicationsPagePorts& ports = ports_;
  recordingRow_ = shortcutRecordingRow(ports.texts, ports.renderingPolicy, cancel_, body_);
  recordingRow_->setObjectName("applicationShortcutRecordingRow");
  cancel_->setObjectName("applicationShortcutCancel");
  cancel_->setAction([&ports] { ports.requests.cancelShortcutRecording(); });
  body_->layout()->addWidget(recordingRow_);
  recordingRow_->show();

  const lumaro::Uuid profileID = profile_.id;
  auto onCapture = [&ports, profileID](CustomKeyboardShortcut shortcut) {
    ports.requests.shortcutCaptured(profileID, shortcut);
  };
  auto onFailure = [&ports, profileID](ShortcutCaptureStartFailure failure) {
    ports.requests.shortcutCaptureFailed(profileID, failure);
  };
  if (const auto& dependencies = ports.shortcutCapture) {
    captureField_ = new ShortcutCaptureView(*dependencies, onCapture, onFailure, body_);
    captureField_->setFixedHeight(points(1));
    body_->layout()->addWidget(captureField_);
    captureField_->show();
  } else {
    // Nothing to record over: the recording fails as without a tap, a turn later.
    scope_.post([this, onFailure] {
      if (shown_.recording) {
        onFailure(ShortcutCaptureStartFailure::eventTapUnavailable);
      }
    });
  }
}

void ApplicationShortcutEditor::showIdle() {
  clearBody();
  ApplicationsPagePorts& ports = ports_;
  const auto& texts = ports.texts;
  const ApplicationShortcutEditorLayout& layout = shown_;

  auto* row = new QWidget(body_);
  field_ = kestrune::shortcutField(layout.fieldSymbol, layout.fieldTitle, layout.hasShortcut,
                                   fieldTitle_, row);
  field_->setObjectName("applicationShortcutField");

  const lumaro::Uuid profileID = profile_.id;
  record_ = editorButton(texts.text(layout.recordTitleKey), CompatibilityButtonStyle::prominent,
                         ports, row);
  record_->setObjectName("applicationShortcutRecord");
  record_->setAction([&ports, profileID] { ports.requests.startShortcutRecording(profileID); });
  clear_ = editorButton(texts.text("common.action.clear"), CompatibilityButtonStyle::standard,
                        ports, row);
  clear_->setObjectName("applicationShortcutClear");
  clear_->setEnabled(layout.clearEnabled);
  clear_->setAction([this] { ports_.requests.clearShortcut(profile_); });
  Stack::horizontal(row, 10, Qt::AlignVCenter).add(field_, 1).add(record_).add(clear_);
  body_->layout()->addWidget(row);
  row->show();

  if (layout.feedback) {
    feedback_ = new ShortcutFeedbackLabel(*layout.feedback, texts, body_);
    body_->layout()->addWidget(feedback_);
    feedback_->show();
  }
}

// ---- The input-target editor ----

ApplicationInputLearningEditor::ApplicationInputLearningEditor(
    ApplicationsPagePorts& ports, const CustomApplicationProfile& profile, QWidget* parent)
    : QWidget(parent), ports_(ports), profile_(profile) {
  setObjectName("applicationInputLearningEditor");
  const auto& texts = ports_.texts;
  help_ = editorHelpText(texts.text("custom_application.accessibility.learn_help"), this);
  auto* row = new QWidget(this);
  record_ = editorButton(texts.text("custom_application.accessibility.learn"),
                         CompatibilityButtonStyle::prominent, ports_, row);
  record_->setObjectName("applicationInputRecord");
  const lumaro::Uuid profileID = profile_.id;
  record_->setAction([this, profileID] { ports_.requests.recordInput(profileID); });
  test_ = editorButton(texts.text("custom_application.accessibility.test"),
                       CompatibilityButtonStyle::standard, ports_, row);
  test_->setObjectName("applicationInputTest");
  test_->setAction([this] { ports_.requests.testInput(profile_); });
  status_ = new Text("", kEditorsStatusFont, row);
  status_->setLineLimit(0);
  Stack::horizontal(row, 10, Qt::AlignVCenter).add(record_).add(test_).add(status_, 1);
  progressHolder_ = new QWidget(this);
  Stack::vertical(progressHolder_, 0, {});
  Stack::vertical(this, kEditorsSpacing, {}).add(help_).add(row).add(progressHolder_);
  following_ = ports_.source.changed().connect([this] { refresh(); });
  refresh();
}

void ApplicationInputLearningEditor::refresh() {
  if (auto stored = storedProfile(ports_, profile_)) {
    profile_ = std::move(*stored);
  }
  const auto layout = applicationInputLearningLayout(profile_, ports_.source.learningStates(),
                                                     ports_.source.pendingVerification());
  if (built_ && layout == shown_) {
    return;
  }
  const auto& texts = ports_.texts;
  record_->setEnabled(layout.recordEnabled);
  test_->setEnabled(layout.testEnabled);
  status_->setText(texts.text(layout.status.textKey));
  status_->setColor(editorToneColor(layout.status.tone));
  if (!built_ || layout.progress != shown_.progress) {
    delete progress_;
    progress_ = nullptr;
    progressHolder_->setVisible(layout.progress.has_value());
    if (layout.progress) {
      progress_ = new ApplicationEditorLabelView(
          *layout.progress, texts.text(layout.progress->textKey), progressHolder_);
      progress_->setObjectName("applicationInputProgress");
      progressHolder_->layout()->addWidget(progress_);
    }
  }
  shown_ = layout;
  built_ = true;
}

// ---- The scroll-region editor ----

ScrollRegionEditor::ScrollRegionEditor(ApplicationsPagePorts& ports,
                                       const CustomApplicationProfile& profile, QWidget* parent)
    : QWidget(parent), ports_(ports), profile_(profile) {
  setObjectName("scrollRegionEditor");
  const auto& texts = ports_.texts;
  const auto button = [&](std::string_view key, CompatibilityButtonStyle style, QWidget* row,
                          const char* name) {
    auto* made = editorButton(texts.text(key), style, ports_, row);
    made->setObjectName(name);
    return made;
  };

  auto* titleRow = new QWidget(this);
  auto* title = new Text(texts.text("scroll_region.title"), {14, FontWeight::semibold}, titleRow);
  status_ = new Text("", kEditorsStatusFont, titleRow);
  Stack::horizontal(titleRow, 8, Qt::AlignVCenter).add(title).add(status_).spacer();

  auto* help = editorHelpText(texts.text("scroll_region.help"), this);

  auto* actions = new QWidget(this);
  learn_ = button("scroll_region.learn", CompatibilityButtonStyle::prominent, actions,
                  "scrollRegionLearn");
  learn_->setAction([this] { ports_.requests.learnScrollRegion(profile_); });
  countdown_ = new Text("", kEditorsStatusFont, actions);
  countdown_->setColor(ColorSpec::system(SystemColor::secondary));
  pageUp_ = button("scroll_region.test_up", CompatibilityButtonStyle::standard, actions,
                   "scrollRegionPageUp");
  pageUp_->setAction(
      [this] { ports_.requests.testScrollRegion(profile_, ScrollPageDirection::up); });
  pageDown_ = button("scroll_region.test_down", CompatibilityButtonStyle::standard, actions,
                     "scrollRegionPageDown");
  pageDown_->setAction(
      [this] { ports_.requests.testScrollRegion(profile_, ScrollPageDirection::down); });
  reset_ = button("scroll_region.clear", CompatibilityButtonStyle::standard, actions,
                  "scrollRegionReset");
  reset_->setAction([this] { ports_.requests.resetScrollRegion(profile_); });
  Stack::horizontal(actions, 10, Qt::AlignVCenter)
      .add(learn_)
      .add(countdown_)
      .spacer()
      .add(pageUp_)
      .add(pageDown_)
      .add(reset_);

  auto* edges = new QWidget(this);
  auto* edgeTitle = new Text(texts.text("scroll_region.edge_title"), kEditorsSmallFont, edges);
  edgeTitle->setColor(ColorSpec::system(SystemColor::secondary));
  edgeTop_ = button("scroll_region.edge_top", CompatibilityButtonStyle::standard, edges,
                    "scrollRegionEdgeTop");
  edgeTop_->setAction([this] { ports_.requests.testScrollEdge(profile_, ScrollEdge::top); });
  edgeBottom_ = button("scroll_region.edge_bottom", CompatibilityButtonStyle::standard, edges,
                       "scrollRegionEdgeBottom");
  edgeBottom_->setAction([this] { ports_.requests.testScrollEdge(profile_, ScrollEdge::bottom); });
  Stack::horizontal(edges, 10, Qt::AlignVCenter)
      .add(edgeTitle)
      .add(edgeTop_)
      .add(edgeBottom_)
      .spacer();

  message_ = new Text("", kEditorsStatusFont, this);
  message_->setLineLimit(0);
  Stack::vertical(this, kEditorsSpacing, {})
      .add(titleRow)
      .add(help)
      .add(actions)
      .add(edges)
      .add(message_);
  following_ = ports_.source.changed().connect([this] { refresh(); });
  refresh();
}

void ScrollRegionEditor::refresh() {
  if (auto stored = storedProfile(ports_, profile_)) {
    profile_ = std::move(*stored);
  }
  const auto& texts = ports_.texts;
  // The layout's message refers to the map it was made over: the shown one refers to messages_,
  // which is replaced (its nodes moved, not copied) only once the new layout is taken.
  std::map<lumaro::Uuid, std::string> messages = ports_.source.scrollRegionMessages();
  auto layout =
      scrollRegionEditorLayout(profile_, ports_.source.scrollRegionCountdowns(), messages, texts);
  if (built_ && layout == shown_) {
    return;
  }
  messages_ = std::move(messages);
  status_->setText(texts.text(layout.status.textKey));
  status_->setColor(editorToneColor(layout.status.tone));
  learn_->setEnabled(layout.learnEnabled);
  countdown_->setVisible(layout.countdown.has_value());
  countdown_->setText(layout.countdown.value_or(""));
  reset_->setVisible(layout.resetTitleKey.has_value());
  if (layout.resetTitleKey) {
    reset_->setTitle(texts.text(*layout.resetTitleKey));
  }
  message_->setVisible(layout.message.has_value());
  if (layout.message) {
    message_->setText(texts.text(layout.message->textKey));
    message_->setColor(editorToneColor(layout.message->tone));
  }
  shown_ = std::move(layout);
  built_ = true;
}

// ---- The detail panel's places ----

QWidget* ApplicationEditorSlots::shortcutEditor(ApplicationsPagePorts& ports,
                                                const CustomApplicationProfile& profile) {
  return new ApplicationShortcutEditor(ports, profile);
}

QWidget* ApplicationEditorSlots::inputTargetLearning(ApplicationsPagePorts& ports,
                                                     const CustomApplicationProfile& profile) {
  return new ApplicationInputLearningEditor(ports, profile);
}

QWidget* ApplicationEditorSlots::scrollRegionEditor(ApplicationsPagePorts& ports,
                                                    const CustomApplicationProfile& profile) {
  return new ScrollRegionEditor(ports, profile);
}

}  // namespace kestrune
