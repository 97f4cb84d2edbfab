#pragma once

// The approved public diagnostic events of the last seven days, at most 256, kept in one plain
// JSON file ("Lumaro/Diagnostics/public-events.json" in the application-support folder). It
// holds only canonical lines that parse back and pass approval, so the file never contains
// free text. Created and used by the diagnostic logger on its serial queue only: no lock.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Expected.h"
#include "Foundation/Time.h"
#include "Foundation/files/Files.h"
#include "Kestrune/diagnostics/PublicDiagnosticEvent.h"

namespace kestrune {

class PublicDiagnosticEventStore final {
 public:
  static constexpr std::string_view relativePath = "Lumaro/Diagnostics/public-events.json";
  static constexpr int defaultCapacity = 256;
  static constexpr double defaultTTL = 604800;  // seven days, in seconds

  // The store file inside the user's application-support folder.
  static std::filesystem::path fileURL(const std::filesystem::path& applicationSupportFolder);

  // Loads the file; a missing or damaged one gives an empty store and is left in place until
  // the next successful append replaces it. Nothing is written here but the sweep of the
  // temporary files that killed writers left in the store's folder. The clock dates the events
  // and outlives the store; `writer` defaults to atomic writes.
  PublicDiagnosticEventStore(std::filesystem::path fileURL, const lumaro::Clock& clock,
                             int capacity = defaultCapacity, double ttl = defaultTTL,
                             std::unique_ptr<lumaro::FileWriter> writer = {});
  PublicDiagnosticEventStore(const PublicDiagnosticEventStore&) = delete;
  PublicDiagnosticEventStore& operator=(const PublicDiagnosticEventStore&) = delete;

  // Stores an approved event, dated now, and rewrites the whole file (folder 0700, file 0600
  // from its first byte). Does nothing for an event that is not approved or does not read
  // back. On a write error the event stays in memory and reaches the file with the next
  // successful append.
  lumaro::Expected<void, lumaro::FileError> append(const PublicDiagnosticEvent& event);

  const std::filesystem::path& fileURL() const { return fileURL_; }
  int capacity() const { return capacity_; }
  double ttl() const { return ttl_; }

  // One stored line, as the file holds it: {"occurredAt": seconds since 2001, "line": …}.
  struct Record {
    lumaro::Date occurredAt;
    std::string line;
  };

 private:
  void prune();
  void trim();
  lumaro::Expected<void, lumaro::FileError> persist();

  const std::filesystem::path fileURL_;
  const int capacity_;
  const double ttl_;
  const lumaro::Clock& clock_;
  const std::unique_ptr<lumaro::FileWriter> writer_;
  std::vector<Record> records_;  // oldest first
};

}  // namespace kestrune
