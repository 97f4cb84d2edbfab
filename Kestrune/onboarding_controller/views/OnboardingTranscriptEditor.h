#pragma once

// The voice test's transcript editor: the plain-text field the voice tool types its
// transcription into. Besides showing and editing the text it reports whether it can receive
// dictated text now (a focus snapshot: it is in a shown window, that window is active, and the
// window's focus widget is the editor), takes the keyboard focus when asked and commits the
// text an input method still holds as a preedit when asked. Both asks are counters: the editor
// acts once for each new value. A focus request counts only once the editor holds its window's
// focus; until then it is tried again at each update, show, hide or activation change of its
// window. A snapshot that differs from the last one reported goes out one turn of the main queue
// later, unless the editor is gone by then. Text changes and commits are reported at once;
// text set from the binding is not reported back. The page keeps one editor for as long as it
// shows the voice test and gives it the latest fields at every build. Main thread only.

#include <QPlainTextEdit>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Signal.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/onboarding_controller/OnboardingTranscriptFocusSnapshot.h"
#include "ViewKit/Binding.h"

namespace lumaro {
class MainQueue;
}
namespace lumaro::viewkit {
class Text;
}

namespace kestrune {

class OnboardingTranscriptEditor final : public QPlainTextEdit {
 public:
  // What the page hands the editor at every build.
  struct Fields {
    // The transcript: read to show it, written with each edit and commit.
    lumaro::viewkit::Binding<std::string> text;
    // Each new value asks the editor to take the keyboard focus.
    std::int64_t focusRequest = 0;
    // Focus requests are applied only while this is true.
    bool isActive = false;
    // Each new value asks the editor to commit its preedit.
    std::int64_t commitRequest = 0;
  };

  // The queue carries the snapshots; it outlives the editor.
  explicit OnboardingTranscriptEditor(lumaro::MainQueue& mainQueue, QWidget* parent = nullptr);
  ~OnboardingTranscriptEditor() override;

  // Takes the page's latest fields: a new commit request commits the preedit (the first
  // update always tries, which does nothing without one); the binding's text replaces the
  // editor's while no preedit shows; then the focus request is tried and the snapshot
  // published.
  void updateFields(Fields fields);
  // The text shown over the empty editor while the transcript is empty and no preedit shows.
  void setPlaceholder(std::string_view text);
  bool placeholderShown() const;

  // An input method is composing text that is not part of the editor's text yet.
  bool hasMarkedText() const;
  QString markedText() const;
  // The editor's focus as it stands now.
  OnboardingTranscriptFocusSnapshot focusSnapshot() const;

  // The editor's text after each edit and each commit.
  lumaro::Signal<std::string_view>& textStateChanged() { return textStateChanged_; }
  // Each new focus snapshot, on a later turn of the main queue.
  lumaro::Signal<OnboardingTranscriptFocusSnapshot>& focusStateChanged() {
    return focusStateChanged_;
  }

  // Whether an editor is handling a key press of the window system now: a key of the keyboard
  // (or one synthesised as such), as opposed to text an input method commits or the program
  // sets.
  static bool isHandlingHardwareKeyPress();

 protected:
  bool event(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyFocusRequestIfPossible();
  void publishFocusSnapshot();
  void commitMarkedTextIfNeeded();
  // The editor's text changed by an edit or a commit: reported, and bound when it differs.
  void textDidChange();
  void refreshPlaceholder();
  // Takes the text colour of the appearance the editor is shown in.
  void followAppearance();
  // What the window's changes ask again: the focus request and the snapshot.
  void windowChanged();

  Fields fields_;
  lumaro::Signal<std::string_view> textStateChanged_;
  lumaro::Signal<OnboardingTranscriptFocusSnapshot> focusStateChanged_;
  std::optional<std::int64_t> appliedFocusRequest_;
  std::optional<std::int64_t> appliedCommitRequest_;
  std::optional<OnboardingTranscriptFocusSnapshot> lastPublishedSnapshot_;
  // The binding's text is being put into the editor: no edit to report.
  bool settingText_ = false;
  lumaro::viewkit::Text* placeholder_ = nullptr;
  // Last: the snapshots still queued end with the editor.
  lumaro::MainQueueScope scope_;
};

}  // namespace kestrune
