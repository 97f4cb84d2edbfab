#pragma once

// The invisible field of the shortcut editors that records the next key combination: from its
// first showing until it is destroyed it keeps a ShortcutCaptureMonitor running, which swallows
// the keyboard and reports one shortcut. A capture goes to the capture handler in force when
// recording started; a start failure drops the monitor and reaches, a main-queue turn later and
// only while the field still exists, the failure handler in force then. New handlers never
// restart recording; a failed field records nothing more (a new attempt needs a new field). The
// host removes the field when recording ends, which stops the monitor. Main thread only.

#include <QWidget>
#include <functional>
#include <memory>

#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/keyboard_output/ShortcutCaptureMonitor.h"

namespace kestrune {

class ShortcutCaptureView final : public QWidget {
 public:
  using CaptureHandler = std::function<void(CustomKeyboardShortcut)>;
  using FailureHandler = std::function<void(ShortcutCaptureStartFailure)>;

  // What the dependencies reference outlives the field.
  ShortcutCaptureView(ShortcutCaptureMonitor::Dependencies dependencies, CaptureHandler onCapture,
                      FailureHandler onFailure, QWidget* parent = nullptr);
  // Stops and drops a running monitor.
  ~ShortcutCaptureView() override;

  // The handlers of a newer view value; recording is neither restarted nor stopped.
  void setHandlers(CaptureHandler onCapture, FailureHandler onFailure);
  // A monitor is held (recording, or recorded and still swallowing).
  bool isMonitoring() const { return monitor_ != nullptr; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void startMonitoring();

  ShortcutCaptureMonitor::Dependencies dependencies_;
  CaptureHandler onCapture_;
  FailureHandler onFailure_;
  std::unique_ptr<ShortcutCaptureMonitor> monitor_;
  bool started_ = false;
  // Last: what it queued for itself ends first.
  lumaro::MainQueueScope scope_{dependencies_.mainQueue};
};

}  // namespace kestrune
