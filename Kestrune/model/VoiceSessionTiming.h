#pragma once

// The two clocks of a voice session: how long it ran, in whole milliseconds, and the warning its
// length earns on the remotes that warn of long sessions. Pure functions; any thread.

#include <cstdint>

#include "Foundation/Time.h"
#include "Kestrune/model/VoiceSessionWarningLevel.h"

namespace kestrune {

enum class XiaomiRemoteModel;

// Whole milliseconds from `startedAt` to `now`, truncated toward zero; 0 for a start in the
// future or an interval that is not a number, and the largest value for one too long to count.
std::int64_t voiceSessionElapsedMilliseconds(lumaro::Date startedAt, lumaro::Date now);

// Only the rc001 and rc003 remotes warn: `warning` from 53 s of `elapsedSeconds`, `critical` from
// 57 s. Every other model stays at `none`.
VoiceSessionWarningLevel resolveVoiceSessionWarningLevel(double elapsedSeconds,
                                                         XiaomiRemoteModel model);

}  // namespace kestrune
