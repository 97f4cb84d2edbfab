#include "Kestrune/settings/LocalUsageLedger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Foundation/Bytes.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace {

constexpr std::uint64_t kLedgerCountMax = std::numeric_limits<std::uint64_t>::max();
// The days kept: the day this many days before a write's date, up to that date.
constexpr int kLedgerRetainedDaysBefore = 14;
// 2^64 as a double: the first value that no longer fits an unsigned 64-bit count.
constexpr double kLedgerTwoTo64 = 18446744073709551616.0;

std::uint64_t ledgerSum(std::uint64_t a, std::uint64_t b) {
  return a > kLedgerCountMax - b ? kLedgerCountMax : a + b;
}

// A non-negative finite double truncated to a count, saturating at 2^64-1.
std::uint64_t ledgerCount(double value) {
  if (!(value > 0)) {
    return 0;
  }
  return value >= kLedgerTwoTo64 ? kLedgerCountMax : static_cast<std::uint64_t>(value);
}

// The ledger's calendar, built once: finding the zone and the locale's calendar costs far more
// than copying a built one, and every store builds its ledger as it finishes loading.
const std::optional<lumaro::platform::Calendar>& ledgerCalendar() {
  static const auto calendar = [] {
    auto built = lumaro::platform::Calendar::gregorian("Asia/Shanghai", 2);
    return built ? std::optional(std::move(*built)) : std::nullopt;
  }();
  return calendar;
}

}  // namespace

LocalUsageLedger::LocalUsageLedger(lumaro::platform::UserDefaults& defaults,
                                   std::uint64_t buttonCount, double voiceDuration,
                                   double longestVoice, lumaro::Date now)
    : defaults_(defaults) {
  const auto& calendar = ledgerCalendar();
  if (!calendar) {
    return;  // without its calendar the ledger cannot count days and stays inactive
  }
  calendar_ = *calendar;
  const auto today = day(now);
  const auto voiceMs = milliseconds(voiceDuration);
  const auto longestMs = milliseconds(longestVoice);

  auto stored = defaults_.data(kDefaultsKey);
  if (!stored) {
    LocalUsageArchive archive;
    archive.firstDay = today;
    archive.lastObservedDay = today;
    archive.incompleteDays = {today};
    archive.lifetime = {buttonCount, voiceMs, 0, longestMs};
    archive_ = std::move(archive);
    persist(now);
    return;
  }
  auto decoded = lumaro::json::decodeText<LocalUsageArchive>(lumaro::stringOf(*stored));
  if (!decoded || decoded->schemaVersion != 1) {
    return;
  }
  auto archive = std::move(*decoded);
  // Counts may be short from the day a session was left open, or from the last write when the
  // statistics counted what the ledger missed.
  auto anchor = archive.openSessionDay;
  if (!anchor &&
      (archive.lifetime.buttonCount < buttonCount || archive.lifetime.voiceDurationMs < voiceMs)) {
    anchor = archive.lastObservedDay;
  }
  if (anchor) {
    auto date = calendar_->addingDays(now, -kLedgerRetainedDaysBefore);
    for (int step = 0; date && *date <= now && step <= kLedgerRetainedDaysBefore; ++step) {
      if (auto key = day(*date); key >= *anchor) {
        archive.incompleteDays.insert(std::move(key));
      }
      date = calendar_->addingDays(*date, 1);
    }
  }
  archive.openSessionDay.reset();
  archive.lifetime.buttonCount = std::max(archive.lifetime.buttonCount, buttonCount);
  archive.lifetime.voiceDurationMs = std::max(archive.lifetime.voiceDurationMs, voiceMs);
  archive.lifetime.longestVoiceMs = std::max(archive.lifetime.longestVoiceMs, longestMs);
  archive.lastObservedDay = today;
  archive_ = std::move(archive);
  persist(now);
}

void LocalUsageLedger::recordButton(lumaro::Date date) {
  if (!archive_) {
    return;
  }
  std::string today = day(date);
  auto& counters = archive_->days[today];
  counters.buttonCount = ledgerSum(counters.buttonCount, 1);
  archive_->lifetime.buttonCount = ledgerSum(archive_->lifetime.buttonCount, 1);
  prune(date, std::move(today));
  // Presses come in bursts: the archive is encoded when the defaults need its value (a read,
  // a synchronization, the settings store's timed store or its end), not on each press.
  storeDeferred_ = true;
  defaults_.setDeferred(kDefaultsKey, [this]() -> std::optional<lumaro::platform::PropertyList> {
    storeDeferred_ = false;
    return encodedArchive();
  });
}

void LocalUsageLedger::beginVoice(lumaro::Date date) {
  if (sessionStart_ || !archive_) {
    return;
  }
  sessionStart_ = date;
  sessionSamples_ = 0;
  sessionSegments_.clear();
  archive_->openSessionDay = day(date);
  persist(date);
}

void LocalUsageLedger::recordSamples(std::int64_t count, lumaro::Date end) {
  if (count < 1 || !sessionStart_ || !archive_) {
    return;
  }
  sessionSamples_ = ledgerSum(sessionSamples_, static_cast<std::uint64_t>(count));
  distributeSamples(static_cast<std::uint64_t>(count), end);
}

void LocalUsageLedger::distributeSamples(std::uint64_t count, lumaro::Date end) {
  constexpr double kSamplePeriod = 1.0 / static_cast<double>(kSamplesPerSecond);
  // Days before this one are dropped at the session's write, so a batch reaching further back
  // (a huge measured fallback) is not walked day by day.
  const auto cutoff = dayBefore(end, kLedgerRetainedDaysBefore);
  auto remaining = count;
  auto cursor = end;
  while (remaining > 0) {
    const auto key = day(cursor);
    const auto start = calendar_->startOfDay(cursor);
    if (key < cutoff || !start) {
      addSegment(key, remaining);
      return;
    }
    const double fit = std::round(std::max(0.0, cursor.secondsSince(*start)) * kSamplesPerSecond);
    if (fit == 0) {
      // The cursor lies at midnight: its samples belong to the day before.
      const auto earlier = cursor.addingSeconds(-kSamplePeriod);
      if (earlier == cursor) {
        addSegment(key, remaining);  // too far out for a sample period to count
        return;
      }
      cursor = earlier;
      continue;
    }
    const auto share = std::min(remaining, ledgerCount(fit));
    addSegment(key, share);
    remaining -= share;
    cursor = *start;  // the day is full: go on before its first sample
  }
}

void LocalUsageLedger::addSegment(const std::string& key, std::uint64_t samples) {
  auto& segment = sessionSegments_[key];
  segment = ledgerSum(segment, samples);
}

double LocalUsageLedger::finishVoice(double fallbackDuration, std::optional<lumaro::Date> startedAt,
                                     lumaro::Date end) {
  if (!archive_) {
    return fallbackDuration;
  }
  const bool sessionOpen = sessionStart_.has_value();
  const auto start = sessionOpen ? *sessionStart_
                     : startedAt
                         ? *startedAt
                         : end.addingSeconds(-(fallbackDuration > 0 ? fallbackDuration : 0));
  const double seconds =
      sessionOpen ? static_cast<double>(sessionSamples_) / kSamplesPerSecond : fallbackDuration;
  const auto counted = milliseconds(seconds);
  if (!sessionOpen && counted > 0) {
    sessionStart_ = start;
    // Counted in a type wide enough for any finite fallback, saturating at 2^64-1 samples.
    const auto samples = ledgerCount(fallbackDuration * static_cast<double>(kSamplesPerSecond));
    sessionSamples_ = ledgerSum(sessionSamples_, samples);
    distributeSamples(samples, end);
  }
  if (counted > 0) {
    finishSession(counted, start, end);
  }
  archive_->openSessionDay.reset();
  sessionStart_.reset();
  sessionSamples_ = 0;
  sessionSegments_.clear();
  persist(end);
  return static_cast<double>(counted) / 1000.0;
}

void LocalUsageLedger::finishSession(std::uint64_t counted, lumaro::Date start, lumaro::Date end) {
  // Each day gets the milliseconds of its samples (16 a millisecond); the last day absorbs the
  // rounding, so the days add up to what the session counted.
  std::uint64_t assigned = 0;
  for (auto segment = sessionSegments_.begin(); segment != sessionSegments_.end(); ++segment) {
    const auto remaining = counted - assigned;
    const bool last = std::next(segment) == sessionSegments_.end();
    const auto share = last ? remaining : std::min(segment->second / 16, remaining);
    auto& counters = archive_->days[segment->first];
    counters.voiceDurationMs = ledgerSum(counters.voiceDurationMs, share);
    assigned += share;
  }
  // The whole session counts toward its start day's longest, even when its time was split. A
  // start before the retention window (a huge measured fallback) is compared as a date: its day
  // would be dropped at the write, and the key of a date that far out no longer sorts.
  const auto windowStart = calendar_->addingDays(end, -kLedgerRetainedDaysBefore);
  const auto firstKeptDay = windowStart ? calendar_->startOfDay(*windowStart) : std::nullopt;
  if (!firstKeptDay || start >= *firstKeptDay) {
    auto& startDay = archive_->days[day(start)];
    startDay.voiceSessionCount = ledgerSum(startDay.voiceSessionCount, 1);
    startDay.longestVoiceMs = std::max(startDay.longestVoiceMs, counted);
  }
  auto& lifetime = archive_->lifetime;
  lifetime.voiceDurationMs = ledgerSum(lifetime.voiceDurationMs, counted);
  lifetime.voiceSessionCount = ledgerSum(lifetime.voiceSessionCount, 1);
  lifetime.longestVoiceMs = std::max(lifetime.longestVoiceMs, counted);
}

LocalUsageLedger::~LocalUsageLedger() {
  if (storeDeferred_) {
    defaults_.storeDeferredValues();
  }
}

void LocalUsageLedger::persist(lumaro::Date date) {
  if (!archive_) {
    return;
  }
  prune(date, day(date));
  // Setting the key drops a deferred value of it.
  storeDeferred_ = false;
  if (auto value = encodedArchive()) {
    defaults_.set(kDefaultsKey, std::move(*value));
  }
}

void LocalUsageLedger::prune(lumaro::Date date, std::string today) {
  // The window's first day changes only with the day.
  if (today != cutoffDay_) {
    cutoff_ = dayBefore(date, kLedgerRetainedDaysBefore);
    cutoffDay_ = today;
  }
  std::erase_if(archive_->days, [this](const auto& entry) { return entry.first < cutoff_; });
  std::erase_if(archive_->incompleteDays, [this](const auto& key) { return key < cutoff_; });
  archive_->lastObservedDay = std::move(today);
}

std::optional<lumaro::platform::PropertyList> LocalUsageLedger::encodedArchive() const {
  auto text = lumaro::json::encodeText(*archive_);
  if (!text) {
    return std::nullopt;
  }
  return lumaro::platform::PropertyList(lumaro::bytesOf(*text));
}

std::string usageDayKey(lumaro::Date date, const lumaro::platform::Calendar& calendar) {
  return usageDayKey(calendar.components(date));
}

std::string usageDayKey(const lumaro::platform::CalendarComponents& components) {
  const auto inRange = [](int value, int limit) { return value >= 0 && value < limit; };
  if (inRange(components.year, 10000) && inRange(components.month, 100) &&
      inRange(components.day, 100)) {
    // Every press writes its day's key: the common case without the format machinery.
    std::string text = "0000-00-00";
    const auto digits = [&text](std::size_t end, int value, int width) {
      for (int i = 1; i <= width; ++i, value /= 10) {
        text[end - static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
      }
    };
    digits(4, components.year, 4);
    digits(7, components.month, 2);
    digits(10, components.day, 2);
    return text;
  }
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", components.year, components.month,
                components.day);
  return text;
}

std::string LocalUsageLedger::day(lumaro::Date date) const {
  if (!calendar_) {
    return {};
  }
  const auto within = [date](lumaro::Date start, lumaro::Date end) {
    return !(date < start) && date < end;
  };
  if (knownDay_ && within(knownDay_->start, knownDay_->end)) {
    return knownDay_->key;
  }
  std::string key = usageDayKey(date, *calendar_);
  const auto start = calendar_->startOfDay(date);
  const auto next = start ? calendar_->addingDays(*start, 1) : std::nullopt;
  const auto end = next ? calendar_->startOfDay(*next) : std::nullopt;
  if (start && end && within(*start, *end)) {
    knownDay_ = KnownDay{*start, *end, key};
  }
  return key;
}

std::string LocalUsageLedger::dayBefore(lumaro::Date date, int days) const {
  auto earlier = calendar_->addingDays(date, -days);
  return earlier ? day(*earlier) : std::string();
}

std::uint64_t LocalUsageLedger::milliseconds(double seconds) {
  if (!std::isfinite(seconds) || !(seconds > 0)) {
    return 0;
  }
  return ledgerCount(seconds * 1000);
}

}  // namespace kestrune
