#pragma once

// What the composition root makes once for every transcript history section: the formatters
// of counts and times, the applications' locations and the order of names. Each outlives the
// sections.

namespace lumaro::platform {
class LocaleFormats;
}  // namespace lumaro::platform
namespace lumaro::platform::text {
class NumericCollator;
}  // namespace lumaro::platform::text

namespace kestrune {

class TranscriptApplicationIconCache;

struct TranscriptHistoryShared {
  const lumaro::platform::LocaleFormats& formats;
  const TranscriptApplicationIconCache& applications;
  // Orders applications of equal latest time by name.
  const lumaro::platform::text::NumericCollator& nameCollator;
};

}  // namespace kestrune
