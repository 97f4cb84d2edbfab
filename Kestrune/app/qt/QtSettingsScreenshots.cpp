#include "Kestrune/app/qt/QtSettingsScreenshots.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>
#include <csignal>
#include <cstdint>
#include <span>
#include <utility>

#include "Foundation/Time.h"
#include "Foundation/files/Files.h"
#include "Kestrune/app/qt/QtMainQueue.h"
#include "Kestrune/app/qt/QtOnboardingScreenshots.h"
#include "Kestrune/app/qt/SidebarScreenshotProvider.h"
#include "Kestrune/app/views/InterfaceFontLanguage.h"
#include "Kestrune/app/views/SettingsWindowPages.h"
#include "Kestrune/notices/NoticeCenter.h"
#include "Kestrune/notices/views/NoticeHost.h"
#include "Kestrune/settings/AppIconIdentifier.h"
#include "Kestrune/settings_window/SettingsView.h"
#include "Kestrune/settings_window/views/SettingsWindowContent.h"
#include "Platform/boot/BootSession.h"
#include "Platform/calendar/Calendar.h"
#include "Platform/signals/SignalSources.h"

namespace kestrune {

namespace {

using SettingsScreenshotRenderer::RenderingError;
using SettingsScreenshotRenderer::ScreenshotPage;

// The page's content as the settings window shows it: the settings content over the page's view
// (at the screenshot's size, centred, when one is given), the notice centre's layer over it. The
// content goes before the view it is over.
class ScreenshotPageView final : public QWidget {
 public:
  ScreenshotPageView(std::unique_ptr<SettingsView> view, const AppIconCatalog<QImage>& icons,
                     const ScreenshotPage& page, std::optional<QSize> fixedSize, QWidget* parent)
      : QWidget(parent), view_(std::move(view)), slots_(page.localization) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    content_ = new SettingsWindowContent(view_->ports(), icons, slots_, this);
    if (fixedSize) {
      content_->setFixedSize(*fixedSize);
      layout->addWidget(content_, 0, Qt::AlignCenter);
    } else {
      layout->addWidget(content_);
    }
    new NoticeHost(page.notices, page.localization, this);
  }
  ~ScreenshotPageView() override {
    delete std::exchange(content_, nullptr);
    view_.reset();
  }
  ScreenshotPageView(const ScreenshotPageView&) = delete;
  ScreenshotPageView& operator=(const ScreenshotPageView&) = delete;

 private:
  std::unique_ptr<SettingsView> view_;
  SettingsWindowPages slots_;
  SettingsWindowContent* content_ = nullptr;
};

QString qText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QSize pixelSize(const ScreenshotPage& page) {
  return {page.size.pixelWidth(), page.size.pixelHeight()};
}

// A window holding the page's content, which goes with it.
struct PageWindow {
  PageWindow(Qt::WindowFlags flags, std::string_view title) : window(nullptr, flags) {
    window.setWindowTitle(qText(title));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  // Orders the window out, drops its content and dismisses the notice shown over it.
  void close(NoticeCenter& notices) {
    window.hide();
    delete std::exchange(root, nullptr);
    notices.dismiss(std::nullopt);
  }

  QWidget window;
  ScreenshotPageView* root = nullptr;
};

}  // namespace

QtSettingsScreenshotSurface::QtSettingsScreenshotSurface(
    QtMainQueue& mainQueue, const std::filesystem::path& resourceFolder)
    : mainQueue_(mainQueue), icons_(makeAppIconController(resourceFolder)) {}

QtSettingsScreenshotSurface::~QtSettingsScreenshotSurface() = default;

void QtSettingsScreenshotSurface::applyApplicationIcon(const AppIconIdentifier& identifier) {
  icons_->apply(identifier, "screenshot");
}

void QtSettingsScreenshotSurface::setAppearance(
    SettingsScreenshotRenderer::ScreenshotAppearance appearance) {
  appearance_.choose(appearance);
}

void QtSettingsScreenshotSurface::restoreAppearance() {
  appearance_.restore();
}

lumaro::Expected<void, RenderingError> QtSettingsScreenshotSurface::capture(
    const ScreenshotPage& page) {
  const QSize size = pixelSize(page);
  const InterfaceFontLanguage fontLanguage(page.localization);
  PageWindow shown(Qt::Window | Qt::FramelessWindowHint,
                   SettingsScreenshotRenderer::kCaptureWindowTitle);
  shown.window.setAttribute(Qt::WA_ShowWithoutActivating);
  shown.root =
      new ScreenshotPageView(page.makeView(), icons_->catalog(), page, size, &shown.window);
  appearance_.applyTo(*shown.root);
  shown.window.layout()->addWidget(shown.root);
  shown.window.resize(size);
  shown.window.show();
  SettingsScreenshotRenderer::showPageNotice(page);
  settleScreenshotPage(mainQueue_,
                       lumaro::fromSeconds(SettingsScreenshotRenderer::kCaptureSettleSeconds));

  const auto png = captureWindowPng(shown.window, size);
  if (!png) {
    shown.close(page.notices);
    return lumaro::unexpected(RenderingError{png.error() == WindowCaptureFailure::noPng
                                                 ? RenderingError::Kind::pngCreationFailed
                                                 : RenderingError::Kind::bitmapCreationFailed,
                                             {}});
  }
  const auto written =
      lumaro::writeFileAtomically(page.file,
                                  std::span(reinterpret_cast<const std::uint8_t*>(png->constData()),
                                            static_cast<std::size_t>(png->size())),
                                  0644);
  shown.close(page.notices);
  if (!written) {
    return lumaro::unexpected(
        RenderingError{RenderingError::Kind::operationFailed, written.error().description()});
  }
  return {};
}

void QtSettingsScreenshotSurface::review(const ScreenshotPage& page) {
  const QSize size = pixelSize(page);
  const InterfaceFontLanguage fontLanguage(page.localization);
  PageWindow shown(Qt::Window, SettingsScreenshotRenderer::kReviewWindowTitle);
  shown.root =
      new ScreenshotPageView(page.makeView(), icons_->catalog(), page, std::nullopt, &shown.window);
  appearance_.applyTo(*shown.root);
  shown.window.layout()->addWidget(shown.root);
  shown.window.setMinimumSize(size);
  shown.window.resize(size);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    shown.window.move(screen->availableGeometry().center() - shown.window.rect().center());
  }
  shown.window.show();
  shown.window.raise();
  shown.window.activateWindow();
  SettingsScreenshotRenderer::showPageNotice(page);

  // Nothing in the window ends the run: the application's Quit and the terminate signals do.
  auto* quit = new QShortcut(QKeySequence::Quit, &shown.window);
  quit->setContext(Qt::ApplicationShortcut);
  QObject::connect(quit, &QShortcut::activated, [] { QCoreApplication::exit(0); });
  lumaro::platform::SignalSources signals({SIGTERM, SIGINT}, mainQueue_,
                                          [](int) { QCoreApplication::exit(0); });
  const bool quitOnLastWindowClosed = QApplication::quitOnLastWindowClosed();
  QApplication::setQuitOnLastWindowClosed(false);
  reviewWindow_ = &shown.window;
  QApplication::exec();
  reviewWindow_ = nullptr;
  QApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed);
  signals.cancel();
  shown.close(page.notices);
}

// ---- The developer modes ----

QtDeveloperModes::QtDeveloperModes(const lumaro::Clock& clock,
                                   lumaro::platform::ProcessEnvironment process,
                                   lumaro::platform::BundleInformation bundle)
    : clock_(clock), process_(process), bundle_(bundle), runner_(clock, process, bundle) {}

int QtDeveloperModes::runAgentConfiguration(const std::vector<std::string>& arguments) {
  return runner_.runAgentConfiguration(arguments);
}

lumaro::Expected<void, std::string> QtDeveloperModes::renderSettingsScreenshots(
    const std::filesystem::path& folder, std::optional<std::string> size,
    std::optional<std::string> appearance, std::optional<std::string> language) {
  using namespace SettingsScreenshotRenderer;
  // Nothing is made before the arguments are known to be good.
  const auto request = RenderRequest::parse(folder, size, appearance, language);
  if (!request) {
    return lumaro::unexpected(request.error().description());
  }
  auto session = ScreenshotSession::start(clock_, process_, bundle_);
  if (!session) {
    return lumaro::unexpected(session.error());
  }
  QtSettingsScreenshotSurface surface((*session)->mainQueue(),
                                      bundle_.resourceFolder().value_or(std::filesystem::path()));
  const auto rendered =
      renderAll(*request, RenderServices{
                              .host = (*session)->takeHost(),
                              .log = (*session)->takeLog(),
                              .workQueues = (*session)->workQueues(),
                              .bootSession = lumaro::platform::systemBootSession(),
                              .calendar = lumaro::platform::Calendar::current(),
                              .sidebarProviders = SidebarScreenshotProvider::registry(),
                              .surface = surface,
                          });
  if (!rendered) {
    return lumaro::unexpected(rendered.error().description());
  }
  return {};
}

lumaro::Expected<void, std::string> QtDeveloperModes::renderOnboardingScreenshots(
    const std::filesystem::path& folder, std::optional<std::string> appearance) {
  // Nothing is made before the arguments are known to be good.
  if (auto parsed = OnboardingScreenshotRenderer::checkArguments(appearance, process_.variables);
      !parsed) {
    return lumaro::unexpected(parsed.error().description());
  }
  auto session = ScreenshotSession::start(clock_, process_, bundle_);
  if (!session) {
    return lumaro::unexpected(session.error());
  }
  QtOnboardingScreenshotSurface surface((*session)->mainQueue());
  const auto rendered = OnboardingScreenshotRenderer::renderAll(
      folder, appearance,
      OnboardingScreenshotRenderer::RenderServices{
          .host = (*session)->takeHost(),
          .log = (*session)->takeLog(),
          .workQueues = (*session)->workQueues(),
          .bootSession = lumaro::platform::systemBootSession(),
          .surface = surface,
      });
  if (!rendered) {
    return lumaro::unexpected(rendered.error().description());
  }
  return {};
}

}  // namespace kestrune
