#pragma once

// What the screenshot modes share over Qt: the session they run in (the Qt application,
// offscreen without a display and kept running with no window open, the host over a main queue
// on Qt's event loop, the process's log), the application's appearance for the run, remembered
// and restored, and the capture of a window into PNG bytes at its device pixel ratio. Main
// thread only.

#include <QByteArray>
#include <QImage>
#include <QPalette>
#include <QSize>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Expected.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/environment/ProcessEnvironment.h"
#include "ViewKit/Color.h"

class QApplication;
class QWidget;

namespace lumaro {
class Clock;
}  // namespace lumaro

namespace kestrune {

class QtMainQueue;
struct ApplicationLog;
struct Host;

class ScreenshotSession final {
 public:
  // The Qt application (none is made when one exists), the main queue over its loop, the host
  // the environment asks for with that queue attached and the toolkit's alerts and pasteboard,
  // and the log over the host; the host's refusal when it cannot be made.
  static lumaro::Expected<std::unique_ptr<ScreenshotSession>, std::string> start(
      const lumaro::Clock& clock, lumaro::platform::ProcessEnvironment process,
      lumaro::platform::BundleInformation bundle);
  // The main queue goes, then the Qt application this session made.
  ~ScreenshotSession();
  ScreenshotSession(const ScreenshotSession&) = delete;
  ScreenshotSession& operator=(const ScreenshotSession&) = delete;

  QtMainQueue& mainQueue() { return *mainQueue_; }
  const lumaro::WorkQueueFactory& workQueues() const { return workQueues_; }
  // Handed to the run once; the host outlives neither the queue nor the application.
  std::unique_ptr<Host> takeHost();
  std::unique_ptr<ApplicationLog> takeLog();

 private:
  ScreenshotSession(const lumaro::platform::ProcessEnvironment& process);

  std::vector<std::string> arguments_;
  std::vector<char*> argv_;
  int argc_ = 0;
  std::unique_ptr<QApplication> application_;
  bool quitOnLastWindowClosed_ = true;
  std::unique_ptr<QtMainQueue> mainQueue_;
  lumaro::WorkQueueFactory workQueues_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<ApplicationLog> log_;
};

// The application's appearance during a run: the pages' roots draw in it (ViewKit's
// environment) and plain Qt widgets take the palette made for it. No appearance follows the
// system, as the ordinary window does: neither is set.
class ScreenshotAppearance final {
 public:
  // Remembers the application's palette and sets the one of `appearance`.
  void set(std::optional<lumaro::viewkit::Appearance> appearance);
  // Sets the look a screenshot mode's choice names: light, dark, or the system's (none set).
  template <class Choice>
  void choose(Choice choice) {
    if (choice == Choice::light) {
      set(lumaro::viewkit::Appearance::light);
    } else if (choice == Choice::dark) {
      set(lumaro::viewkit::Appearance::dark);
    } else {
      set(std::nullopt);
    }
  }
  // Puts the remembered palette back; nothing when none was set.
  void restore();
  // Gives the root of a page the appearance, with the theme's accent.
  void applyTo(QWidget& root) const;

  std::optional<lumaro::viewkit::Appearance> appearance() const { return appearance_; }

 private:
  std::optional<lumaro::viewkit::Appearance> appearance_;
  std::optional<QPalette> remembered_;
};

// The palette of plain Qt widgets in an appearance, from the system colours.
QPalette screenshotPalette(lumaro::viewkit::Appearance appearance);

// Runs the main queue while a page just shown settles: for `settleTime`, then on until no work
// is due. On a busy machine that time can pass before the page's own updates had their turn
// (its view rebuilt once a check answered), and the page would be drawn as it was before them.
// Work due later (a repeating refresh's next turn) is not waited for; a page that never stops
// posting work is drawn as it stands a minute after the settle time.
void settleScreenshotPage(QtMainQueue& mainQueue, lumaro::Duration settleTime);

enum class WindowCaptureFailure {
  wrongSize,  // the window is not of the size asked for
  noBitmap,   // nothing could be drawn
  noPng,      // the image could not be encoded
};

// Lays the window out, checks that it has exactly `size` and draws it at its device pixel
// ratio, as PNG bytes.
lumaro::Expected<QByteArray, WindowCaptureFailure> captureWindowPng(QWidget& window, QSize size);

}  // namespace kestrune
