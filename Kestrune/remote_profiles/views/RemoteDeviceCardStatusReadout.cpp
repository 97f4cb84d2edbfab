#include "Kestrune/remote_profiles/views/RemoteDeviceCardStatusReadout.h"

#include <QMouseEvent>

#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/remote_profiles/views/RemoteDeviceCardPresenter.h"
#include "ViewKit/Indicators.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Text.h"

namespace kestrune {

using namespace lumaro::viewkit;

RemoteDeviceCardStatusReadout::RemoteDeviceCardStatusReadout(lumaro::MainQueue& queue,
                                                             const TextLookup& texts,
                                                             const Inputs& inputs,
                                                             std::function<void()> onSelect,
                                                             QWidget* parent)
    : QWidget(parent),
      texts_(texts),
      onSelect_(std::move(onSelect)),
      dot_(new Dot(4, ColorSpec::system(SystemColor::secondary), this)),
      spinnerFrame_(new QWidget(this)),
      spinner_(new Spinner(0.75, spinnerFrame_)),
      text_(new Text("", {12}, this)) {
  dot_->setFixedSize(4, 4);
  setFixedFrame(spinnerFrame_, 10, 12);
  spinnerFrame_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  spinner_->setGeometry(-1, 0, 12, 12);  // 12 across, centred over the 10-point frame
  Stack::horizontal(this, 4, Qt::AlignVCenter).add(dot_).add(spinnerFrame_).add(text_, 1);
  timeline_ =
      std::make_unique<RemoteCardStatusReadoutTimeline>(queue, inputs, [this] { refresh(); });
  refresh();
}

RemoteDeviceCardStatusReadout::~RemoteDeviceCardStatusReadout() = default;

void RemoteDeviceCardStatusReadout::setInputs(const Inputs& inputs,
                                              std::function<void()> onSelect) {
  onSelect_ = std::move(onSelect);
  timeline_->setInputs(inputs);
  refresh();
}

bool RemoteDeviceCardStatusReadout::showsSpinner() const {
  return !spinnerFrame_->isHidden();
}

QString RemoteDeviceCardStatusReadout::text() const {
  return text_->text();
}

void RemoteDeviceCardStatusReadout::refresh() {
  const StatusLinePresentation line = statusLinePresentation(timeline_->display());
  const bool spinner = line.indicator == StatusIndicator::spinner;
  dot_->setHidden(spinner);
  spinnerFrame_->setHidden(!spinner);
  dot_->setColor(line.color);
  text_->setText(texts_.text(line.textKey));
  text_->setColor(line.color);
}

void RemoteDeviceCardStatusReadout::mousePressEvent(QMouseEvent* event) {
  event->setAccepted(event->button() == Qt::LeftButton);
}

void RemoteDeviceCardStatusReadout::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
      onSelect_) {
    auto onSelect = onSelect_;
    onSelect();
  }
}

}  // namespace kestrune
