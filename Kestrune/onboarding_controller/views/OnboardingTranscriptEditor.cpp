#include "Kestrune/onboarding_controller/views/OnboardingTranscriptEditor.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "ViewKit/ForegroundStyles.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/Text.h"

namespace kestrune {

namespace {

constexpr double kEditorFontSize = 15;
// The text's distance from the editor's edges.
constexpr double kEditorTextInset = 10;
// Where the placeholder stands.
constexpr double kPlaceholderHorizontalInset = 15;
constexpr double kPlaceholderVerticalInset = 10;

// How many editors are handling a key press of the window system now.
int hardwareKeyPresses = 0;

}  // namespace

OnboardingTranscriptEditor::OnboardingTranscriptEditor(lumaro::MainQueue& mainQueue,
                                                       QWidget* parent)
    : QPlainTextEdit(parent), scope_(mainQueue) {
  setObjectName("onboarding.voice-test.transcript");
  // No frame or background of its own: the page draws the field's shape around it.
  setFrameShape(QFrame::NoFrame);
  setBackgroundVisible(false);
  viewport()->setAutoFillBackground(false);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setUndoRedoEnabled(true);
  setFont(lumaro::viewkit::systemFont(kEditorFontSize));
  document()->setDocumentMargin(kEditorTextInset);

  placeholder_ = new lumaro::viewkit::Text(viewport());
  placeholder_->setObjectName("placeholder");
  placeholder_->setFontSpec({kEditorFontSize});
  placeholder_->setColor(lumaro::viewkit::tertiaryStyle());
  placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  placeholder_->hide();

  QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (!settingText_) {
      textDidChange();
    }
  });
}

OnboardingTranscriptEditor::~OnboardingTranscriptEditor() {
  scope_.end();
}

bool OnboardingTranscriptEditor::isHandlingHardwareKeyPress() {
  return hardwareKeyPresses > 0;
}

void OnboardingTranscriptEditor::updateFields(Fields fields) {
  fields_ = std::move(fields);
  followAppearance();
  if (appliedCommitRequest_ != fields_.commitRequest) {
    appliedCommitRequest_ = fields_.commitRequest;
    commitMarkedTextIfNeeded();
  }
  // While an input method composes, the binding does not overwrite what it composes into.
  if (!hasMarkedText() && fields_.text.get) {
    const QString bound = QString::fromStdString(fields_.text.get());
    if (toPlainText() != bound) {
      settingText_ = true;
      setPlainText(bound);
      moveCursor(QTextCursor::End);
      settingText_ = false;
    }
  }
  refreshPlaceholder();
  windowChanged();
}

void OnboardingTranscriptEditor::setPlaceholder(std::string_view text) {
  placeholder_->setText(text);
  refreshPlaceholder();
}

bool OnboardingTranscriptEditor::placeholderShown() const {
  return !placeholder_->isHidden();
}

bool OnboardingTranscriptEditor::hasMarkedText() const {
  return !markedText().isEmpty();
}

QString OnboardingTranscriptEditor::markedText() const {
  // Qt keeps the preedit in the layout of the cursor's block, apart from the document's text.
  const QTextLayout* layout = textCursor().block().layout();
  return layout != nullptr ? layout->preeditAreaText() : QString();
}

OnboardingTranscriptFocusSnapshot OnboardingTranscriptEditor::focusSnapshot() const {
  const bool mounted = isVisible();
  const QWidget* host = window();
  return {
      .editorMounted = mounted,
      .windowKey = mounted && host->isActiveWindow(),
      .firstResponder = mounted && host->focusWidget() == this,
  };
}

void OnboardingTranscriptEditor::followAppearance() {
  // The text in the primary colour of the window's appearance, on no background of its own.
  QPalette colours = palette();
  const QColor text = lumaro::viewkit::resolveColor(
      this, lumaro::viewkit::ColorSpec::system(lumaro::viewkit::SystemColor::primary));
  if (colours.color(QPalette::Text) != text || colours.color(QPalette::Base) != Qt::transparent) {
    colours.setColor(QPalette::Text, text);
    colours.setColor(QPalette::Base, Qt::transparent);
    setPalette(colours);
  }
}

void OnboardingTranscriptEditor::windowChanged() {
  applyFocusRequestIfPossible();
  publishFocusSnapshot();
}

void OnboardingTranscriptEditor::applyFocusRequestIfPossible() {
  if (!fields_.isActive || appliedFocusRequest_ == fields_.focusRequest || !isVisible()) {
    return;
  }
  setFocus(Qt::OtherFocusReason);
  // Only a window in front gives the focus; an inactive one is asked again when it activates.
  if (hasFocus()) {
    appliedFocusRequest_ = fields_.focusRequest;
  }
}

void OnboardingTranscriptEditor::publishFocusSnapshot() {
  const OnboardingTranscriptFocusSnapshot snapshot = focusSnapshot();
  if (lastPublishedSnapshot_ == snapshot) {
    return;
  }
  lastPublishedSnapshot_ = snapshot;
  scope_.post([this, snapshot] { focusStateChanged_.emit(snapshot); });
}

void OnboardingTranscriptEditor::commitMarkedTextIfNeeded() {
  if (!hasMarkedText()) {
    return;
  }
  // The input method commits its own preedit when it can; what it leaves is committed as it
  // stands. Either way the edit is reported once, below.
  settingText_ = true;
  QGuiApplication::inputMethod()->commit();
  if (hasMarkedText()) {
    QInputMethodEvent commit;
    commit.setCommitString(markedText());
    QCoreApplication::sendEvent(this, &commit);
  }
  settingText_ = false;
  textDidChange();
  lumaro::writeLog("ONBOARDING TRANSCRIPT marked_text_commit=true");
}

void OnboardingTranscriptEditor::textDidChange() {
  const std::string text = toPlainText().toStdString();
  textStateChanged_.emit(text);
  if (fields_.text.get && fields_.text.set && fields_.text.get() != text) {
    fields_.text.set(text);
  }
  refreshPlaceholder();
}

void OnboardingTranscriptEditor::refreshPlaceholder() {
  const bool transcriptEmpty = !fields_.text.get || fields_.text.get().empty();
  placeholder_->setVisible(transcriptEmpty && !hasMarkedText() && !placeholder_->text().isEmpty());
}

bool OnboardingTranscriptEditor::event(QEvent* event) {
  const bool handled = QPlainTextEdit::event(event);
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
      windowChanged();
      break;
    default:
      break;
  }
  return handled;
}

void OnboardingTranscriptEditor::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  publishFocusSnapshot();
}

void OnboardingTranscriptEditor::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  publishFocusSnapshot();
}

void OnboardingTranscriptEditor::keyPressEvent(QKeyEvent* event) {
  // A press the window system delivered; the text it types is the user's own.
  struct HardwareKeyPress {
    HardwareKeyPress() { ++hardwareKeyPresses; }
    ~HardwareKeyPress() { --hardwareKeyPresses; }
    HardwareKeyPress(const HardwareKeyPress&) = delete;
    HardwareKeyPress& operator=(const HardwareKeyPress&) = delete;
  };
  if (event->spontaneous()) {
    const HardwareKeyPress press;
    QPlainTextEdit::keyPressEvent(event);
  } else {
    QPlainTextEdit::keyPressEvent(event);
  }
}

void OnboardingTranscriptEditor::inputMethodEvent(QInputMethodEvent* event) {
  QPlainTextEdit::inputMethodEvent(event);
  refreshPlaceholder();
}

void OnboardingTranscriptEditor::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  const int left = lumaro::viewkit::points(kPlaceholderHorizontalInset);
  const int top = lumaro::viewkit::points(kPlaceholderVerticalInset);
  placeholder_->setGeometry(left, top, std::max(0, viewport()->width() - 2 * left),
                            placeholder_->heightForWidth(viewport()->width() - 2 * left));
}

}  // namespace kestrune
