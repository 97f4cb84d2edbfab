#include "Foundation/Log.h"

#include <shared_mutex>

namespace lumaro {

namespace {

std::shared_mutex& sinkMutex() {
  static std::shared_mutex mutex;
  return mutex;
}

LogSink*& installedSink() {
  static LogSink* sink = nullptr;
  return sink;
}

}  // namespace

void writeLog(std::string line) {
  std::shared_lock lock(sinkMutex());
  if (LogSink* sink = installedSink()) {
    sink->write(std::move(line));
  }
}

void PrefixedLog::write(std::string_view line) const {
  std::string text;
  text.reserve(prefix_.size() + line.size());
  text.append(prefix_).append(line);
  writeLog(std::move(text));
}

ScopedLogSink::ScopedLogSink(LogSink& sink) {
  std::unique_lock lock(sinkMutex());
  previous_ = installedSink();
  installedSink() = &sink;
}

ScopedLogSink::~ScopedLogSink() {
  std::unique_lock lock(sinkMutex());
  installedSink() = previous_;
}

void CapturingLogSink::write(std::string line) {
  std::lock_guard lock(mutex_);
  lines_.push_back(std::move(line));
}

std::vector<std::string> CapturingLogSink::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> CapturingLogSink::linesStartingWith(std::string_view prefix) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> matching;
  for (const auto& line : lines_) {
    if (std::string_view(line).starts_with(prefix)) {
      matching.push_back(line);
    }
  }
  return matching;
}

void CapturingLogSink::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace lumaro
