#include "Platform/poll/PollThread.h"

namespace lumaro::platform {

PollThread::PollThread(std::string name) : DedicatedThread(std::move(name)) {}

bool PollThread::start(std::shared_ptr<Body> body) {
  return body && DedicatedThread::start(std::move(body));
}

}  // namespace lumaro::platform
