#pragma once

// The voice test's page, where the user tries voice input end to end: how to use the voice key,
// the audio output the voice is played into, the voice tool's confirmation card, the transcript
// editor the tool types into, what the attempt has reached (with a retry and the report's copy
// after a voice failure that a retry can repair) and the output level card. Unlike the other
// pages it is kept while the voice test is shown: each build of the window puts its texts and
// cards in again but keeps the transcript editor (its focus, its preedit and its undo) and the
// level card (a drag of its slider) and hands them their latest values. Appearing asks for the
// editor's focus once. Main thread only.

#include <QPointer>
#include <QWidget>
#include <string>

#include "Foundation/Signal.h"

namespace lumaro::viewkit {
class Surface;
}

namespace kestrune {

class OnboardingController;
class OnboardingPageBuilder;
class OnboardingTranscriptEditor;

class OnboardingVoiceTestPage final : public QWidget {
 public:
  // The controller outlives the page.
  OnboardingVoiceTestPage(OnboardingController& controller, QWidget* parent);

  // One build of the window: the page's changing parts afresh, the kept ones updated.
  void rebuild(const OnboardingPageBuilder& page);

  OnboardingTranscriptEditor* editor() const { return editor_; }

 private:
  void updateTranscriptArea(const OnboardingPageBuilder& page);
  void updateGainCard(const OnboardingPageBuilder& page);

  OnboardingController& controller_;
  // The parts above and below the editor, built again each time.
  QWidget* upper_ = nullptr;
  QWidget* status_ = nullptr;
  lumaro::viewkit::Surface* transcriptArea_ = nullptr;
  OnboardingTranscriptEditor* editor_ = nullptr;
  // What the editor tells the controller; they end before the page's widgets go.
  lumaro::Subscription editorText_;
  lumaro::Subscription editorFocus_;
  QWidget* gainSlot_ = nullptr;
  QPointer<QWidget> gainCard_;
  // The language and locale the gain card's texts were looked up in.
  std::string gainCardLanguage_;
  // Holds the parts taken out, hidden, until they are deleted.
  QWidget* retired_ = nullptr;
};

}  // namespace kestrune
