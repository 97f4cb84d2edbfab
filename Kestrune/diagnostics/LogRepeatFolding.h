#pragma once

// The two ways the diagnostic logger shortens repetitive lines before they reach the log:
// repeat folding of identical state lines ("HID PERMISSIONS ", "HID FILTER ", "AUDIO HEALTH
// ready "), summarised by one "LOG REPEAT repeat_count=…" line, and aggregation of Bluetooth
// and Chromecast discovery observations by key, summarised after 60 s and whenever their run
// ends. Every line it writes goes to the append callback; summary lines are never folded.
// Confined to the logger's queue.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Time.h"

namespace kestrune {

class LogRepeatFolding final {
 public:
  static constexpr int maximumRepeats = 100;
  static constexpr double repeatWindow = 30;       // seconds
  static constexpr double observationWindow = 60;  // seconds
  static constexpr std::size_t maximumObservationKeys = 32;

  using Append = std::function<void(const std::string& line, lumaro::Date date)>;

  explicit LogRepeatFolding(Append append) : append_(std::move(append)) {}

  // The write step: appends the single-line message, counts it as a repeat, or aggregates it.
  void write(const std::string& line, lumaro::Date date);
  // Writes the pending repeat summary, if any; the last line is kept.
  void flushRepeats();
  // Writes the pending summaries of every observation key at `date` and forgets all keys.
  void flushObservationRepeats(lumaro::Date date);
  // Forgets the last line, so that the next line is never taken as a repeat.
  void forgetLastMessage() { lastMessage_.reset(); }

  static bool isCoalescibleState(std::string_view line);
  // The aggregation key of a discovery observation line; nothing for other lines.
  static std::optional<std::string> observationKey(std::string_view line);

 private:
  struct Observation {
    std::string message;
    int repeatCount = 0;
    std::optional<lumaro::Date> firstRepeatDate;
    std::optional<lumaro::Date> lastRepeatDate;
  };

  void appendObservation(const std::string& line, const std::string& key, lumaro::Date date);
  void flushObservation(const std::string& key, lumaro::Date date);

  Append append_;
  std::optional<std::string> lastMessage_;
  int repeatCount_ = 0;
  std::optional<lumaro::Date> firstRepeatDate_;
  std::optional<lumaro::Date> lastRepeatDate_;
  std::map<std::string, Observation> observations_;  // in ascending key order
};

}  // namespace kestrune
