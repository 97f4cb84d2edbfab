#include "Kestrune/model/VoiceSessionTiming.h"

#include <cmath>
#include <limits>

#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"

namespace kestrune {

std::int64_t voiceSessionElapsedMilliseconds(lumaro::Date startedAt, lumaro::Date now) {
  const double milliseconds = std::trunc(now.secondsSince(startedAt) * 1000.0);
  if (!(milliseconds > 0)) {
    return 0;
  }
  // 2^63 is exactly representable; anything from there on does not fit.
  constexpr double kLimit = 9223372036854775808.0;
  if (milliseconds >= kLimit) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return static_cast<std::int64_t>(milliseconds);
}

VoiceSessionWarningLevel resolveVoiceSessionWarningLevel(double elapsedSeconds,
                                                         XiaomiRemoteModel model) {
  if (model != XiaomiRemoteModel::rc001 && model != XiaomiRemoteModel::rc003) {
    return VoiceSessionWarningLevel::none;
  }
  if (elapsedSeconds >= 57.0) {
    return VoiceSessionWarningLevel::critical;
  }
  if (elapsedSeconds >= 53.0) {
    return VoiceSessionWarningLevel::warning;
  }
  return VoiceSessionWarningLevel::none;
}

}  // namespace kestrune
