#include "Kestrune/settings_window/views/ShortcutCaptureView.h"

#include <utility>

#include "Foundation/dispatch/MainQueue.h"

namespace kestrune {

ShortcutCaptureView::ShortcutCaptureView(ShortcutCaptureMonitor::Dependencies dependencies,
                                         CaptureHandler onCapture, FailureHandler onFailure,
                                         QWidget* parent)
    : QWidget(parent),
      dependencies_(dependencies),
      onCapture_(std::move(onCapture)),
      onFailure_(std::move(onFailure)) {
  setObjectName("shortcutCaptureView");
  setFixedHeight(1);
  setFocusPolicy(Qt::NoFocus);
}

ShortcutCaptureView::~ShortcutCaptureView() {
  scope_.end();
  if (monitor_) {
    monitor_->stop();
    monitor_.reset();
  }
}

void ShortcutCaptureView::setHandlers(CaptureHandler onCapture, FailureHandler onFailure) {
  onCapture_ = std::move(onCapture);
  onFailure_ = std::move(onFailure);
}

void ShortcutCaptureView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!std::exchange(started_, true)) {
    startMonitoring();
  }
}

void ShortcutCaptureView::startMonitoring() {
  if (monitor_) {
    return;
  }
  monitor_ = std::make_unique<ShortcutCaptureMonitor>(dependencies_, onCapture_);
  auto started = monitor_->start();
  if (started) {
    return;
  }
  const ShortcutCaptureStartFailure failure = started.error();
  monitor_.reset();
  scope_.post([this, failure] {
    if (onFailure_) {
      onFailure_(failure);
    }
  });
}

}  // namespace kestrune
