#include "Kestrune/app/qt/QtOnboardingScreenshots.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <utility>

#include "Foundation/Time.h"
#include "Kestrune/app/qt/QtMainQueue.h"
#include "Kestrune/app/views/InterfaceFontLanguage.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingPageAdapter.h"
#include "Kestrune/onboarding_controller/views/OnboardingView.h"

namespace kestrune {

namespace {

using OnboardingShotError = OnboardingScreenshotRenderer::RenderingError;

// Writes the bytes over whatever file is there, in place.
lumaro::Expected<void, OnboardingShotError> writeOnboardingShot(const std::filesystem::path& path,
                                                                const QByteArray& bytes) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
      !file.flush()) {
    return lumaro::unexpected(
        OnboardingShotError{OnboardingShotError::Kind::operationFailed,
                            "The file " + path.string() +
                                " could not be written: " + file.errorString().toStdString()});
  }
  return {};
}

}  // namespace

QtOnboardingScreenshotSurface::QtOnboardingScreenshotSurface(QtMainQueue& mainQueue)
    : mainQueue_(mainQueue) {}

void QtOnboardingScreenshotSurface::setAppearance(
    OnboardingScreenshotRenderer::ScreenshotAppearance appearance) {
  appearance_.choose(appearance);
}

void QtOnboardingScreenshotSurface::restoreAppearance() {
  appearance_.restore();
}

lumaro::Expected<void, OnboardingShotError> QtOnboardingScreenshotSurface::capture(
    const OnboardingScreenshotRenderer::ScreenshotPage& page) {
  using namespace OnboardingScreenshotRenderer;
  const QSize size(kWindowWidth, kWindowHeight);
  const InterfaceFontLanguage fontLanguage(page.localization);
  std::unique_ptr<OnboardingController> controller = page.makeController();
  if (!controller) {
    return lumaro::unexpected(OnboardingShotError{OnboardingShotError::Kind::missingFrameView, {}});
  }
  QWidget window(nullptr, Qt::Window);
  window.setWindowTitle(QString::fromUtf8(kWindowTitle.data(), kWindowTitle.size()));
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  // The view goes with the window, and its controller with it.
  auto* view = new OnboardingView(
      std::make_unique<OnboardingPageAdapter>(std::move(controller), page.settings,
                                              page.localization),
      {[] { return QApplication::windowIcon(); }, page.preferredLanguageTexts}, &window);
  appearance_.applyTo(*view);
  view->setFixedSize(size);
  layout->addWidget(view, 0, Qt::AlignCenter);
  window.setMinimumSize(size);
  window.resize(size);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    window.move(screen->availableGeometry().center() - window.rect().center());
  }
  // Shown, a new window is in front; made key as well.
  window.show();
  window.activateWindow();
  view->adapter()->controller().appear();
  settleScreenshotPage(mainQueue_, lumaro::fromSeconds(kCaptureSettleSeconds));

  if (!window.isWindow() || view->window() != &window) {
    return lumaro::unexpected(OnboardingShotError{OnboardingShotError::Kind::missingFrameView, {}});
  }
  beforeDrawing_.emit(&window);
  // The whole window, at whatever size it has.
  const auto png = captureWindowPng(window, window.size());
  window.hide();
  if (!png) {
    return lumaro::unexpected(
        OnboardingShotError{png.error() == WindowCaptureFailure::noPng
                                ? OnboardingShotError::Kind::pngCreationFailed
                                : OnboardingShotError::Kind::bitmapCreationFailed,
                            {}});
  }
  return writeOnboardingShot(page.file, *png);
}

}  // namespace kestrune
