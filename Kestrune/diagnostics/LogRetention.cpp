// The retention pass of the log segments and plain-text archives: retires them by age, then by
// byte budget and by count, oldest first, never the active file and never a segment another
// process still holds; and the start-up's removal of segments that hold no record.

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>

#include "Kestrune/diagnostics/LogSegmentFiles.h"

namespace kestrune {

namespace fs = std::filesystem;
using lumaro::Expected;
using lumaro::Unexpected;

namespace {

struct Candidate {
  fs::path url;
  lumaro::Date date;
  std::uint64_t size = 0;
};

// Consumes `count` ASCII digits (at least one when count is 0, as many as there are).
bool consumeDigits(std::string_view& text, std::size_t count) {
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9' && (count == 0 || n < count)) {
    ++n;
  }
  if (n == 0 || (count != 0 && n != count)) {
    return false;
  }
  text.remove_prefix(n);
  return true;
}

bool consume(std::string_view& text, std::string_view literal) {
  if (!text.starts_with(literal)) {
    return false;
  }
  text.remove_prefix(literal.size());
  return true;
}

bool consumeHex(std::string_view& text, std::size_t count) {
  if (text.size() < count) {
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  text.remove_prefix(count);
  return true;
}

std::string retentionCounts(int retired, std::uint64_t retiredBytes, int blocked) {
  return "retired_count=" + std::to_string(retired) +
         " retired_bytes=" + std::to_string(retiredBytes) +
         " blocked_count=" + std::to_string(blocked);
}

// "lumarolog-dddd-dd-dd-session-hhhhhhhh(.part-d+)?" and then the extension, hexadecimal digits
// of either case.
bool hasSegmentName(std::string_view name, std::string_view extension) {
  if (!consume(name, "lumarolog-") || !consumeDigits(name, 4) || !consume(name, "-") ||
      !consumeDigits(name, 2) || !consume(name, "-") || !consumeDigits(name, 2) ||
      !consume(name, "-session-") || !consumeHex(name, 8)) {
    return false;
  }
  if (consume(name, ".part-") && !consumeDigits(name, 0)) {
    return false;
  }
  return name == extension;
}

}  // namespace

bool LogSegmentFiles::isSegmentName(std::string_view name) {
  return hasSegmentName(name, ".ktlog");
}

bool LogSegmentFiles::isPlaintextArchiveName(std::string_view name) {
  return hasSegmentName(name, ".log");
}

bool LogSegmentFiles::isRetentionCandidate(std::string_view name) const {
  return isSegmentName(name) || isPlaintextArchiveName(name) ||
         (usesPlaintextFallback_ && name == plaintextLogURL_.filename().string());
}

// A segment shorter than its header holds no record: a process was killed while making it
// (segments that appear only whole leave none, but older writers could). Such files go at
// start-up, before retention and outside its counts; a file that another process holds, or
// that cannot be removed, stays for retention.
void LogSegmentFiles::removeHeaderlessSegments() {
  auto names = files_.contentsOfDirectory(folder_);
  if (!names) {
    return;  // the retention pass that follows reports the listing
  }
  for (const auto& name : *names) {
    if (!isSegmentName(name)) {
      continue;
    }
    const fs::path url = folder_ / name;
    auto attributes = files_.attributesOfItem(url);
    if (!attributes || !attributes->isRegularFile || attributes->isSymbolicLink ||
        attributes->size.value_or(0) >=
            static_cast<std::int64_t>(DiagnosticLogEnvelope::headerSize)) {
      continue;
    }
    if (auto held = openLocked(url, O_RDONLY, LOCK_EX | LOCK_NB)) {
      (void)files_.removeItem(url);
    }
  }
}

void LogSegmentFiles::applyRetention() {
  if (auto retired = retireOldSegments(); !retired) {
    const std::string fields = logtext::errorFields(retired.error());
    report("encrypted_log_retirement_failed " + fields);
    retentionSummary_ = "LOG RETENTION phase=failed " + fields;
  }
}

Expected<void, lumaro::SystemError> LogSegmentFiles::retireOldSegments() {
  auto names = files_.contentsOfDirectory(folder_);
  if (!names) {
    return Unexpected<lumaro::SystemError>(systemError(names.error()));
  }
  std::vector<Candidate> candidates;
  for (const auto& name : *names) {
    if (!isRetentionCandidate(name)) {
      continue;
    }
    const fs::path url = folder_ / name;
    auto attributes = files_.attributesOfItem(url);
    if (!attributes) {
      return Unexpected<lumaro::SystemError>(systemError(attributes.error()));
    }
    if (!attributes->isRegularFile || attributes->isSymbolicLink) {
      continue;
    }
    const std::int64_t size = attributes->size.value_or(0);
    candidates.push_back(Candidate{url, attributes->modificationDate.value_or(clock_.now()),
                                   size > 0 ? static_cast<std::uint64_t>(size) : 0});
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.date < b.date; });

  std::uint64_t total = 0;
  for (const auto& candidate : candidates) {
    total += candidate.size;
  }
  auto remaining = static_cast<std::int64_t>(candidates.size());
  const lumaro::Date cutoff = clock_.now().addingSeconds(-limits_.retentionInterval);
  const std::uint64_t budget = limits_.maximumFileSize < limits_.maximumDirectorySize
                                   ? limits_.maximumDirectorySize - limits_.maximumFileSize
                                   : limits_.maximumDirectorySize;
  int retired = 0;
  std::uint64_t retiredBytes = 0;
  int blocked = 0;
  for (const auto& candidate : candidates) {
    if (candidate.url == activeFile()) {
      continue;
    }
    if (!(candidate.date < cutoff) && total <= budget && remaining <= limits_.maximumFileCount) {
      continue;
    }
    // An exclusive lock fails while another process holds its shared lock on its segment.
    auto held = openLocked(candidate.url, O_RDONLY, LOCK_EX | LOCK_NB);
    if (!held) {
      blocked += 1;
      continue;
    }
    if (auto gone = retire_(candidate.url); gone) {
      retired += 1;
      remaining -= 1;
      retiredBytes += candidate.size;
      total -= candidate.size;
    } else {
      blocked += 1;
      report("encrypted_log_retirement_failed " + logtext::errorFields(gone.error()));
    }
  }
  if (retired > 0 || blocked > 0) {
    const std::string counts = retentionCounts(retired, retiredBytes, blocked);
    report("encrypted_log_retention " + counts);
    retentionSummary_ = "LOG RETENTION " + counts;
  }
  return {};
}

}  // namespace kestrune
