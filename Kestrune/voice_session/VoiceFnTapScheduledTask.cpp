#include "Kestrune/voice_session/VoiceFnTapScheduledTask.h"

#include <utility>

#include "Foundation/Time.h"
#include "Foundation/dispatch/MainQueue.h"

namespace kestrune {
namespace {

// The queue adds the delay to its uptime; the longest delay leaves half the range for that sum
// (about 146 years, which no timer here reaches).
constexpr lumaro::Duration kLongestDelay = lumaro::Duration::max() / 2;

lumaro::Duration delayFor(double seconds) {
  if (!(seconds > 0)) {  // also not-a-number
    return lumaro::Duration::zero();
  }
  if (seconds >= lumaro::toSeconds(kLongestDelay)) {
    return kLongestDelay;
  }
  return lumaro::fromSeconds(seconds);
}

}  // namespace

VoiceFnTapScheduledTask VoiceFnTapScheduledTask::mainQueue(lumaro::MainQueue& queue, double after,
                                                           std::function<void()> operation) {
  // The queue's work item holds the operation and skips it once cancelled.
  lumaro::WorkItem item = queue.postAfter(delayFor(after), std::move(operation));
  return VoiceFnTapScheduledTask{[item] { item.cancel(); }};
}

VoiceFnTapSchedule mainQueueSchedule(lumaro::MainQueue& queue) {
  return [&queue](double after, std::function<void()> operation) {
    return VoiceFnTapScheduledTask::mainQueue(queue, after, std::move(operation));
  };
}

}  // namespace kestrune
