#pragma once

// The process-wide diagnostic log: the one sanctioned global. Code writes one line per event
// through writeLog(); the composition root installs the sink (the application's logger) at
// start-up, and tests capture lines with a ScopedLogCapture. Any thread.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

class LogSink {
 public:
  virtual ~LogSink() = default;
  // Takes one line; returns at once. Any thread.
  virtual void write(std::string line) = 0;
};

// Writes one line to the installed sink; without a sink the line is dropped.
void writeLog(std::string line);

// The lines of a component that puts its own words in front of each (an area, an operation's
// number): formats them and writes through writeLog(). A value, copied freely; any thread.
class PrefixedLog {
 public:
  explicit PrefixedLog(std::string prefix) : prefix_(std::move(prefix)) {}

  void write(std::string_view line) const;
  const std::string& prefix() const { return prefix_; }

 private:
  std::string prefix_;
};

// Installs a sink for as long as the guard lives and restores the previous one afterwards.
// The sink must outlive the guard.
class ScopedLogSink {
 public:
  explicit ScopedLogSink(LogSink& sink);
  ScopedLogSink(const ScopedLogSink&) = delete;
  ScopedLogSink& operator=(const ScopedLogSink&) = delete;
  ~ScopedLogSink();

 private:
  LogSink* previous_;
};

// A sink that keeps every line, for tests.
class CapturingLogSink final : public LogSink {
 public:
  void write(std::string line) override;
  std::vector<std::string> lines() const;
  // Lines that start with the given area and event words ("HID PRESS").
  std::vector<std::string> linesStartingWith(std::string_view prefix) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Captures the log while it lives.
class ScopedLogCapture {
 public:
  ScopedLogCapture() : guard_(sink_) {}
  std::vector<std::string> lines() const { return sink_.lines(); }
  std::vector<std::string> linesStartingWith(std::string_view prefix) const {
    return sink_.linesStartingWith(prefix);
  }
  void clear() { sink_.clear(); }

 private:
  CapturingLogSink sink_;
  ScopedLogSink guard_;
};

}  // namespace lumaro
