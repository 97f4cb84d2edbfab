#include "Kestrune/keyboard_output/ThreadPause.h"

#include <thread>

namespace kestrune {

void SleepingThreadPause::pause(lumaro::Duration duration) {
  std::this_thread::sleep_for(duration);
}

}  // namespace kestrune
