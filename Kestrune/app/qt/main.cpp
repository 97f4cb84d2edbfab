// The process entry of the Lumaro application: Qt's application object and the main queue over
// its event loop, then the Qt-free run of the application (Application.h).

#include <QApplication>

#include "Kestrune/app/Application.h"
#include "Kestrune/app/qt/QtMainQueue.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/environment/ProcessEnvironment.h"

int main(int argc, char** argv) {
  using lumaro::platform::BundleInformation;
  // Read before Qt takes its own arguments out of argv.
  auto process = lumaro::platform::ProcessEnvironment::current(argc, argv);
  const auto executable = BundleInformation::currentExecutable();
  auto bundle = BundleInformation::forExecutable(executable.value_or(argv[0]));

  QApplication application(argc, argv);
  // A menu-bar application keeps running with no window open.
  QApplication::setQuitOnLastWindowClosed(false);
  kestrune::QtMainQueue mainQueue;
  return kestrune::runApplication(
      std::move(process), std::move(bundle),
      {mainQueue, [] { return QApplication::exec(); }, [] { QCoreApplication::quit(); }});
}
