#pragma once

// The output level control of the settings window's audio panel and of the onboarding's gain
// card: in one row, centred vertically, the label "audio.volume.title", a slider over 0 … 1000
// percent in steps of 20, and the level as a whole percent in the monospaced body font. The row
// shows the stored level and follows its changes; the slider writes only through `update`,
// never into the level itself. Its drag's start and end go to `onEditingChanged` when one is
// given. The level and the texts outlive the row. Main thread only.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "ViewKit/Font.h"

namespace lumaro {
template <class T>
class Published;
class Subscription;
}  // namespace lumaro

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
    // Receives each new value of the slider.
    std::function<void(double)> update;
    // The widths of the label and value columns, and the spacing between the three columns.
    double labelWidth = 0;
    double valueWidth = 0;
    double spacing = 0;
    lumaro::viewkit::FontSpec labelFont;
    // The slider's identifier and object name.
    std::string accessibilityIdentifier;
    // Told true when a drag begins and false when it ends; none tells nothing.
    std::function<void(bool)> onEditingChanged;
  };

  OutputVolumeSlider(Fields fields, const TextLookup& texts, QWidget* parent = nullptr);
  ~OutputVolumeSlider() override;

  lumaro::viewkit::Slider* slider() const { return slider_; }
  // The value column's text, as drawn.
  QString valueText() const;

 private:
  void levelChanged(double percent);

  lumaro::viewkit::Slider* slider_;
  lumaro::viewkit::Text* value_;
  std::unique_ptr<lumaro::Subscription> levelChanged_;
};

}  // namespace kestrune
