#include "Kestrune/app/qt/ScreenshotSession.h"

#include <QApplication>
#include <QBuffer>
#include <QLayout>
#include <QPixmap>
#include <QWidget>
#include <chrono>
#include <utility>

#include "Kestrune/app/Application.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/app/LinuxHost.h"
#include "Kestrune/app/ProcessEntry.h"
#include "Kestrune/app/qt/QtAlerts.h"
#include "Kestrune/app/qt/QtMainQueue.h"
#include "Kestrune/app/qt/QtPasteboard.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Style.h"

namespace kestrune {

ScreenshotSession::ScreenshotSession(const lumaro::platform::ProcessEnvironment& process)
    : arguments_(process.arguments) {
  if (arguments_.empty()) {
    arguments_.emplace_back("Kestrune");
  }
  for (std::string& argument : arguments_) {
    argv_.push_back(argument.data());
  }
  argv_.push_back(nullptr);
  argc_ = static_cast<int>(arguments_.size());
}

lumaro::Expected<std::unique_ptr<ScreenshotSession>, std::string> ScreenshotSession::start(
    const lumaro::Clock& clock, lumaro::platform::ProcessEnvironment process,
    lumaro::platform::BundleInformation bundle) {
  std::unique_ptr<ScreenshotSession> session(new ScreenshotSession(process));
  if (QApplication::instance() == nullptr) {
    // Without a display the pages are drawn offscreen rather than failing to start.
    if (const auto platform = qtPlatformOverride(process.variables)) {
      qputenv("QT_QPA_PLATFORM", platform->c_str());
    }
    session->application_ = std::make_unique<QApplication>(session->argc_, session->argv_.data());
  }
  // The review window's close leaves the run going, as the application's windows do.
  session->quitOnLastWindowClosed_ = QApplication::quitOnLastWindowClosed();
  QApplication::setQuitOnLastWindowClosed(false);
  session->mainQueue_ = std::make_unique<QtMainQueue>();
  session->workQueues_ = lumaro::threadWorkQueues();
  auto host = makeHost(clock, std::move(process), std::move(bundle));
  if (!host) {
    return lumaro::unexpected(host.error().description());
  }
  session->host_ = std::move(*host);
  attachMainQueue(*session->host_, *session->mainQueue_, std::make_unique<QtAlerts>(),
                  std::make_unique<QtPasteboard>(), session->workQueues_);
  session->log_ = std::make_unique<ApplicationLog>(*session->host_, session->workQueues_);
  return session;
}

ScreenshotSession::~ScreenshotSession() {
  log_.reset();
  host_.reset();
  mainQueue_.reset();
  QApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed_);
  application_.reset();
}

std::unique_ptr<Host> ScreenshotSession::takeHost() {
  return std::move(host_);
}

std::unique_ptr<ApplicationLog> ScreenshotSession::takeLog() {
  return std::move(log_);
}

// ---- The appearance ----

QPalette screenshotPalette(lumaro::viewkit::Appearance appearance) {
  using lumaro::viewkit::ColorSpec;
  using lumaro::viewkit::SystemColor;
  const auto colour = [appearance](SystemColor color, double opacity = 1.0) {
    return lumaro::viewkit::toQColor(lumaro::viewkit::resolve(ColorSpec::system(color, opacity),
                                                              appearance, K4T4TTheme::accent));
  };
  const auto accent = lumaro::viewkit::toQColor(K4T4TTheme::accent.resolved(appearance));
  QPalette palette;
  palette.setColor(QPalette::Window, colour(SystemColor::windowBackground));
  palette.setColor(QPalette::WindowText, colour(SystemColor::primary));
  palette.setColor(QPalette::Base, colour(SystemColor::textBackground));
  palette.setColor(QPalette::AlternateBase, colour(SystemColor::controlBackground));
  palette.setColor(QPalette::Text, colour(SystemColor::primary));
  palette.setColor(QPalette::PlaceholderText, colour(SystemColor::secondary));
  palette.setColor(QPalette::Button, colour(SystemColor::controlBackground));
  palette.setColor(QPalette::ButtonText, colour(SystemColor::primary));
  palette.setColor(QPalette::ToolTipBase, colour(SystemColor::controlBackground));
  palette.setColor(QPalette::ToolTipText, colour(SystemColor::primary));
  palette.setColor(QPalette::Mid, colour(SystemColor::separator));
  palette.setColor(QPalette::Highlight, accent);
  palette.setColor(QPalette::HighlightedText, QColor(Qt::white));
  palette.setColor(QPalette::Link, accent);
  palette.setColor(QPalette::Disabled, QPalette::WindowText, colour(SystemColor::secondary));
  palette.setColor(QPalette::Disabled, QPalette::Text, colour(SystemColor::secondary));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, colour(SystemColor::secondary));
  return palette;
}

void ScreenshotAppearance::set(std::optional<lumaro::viewkit::Appearance> appearance) {
  appearance_ = appearance;
  if (!appearance) {
    return;
  }
  if (!remembered_) {
    remembered_ = QApplication::palette();
  }
  QApplication::setPalette(screenshotPalette(*appearance));
}

void ScreenshotAppearance::restore() {
  if (remembered_) {
    QApplication::setPalette(*std::exchange(remembered_, std::nullopt));
  }
  appearance_.reset();
}

void ScreenshotAppearance::applyTo(QWidget& root) const {
  auto environment = lumaro::viewkit::environment(&root);
  environment.accent = K4T4TTheme::accent;
  if (appearance_) {
    environment.appearance = *appearance_;
  }
  lumaro::viewkit::setEnvironment(&root, environment);
}

// ---- The capture ----

void settleScreenshotPage(QtMainQueue& mainQueue, lumaro::Duration settleTime) {
  const lumaro::Clock& clock = mainQueue.clock();
  const lumaro::MonotonicTime settled = clock.uptime() + settleTime;
  mainQueue.runUntil(settled + std::chrono::minutes(1),
                     [&] { return clock.uptime() >= settled && !mainQueue.hasWorkDue(); });
}

lumaro::Expected<QByteArray, WindowCaptureFailure> captureWindowPng(QWidget& window, QSize size) {
  QApplication::sendPostedEvents();
  if (QLayout* layout = window.layout()) {
    layout->activate();
  }
  if (window.size() != size) {
    return lumaro::unexpected(WindowCaptureFailure::wrongSize);
  }
  // Drawn at the window's own device pixel ratio.
  const QPixmap pixmap = window.grab(QRect(QPoint(0, 0), size));
  if (pixmap.isNull()) {
    return lumaro::unexpected(WindowCaptureFailure::noBitmap);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !pixmap.toImage().save(&buffer, "PNG") ||
      bytes.isEmpty()) {
    return lumaro::unexpected(WindowCaptureFailure::noPng);
  }
  return bytes;
}

}  // namespace kestrune
