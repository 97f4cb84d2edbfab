#pragma once

// The output level control of the settings window's audio panel and of the onboarding's gain
// card: in one row, centred vertically, the label "audio.volume.title", a slider over 0 … 1000
// percent in steps of 20, and the level as a whole percent in the monospaced body font. The row
// shows the stored level and follows its changes; the slider's new values go to its owner
// through `levelChangeRequested`, never into the level itself, and its drag's start and end
// through `editingChanged`. The level and the texts outlive the row. Main thread only.

#include <QWidget>
#include <memory>
#include <string>

#include "Foundation/Signal.h"
#include "ViewKit/Font.h"

namespace lumaro::viewkit {
class Slider;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

class TextLookup;

class OutputVolumeSlider final : public QWidget {
 public:
  struct Fields {
    // The stored level in percent, shown and followed.
    const lumaro::Published<double>& level;
    // The widths of the label and value columns, and the spacing between the three columns.
    double labelWidth = 0;
    double valueWidth = 0;
    double spacing = 0;
    lumaro::viewkit::FontSpec labelFont;
    // The slider's identifier and object name.
    std::string accessibilityIdentifier;
  };

  OutputVolumeSlider(Fields fields, const TextLookup& texts, QWidget* parent = nullptr);
  ~OutputVolumeSlider() override;

  // Each new value of the slider, in percent.
  lumaro::Signal<double>& levelChangeRequested() { return levelChangeRequested_; }
  // True when a drag begins, false when it ends.
  lumaro::Signal<bool>& editingChanged() { return editingChanged_; }

  lumaro::viewkit::Slider* slider() const { return slider_; }
  // The value column's text, as drawn.
  QString valueText() const;

 private:
  void levelChanged(double percent);

  lumaro::viewkit::Slider* slider_;
  lumaro::viewkit::Text* value_;
  lumaro::Signal<double> levelChangeRequested_;
  lumaro::Signal<bool> editingChanged_;
  std::unique_ptr<lumaro::Subscription> levelChanged_;
};

}  // namespace kestrune
