// The process entry of the Lumaro application: the Qt-free entry (ProcessEntry.h) decides what
// this process is; only the application itself gets Qt's application object, the main queue
// over its event loop and the shell's surfaces.

#include <QApplication>
#include <QGuiApplication>
#include <memory>

#include "Foundation/Time.h"
#include "Kestrune/app/ApplicationShellController.h"
#include "Kestrune/app/InstanceFolderRunningCopies.h"
#include "Kestrune/app/ProcessEntry.h"
#include "Kestrune/app/qt/QtAlerts.h"
#include "Kestrune/app/qt/QtCommandLineOptions.h"
#include "Kestrune/app/qt/QtMainQueue.h"
#include "Kestrune/app/qt/QtPasteboard.h"
#include "Kestrune/app/qt/QtSettingsScreenshots.h"
#include "Kestrune/app/qt/QtShellSurfaces.h"
#include "Platform/boot/BootSession.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/environment/ProcessEnvironment.h"

int main(int argc, char** argv) {
  using lumaro::platform::BundleInformation;
  // Read before Qt takes its own arguments out of argv.
  auto process = lumaro::platform::ProcessEnvironment::current(argc, argv);
  const auto executable = BundleInformation::currentExecutable();
  auto bundle = BundleInformation::forExecutable(executable.value_or(argv[0]));
  const auto platformOverride = kestrune::qtPlatformOverride(process.variables);

  lumaro::SystemClock clock;
  // The developer modes make what they need from the same environment and bundle.
  kestrune::QtDeveloperModes developerModes(clock, process, bundle);
  // The shell's surfaces make their widgets only once the Qt application exists, and go before
  // it.
  auto surfaces = std::make_unique<kestrune::QtShellSurfaces>(bundle.resourceFolder());
  auto shell = std::make_unique<kestrune::ApplicationShellController>(*surfaces);
  surfaces->setEvents(*shell);
  std::unique_ptr<QApplication> application;
  std::unique_ptr<kestrune::QtMainQueue> mainQueue;
  const kestrune::ProcessEntry entry{
      .clock = clock,
      .developerModes = developerModes,
      .makeRunningCopies = &kestrune::InstanceFolderRunningCopies::forHost,
      .startEventLoop = [&]() -> kestrune::EventLoop {
        // Without a display the application runs offscreen rather than failing to start.
        if (platformOverride) {
          qputenv("QT_QPA_PLATFORM", platformOverride->c_str());
        }
        application = std::make_unique<QApplication>(argc, argv);
        // A menu-bar application keeps running with no window open.
        QApplication::setQuitOnLastWindowClosed(false);
        mainQueue = std::make_unique<kestrune::QtMainQueue>();
        return kestrune::EventLoop{
            .mainQueue = *mainQueue,
            .run = [] { return QApplication::exec(); },
            // The termination order has run by now: the loop ends without the close of every
            // window that quit() would send first.
            .quit = [] { QCoreApplication::exit(0); },
            .shell = *shell,
            .observeActivation =
                [&application](std::function<void()> becameActive) {
                  QObject::connect(application.get(), &QGuiApplication::applicationStateChanged,
                                   application.get(), [becameActive](Qt::ApplicationState state) {
                                     if (state == Qt::ApplicationActive) {
                                       becameActive();
                                     }
                                   });
                },
            .alerts = std::make_unique<kestrune::QtAlerts>(),
            .pasteboard = std::make_unique<kestrune::QtPasteboard>(),
        };
      },
      .workQueues = lumaro::threadWorkQueues(),
      .bootSession = lumaro::platform::systemBootSession(),
      .toolkitOptions = kestrune::qtCommandLineOptions(),
  };
  const int status = kestrune::runApplication(std::move(process), std::move(bundle), entry);
  shell.reset();
  surfaces.reset();
  mainQueue.reset();
  application.reset();
  return status;
}
