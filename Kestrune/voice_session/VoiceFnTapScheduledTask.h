#pragma once

// The timer of every voice-session component and of the Mac microphone session: a work item of
// the main queue. Each component takes the MainQueue at construction, makes its timers with
// postAfter and keeps them in TimerSlots, so a timer of one purpose is replaced, never stacked.
// The delays these components name in seconds become the queue's Durations through
// voiceFnTapDelay. Main queue only.

#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"

namespace kestrune {

// A delayed operation on the main queue and the handle that cancels it; copies cancel the same
// operation. Cancelling after the operation ran, or twice, does nothing. The item does not keep
// the operation's owner alive: operations capture their owner weakly and check its state when
// they run.
using VoiceFnTapScheduledTask = lumaro::WorkItem;

// A delay in seconds as a Duration for MainQueue::postAfter, which runs even a delay of 0 on a
// later turn: a negative or not-a-number delay counts as 0, a delay too long to represent as the
// longest one.
lumaro::Duration voiceFnTapDelay(double seconds);

}  // namespace kestrune
