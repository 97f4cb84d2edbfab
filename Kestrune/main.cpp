// The process entry of the Lumaro application: builds the host that the environment asks for
// and the process-wide logger over it, installs the logger as the log's sink and logs each
// family's backend, then runs the main queue until it is told to stop. The application's
// object graph grows here.

#include <cstdio>

#include "Foundation/Log.h"
#include "Foundation/dispatch/EventLoopMainQueue.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/environment/ProcessEnvironment.h"

int main(int argc, char** argv) {
  using namespace lumaro::platform;
  auto process = ProcessEnvironment::current(argc, argv);
  const auto executable = BundleInformation::currentExecutable();
  auto bundle = BundleInformation::forExecutable(executable.value_or(argv[0]));

  lumaro::EventLoopMainQueue mainQueue;
  auto made = kestrune::makeHost(mainQueue, std::move(process), std::move(bundle));
  if (!made) {
    std::fprintf(stderr, "Kestrune: %s\n", made.error().c_str());
    return 1;
  }
  const kestrune::Host& host = **made;
  auto logger = kestrune::AppLogger::makeShared(
      host.process, host.bundle, host.paths,
      {host.clock, *host.random, *host.failureReporter, host.trash.get()});
  lumaro::ScopedLogSink logSink(*logger);
  for (auto& line : kestrune::hostBackendLines(host)) {
    lumaro::writeLog(std::move(line));
  }

  mainQueue.post([&] { mainQueue.quit(); });
  mainQueue.run();

  logger->flush();
  std::puts("Kestrune: started and stopped");
  return 0;
}
