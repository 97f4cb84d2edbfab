#pragma once

// The touch feedback overlay's drawing: the strokes of its presentation, antialiased on a
// transparent background, in the colours of the widget's environment. It stores only the
// presentation; the decisions are the presenter's. Main thread only.

#include <QWidget>

#include "Kestrune/siri_remote/SiriRemoteCursorFeedbackController.h"
#include "Kestrune/siri_remote/SiriRemoteCursorFeedbackState.h"

namespace kestrune {

class SiriRemoteCursorFeedbackView final : public QWidget {
 public:
  // Shows the pointer ring at scale 1.
  explicit SiriRemoteCursorFeedbackView(QWidget* parent = nullptr);
  // Sized to the state's frame and showing its presentation.
  explicit SiriRemoteCursorFeedbackView(const SiriRemoteCursorFeedbackViewState& state,
                                        QWidget* parent = nullptr);

  const SiriRemoteCursorFeedbackState::Presentation& presentation() const { return presentation_; }
  void setPresentation(const SiriRemoteCursorFeedbackState::Presentation& presentation);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SiriRemoteCursorFeedbackState::Presentation presentation_ =
      SiriRemoteCursorFeedbackState::pointer(1.0);
};

}  // namespace kestrune
