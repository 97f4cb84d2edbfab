// The process entry of the Lumaro application: builds the process-wide logger over the user's
// log folder and installs it as the log's sink, then runs the main queue until it is told to
// stop. The application's object graph grows here.

#include <cstdio>

#include "Foundation/Log.h"
#include "Foundation/dispatch/EventLoopMainQueue.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/environment/ProcessEnvironment.h"
#include "Platform/paths/ApplicationPaths.h"

int main(int argc, char** argv) {
  using namespace lumaro::platform;
  const auto process = ProcessEnvironment::current(argc, argv);
  const auto executable = BundleInformation::currentExecutable();
  const auto bundle = executable ? BundleInformation::forExecutable(*executable)
                                 : BundleInformation::forExecutable(argv[0]);
  const auto paths = ApplicationPaths::fromEnvironment(process.variables);
  auto logger = kestrune::AppLogger::makeShared(process, bundle, paths);
  lumaro::ScopedLogSink logSink(*logger);

  lumaro::EventLoopMainQueue mainQueue;
  mainQueue.post([&] { mainQueue.quit(); });
  mainQueue.run();

  logger->flush();
  std::puts("Kestrune: started and stopped");
  return 0;
}
