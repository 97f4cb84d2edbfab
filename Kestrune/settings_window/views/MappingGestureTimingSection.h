#pragma once

// The mapping page's gesture timing section, on a glass panel: the heading; the timing block
// (its title, the double-click and long-press sliders side by side and the save row, whose line
// says whether the draft was just saved); and the learning card (its title with the status
// line, the subtitle, the three measurement tiles, the line saying why learning cannot start
// and the restart and start buttons). The sliders edit the page's draft; the rest shows the
// presenter's table and follows the mapping page's source, changing its widgets in place so
// that a slider being dragged stays. Main thread only.

#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/views/MappingGestureTimingPresenter.h"
#include "ViewKit/Surface.h"

namespace lumaro::viewkit {
class Button;
class Slider;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

struct MappingPagePorts;

// One labelled slider over a whole number of milliseconds: the title and the value ("<n> ms")
// on one line, then the lower bound, the slider and the upper bound.
class GestureTimingSlider final : public QWidget {
 public:
  // `value` is read when drawn; `moved` is told each value the user gives, on a step.
  GestureTimingSlider(const std::string& title, GestureTimingRange range,
                      std::function<std::int64_t()> value, std::function<void(double)> moved,
                      QWidget* parent = nullptr);

  void setValueText(const std::string& text);

  lumaro::viewkit::Slider* slider() const { return slider_; }
  lumaro::viewkit::Text* valueText() const { return value_; }

 private:
  lumaro::viewkit::Slider* slider_;
  lumaro::viewkit::Text* value_;
};

// One measurement tile: "<n>/3 · <title>", the hint and the measured value or the waiting
// text, on a rounded card outlined in the accent colour while its step is the current one.
class LearningMeasurementCard final : public lumaro::viewkit::Surface {
 public:
  explicit LearningMeasurementCard(QWidget* parent = nullptr);

  // The value text is the measured "<n> ms" or the waiting text.
  void setTile(const LearningMeasurementTile& tile, const std::string& title,
               const std::string& hint, const std::string& value);

  const LearningMeasurementTile& tile() const { return tile_; }
  lumaro::viewkit::Text* titleText() const { return title_; }
  lumaro::viewkit::Text* valueText() const { return value_; }

 private:
  LearningMeasurementTile tile_;
  lumaro::viewkit::Text* title_;
  lumaro::viewkit::Text* hint_;
  lumaro::viewkit::Text* value_;
};

class MappingGestureTimingSection final : public QWidget {
 public:
  // The ports outlive the section.
  explicit MappingGestureTimingSection(MappingPagePorts& ports, QWidget* parent = nullptr);
  ~MappingGestureTimingSection() override;

  void refresh();

  GestureTimingSlider* doubleClickSlider() const { return doubleClick_; }
  GestureTimingSlider* longPressSlider() const { return longPress_; }
  lumaro::viewkit::Text* saveLine() const { return saveLine_; }
  lumaro::viewkit::Button* saveButton() const { return save_; }
  lumaro::viewkit::Text* statusLine() const { return status_; }
  const std::array<LearningMeasurementCard*, 3>& tiles() const { return tiles_; }
  // Hidden while learning can start.
  lumaro::viewkit::Text* availabilityLine() const { return availability_; }
  lumaro::viewkit::Button* restartButton() const { return restart_; }
  lumaro::viewkit::Button* startButton() const { return start_; }

 private:
  MappingPagePorts& ports_;
  GestureTimingSlider* doubleClick_ = nullptr;
  GestureTimingSlider* longPress_ = nullptr;
  lumaro::viewkit::Text* saveLine_ = nullptr;
  lumaro::viewkit::Button* save_ = nullptr;
  lumaro::viewkit::Text* status_ = nullptr;
  std::array<LearningMeasurementCard*, 3> tiles_{};
  lumaro::viewkit::Text* availability_ = nullptr;
  lumaro::viewkit::Button* restart_ = nullptr;
  lumaro::viewkit::Button* start_ = nullptr;
  lumaro::Subscription changed_;
};

}  // namespace kestrune
