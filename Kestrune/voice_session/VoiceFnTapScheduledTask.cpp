#include "Kestrune/voice_session/VoiceFnTapScheduledTask.h"

namespace kestrune {
namespace {

// The queue adds the delay to its uptime; the longest delay leaves half the range for that sum
// (about 146 years, which no timer here reaches).
constexpr lumaro::Duration kLongestVoiceFnTapDelay = lumaro::Duration::max() / 2;

}  // namespace

lumaro::Duration voiceFnTapDelay(double seconds) {
  if (!(seconds > 0)) {  // also not-a-number
    return lumaro::Duration::zero();
  }
  if (seconds >= lumaro::toSeconds(kLongestVoiceFnTapDelay)) {
    return kLongestVoiceFnTapDelay;
  }
  return lumaro::fromSeconds(seconds);
}

}  // namespace kestrune
