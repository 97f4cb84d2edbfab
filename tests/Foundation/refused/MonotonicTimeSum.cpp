// Compiled by CTest, never linked: an uptime is an instant, so two of them do not add. Built
// plainly, the lawful arithmetic of instants and durations compiles; built with
// LUMARO_REFUSED_SUM, the sum of two instants must be refused by the compiler.

#include <type_traits>

#include "Foundation/Time.h"

namespace {

constexpr lumaro::MonotonicTime kEarlier = lumaro::uptimeAt(lumaro::fromSeconds(1));
constexpr lumaro::MonotonicTime kLater = lumaro::uptimeAt(lumaro::fromSeconds(3));

static_assert(std::is_same_v<decltype(kLater - kEarlier), lumaro::Duration>);
static_assert(std::is_same_v<decltype(kEarlier + lumaro::fromSeconds(2)), lumaro::MonotonicTime>);
static_assert(kEarlier + lumaro::fromSeconds(2) == kLater);
static_assert(!std::is_convertible_v<lumaro::Duration, lumaro::MonotonicTime>);
static_assert(!std::is_convertible_v<lumaro::MonotonicTime, lumaro::Duration>);

#ifdef LUMARO_REFUSED_SUM
[[maybe_unused]] const auto kRefused = kEarlier + kLater;
#endif

}  // namespace
