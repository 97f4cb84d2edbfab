#include "Kestrune/diagnostics/LogRepeatFolding.h"

#include <array>
#include <vector>

#include "Kestrune/diagnostics/LogLineFormat.h"

namespace kestrune {

namespace {

constexpr std::array<std::string_view, 3> coalescibleStatePrefixes = {
    "HID PERMISSIONS ", "HID FILTER ", "AUDIO HEALTH ready "};

// Lines that are their own key.
constexpr std::array<std::string_view, 6> observationPrefixes = {
    "BLE CENTRAL state=4 ", "BLE CENTRAL state=5 ", "BLE SYSTEM CONNECTED CANDIDATES ",
    "BLE ADOPT IGNORED ",   "BLE REJECTED ",        "CHROMECAST LINK state=unsupported("};
constexpr std::array<std::string_view, 2> observationLines = {"BLE SCANNING",
                                                              "CHROMECAST LINK state=searching"};
// Lines whose key drops every " sequence=<digits>" field.
constexpr std::array<std::string_view, 2> sequencedObservationPrefixes = {
    "CHROMECAST CONNECTION state=discovering ", "CHROMECAST CONNECTION state=unavailable "};

std::string withoutSequenceFields(std::string_view line) {
  constexpr std::string_view field = " sequence=";
  std::string key;
  key.reserve(line.size());
  std::size_t i = 0;
  while (i < line.size()) {
    if (line.substr(i).starts_with(field)) {
      std::size_t end = i + field.size();
      while (end < line.size() && line[end] >= '0' && line[end] <= '9') {
        ++end;
      }
      if (end > i + field.size()) {
        i = end;
        continue;
      }
    }
    key.push_back(line[i]);
    ++i;
  }
  return key;
}

std::string summaryTimes(int count, lumaro::Date first, lumaro::Date last) {
  return "repeat_count=" + std::to_string(count) +
         " first_at_ms=" + std::to_string(logtext::millisecondsSince1970(first)) +
         " last_at_ms=" + std::to_string(logtext::millisecondsSince1970(last));
}

}  // namespace

bool LogRepeatFolding::isCoalescibleState(std::string_view line) {
  for (auto prefix : coalescibleStatePrefixes) {
    if (line.starts_with(prefix)) {
      return true;
    }
  }
  return false;
}

std::optional<std::string> LogRepeatFolding::observationKey(std::string_view line) {
  for (auto exact : observationLines) {
    if (line == exact) {
      return std::string(line);
    }
  }
  for (auto prefix : observationPrefixes) {
    if (line.starts_with(prefix)) {
      return std::string(line);
    }
  }
  for (auto prefix : sequencedObservationPrefixes) {
    if (line.starts_with(prefix)) {
      return withoutSequenceFields(line);
    }
  }
  return std::nullopt;
}

void LogRepeatFolding::write(const std::string& line, lumaro::Date date) {
  if (auto key = observationKey(line)) {
    flushRepeats();
    lastMessage_.reset();
    appendObservation(line, *key, date);
    return;
  }
  flushObservationRepeats(date);
  if (lastMessage_ == line && isCoalescibleState(line)) {
    repeatCount_ += 1;
    if (!firstRepeatDate_) {
      firstRepeatDate_ = date;
    }
    lastRepeatDate_ = date;
    if (repeatCount_ >= maximumRepeats || date.secondsSince(*firstRepeatDate_) >= repeatWindow) {
      flushRepeats();
    }
    return;
  }
  flushRepeats();
  lastMessage_ = line;
  append_(line, date);
}

void LogRepeatFolding::flushRepeats() {
  if (repeatCount_ < 1 || !lastMessage_ || !firstRepeatDate_ || !lastRepeatDate_) {
    return;
  }
  append_("LOG REPEAT " + summaryTimes(repeatCount_, *firstRepeatDate_, *lastRepeatDate_) +
              " state=" + *lastMessage_,
          *lastRepeatDate_);
  repeatCount_ = 0;
  firstRepeatDate_.reset();
  lastRepeatDate_.reset();
}

void LogRepeatFolding::appendObservation(const std::string& line, const std::string& key,
                                         lumaro::Date date) {
  std::vector<std::string> stale;
  for (const auto& [heldKey, observation] : observations_) {
    if (observation.firstRepeatDate &&
        date.secondsSince(*observation.firstRepeatDate) >= observationWindow) {
      stale.push_back(heldKey);
    }
  }
  for (const auto& heldKey : stale) {
    flushObservation(heldKey, date);
  }
  if (auto held = observations_.find(key); held != observations_.end()) {
    Observation& observation = held->second;
    observation.message = line;
    observation.repeatCount += 1;
    if (!observation.firstRepeatDate) {
      observation.firstRepeatDate = date;
    }
    observation.lastRepeatDate = date;
    return;
  }
  if (observations_.size() >= maximumObservationKeys) {
    const std::string first = observations_.begin()->first;
    flushObservation(first, date);
    observations_.erase(first);
  }
  observations_.emplace(key, Observation{line, 0, std::nullopt, std::nullopt});
  append_(line, date);
}

void LogRepeatFolding::flushObservation(const std::string& key, lumaro::Date date) {
  auto held = observations_.find(key);
  if (held == observations_.end()) {
    return;
  }
  Observation& observation = held->second;
  if (observation.repeatCount <= 0 || !observation.firstRepeatDate || !observation.lastRepeatDate) {
    return;
  }
  append_("LOG REPEAT aggregation=discovery_observation " +
              summaryTimes(observation.repeatCount, *observation.firstRepeatDate,
                           *observation.lastRepeatDate) +
              " last_observation=" + observation.message,
          date);
  observation.repeatCount = 0;
  observation.firstRepeatDate.reset();
  observation.lastRepeatDate.reset();
}

void LogRepeatFolding::flushObservationRepeats(lumaro::Date date) {
  for (const auto& [key, observation] : observations_) {
    flushObservation(key, date);
  }
  observations_.clear();
}

}  // namespace kestrune
