// The process entry of the Lumaro application.

#include <cstdio>

#include "Foundation/dispatch/EventLoopMainQueue.h"

int main() {
  lumaro::EventLoopMainQueue mainQueue;
  mainQueue.post([&] { mainQueue.quit(); });
  mainQueue.run();
  std::puts("Kestrune: started and stopped");
  return 0;
}
