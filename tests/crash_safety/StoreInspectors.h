#pragma once

// How the crash tests open each store that the helper writes and read back what a kill left:
// the store must parse as its readers parse it, and yield the latest whole value of each
// writer. Structural faults (a file that does not parse, a segment without its header, a glued
// line, a record cut anywhere but at the end) fail the test; the faults a kill may leave and
// the store accepts (a cut final record, a plain-text fragment) are counted.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/crypto/X25519.h"

namespace lumaro::crash {

// What the kills left, counted over a soak.
struct Faults {
  int kills = 0;
  int killsWhileOpening = 0;   // before the store reported itself open
  int cutRecords = 0;          // segments ending in a cut record (the accepted tail)
  int plaintextFragments = 0;  // plain-text lines cut short, each ended before the next record
  int temporaryFiles = 0;      // temporary files left, swept by the next open
  int headerlessSegments = 0;  // must stay 0
};

class StoreInspector {
 public:
  virtual ~StoreInspector() = default;

  // The helper's arguments for one writer of this store, after the helper's path.
  virtual std::vector<std::string> arguments(const std::string& writer) const = 0;
  // The folder every file of the store lives in (checked for modes and temporary files).
  virtual std::filesystem::path folder() const = 0;
  // Reads the store as its readers do; the latest whole value of each writer (nothing when the
  // writer has no value in it yet).
  virtual std::map<std::string, std::optional<long long>> latestValues(Faults& faults) = 0;
  // A check run once the soak is over (an independent reader, where there is one).
  virtual void finalCheck() {}
};

std::unique_ptr<StoreInspector> makeSegmentsInspector(std::filesystem::path folder,
                                                      std::size_t recordSize);
std::unique_ptr<StoreInspector> makePlaintextInspector(std::filesystem::path folder,
                                                       std::size_t recordSize);
std::unique_ptr<StoreInspector> makeDefaultsInspector(std::filesystem::path folder,
                                                      std::size_t recordSize,
                                                      std::vector<std::string> writers);
std::unique_ptr<StoreInspector> makeEventsInspector(std::filesystem::path folder);
std::unique_ptr<StoreInspector> makeAtomicFileInspector(std::filesystem::path folder,
                                                        std::size_t recordSize);

// The Python reference reader on a segment: its exit status and how many lines it printed.
struct ReferenceReading {
  int status = -1;
  std::size_t lines = 0;
  std::string errors;
};
// Reads the segments in one Python process; one reading for each, in their order.
std::vector<ReferenceReading> readWithReferenceReader(
    const platform::X25519PrivateKey& key, const std::vector<std::filesystem::path>& segments,
    const std::filesystem::path& scratch);

}  // namespace lumaro::crash
