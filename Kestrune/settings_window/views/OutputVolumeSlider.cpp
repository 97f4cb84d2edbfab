#include "Kestrune/settings_window/views/OutputVolumeSlider.h"

#include <utility>

#include "Foundation/Signal.h"
#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/settings_window/views/OutputVolumeSliderPresenter.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Slider.h"
#include "ViewKit/Text.h"

namespace kestrune {

using lumaro::viewkit::FontDesign;
using lumaro::viewkit::FontSpec;
using lumaro::viewkit::Slider;
using lumaro::viewkit::Stack;
using lumaro::viewkit::Text;

OutputVolumeSlider::OutputVolumeSlider(Fields fields, const TextLookup& texts, QWidget* parent)
    : QWidget(parent),
      slider_(new Slider(OutputVolumeRange::minimum, OutputVolumeRange::maximum,
                         OutputVolumeRange::step, this)),
      value_(new Text(this)) {
  auto* label = new Text(texts.text(kOutputVolumeTitleKey), fields.labelFont, this);
  label->setObjectName("label");
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lumaro::viewkit::setFixedFrame(label, fields.labelWidth, label->sizeHint().height());

  const QString identifier = QString::fromStdString(fields.accessibilityIdentifier);
  slider_->setObjectName(identifier);
  lumaro::viewkit::setAccessibilityIdentifier(slider_, fields.accessibilityIdentifier);
  const lumaro::Published<double>& level = fields.level;
  slider_->bind({[&level] { return level.get(); },
                 [this](const double& percent) { levelChangeRequested_.emit(percent); }});
  slider_->setOnEditingChanged([this](bool editing) { editingChanged_.emit(editing); });

  FontSpec valueFont = lumaro::viewkit::TextStyle::body;
  valueFont.design = FontDesign::monospaced;
  value_->setObjectName("value");
  value_->setFontSpec(valueFont);
  value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lumaro::viewkit::setFixedFrame(value_, fields.valueWidth, value_->sizeHint().height());

  Stack::horizontal(this, fields.spacing, Qt::AlignVCenter).add(label).add(slider_, 1).add(value_);
  levelChanged(level.get());
  levelChanged_ = std::make_unique<lumaro::Subscription>(
      level.onDidChange([this](const double& percent) { levelChanged(percent); }));
}

OutputVolumeSlider::~OutputVolumeSlider() = default;

QString OutputVolumeSlider::valueText() const {
  return value_->text();
}

void OutputVolumeSlider::levelChanged(double percent) {
  value_->setText(outputVolumeValueText(percent));
  slider_->update();
}

}  // namespace kestrune
