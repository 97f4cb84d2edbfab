#include "tests/crash_safety/StoreInspectors.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string_view>

#include "Foundation/Bytes.h"
#include "Foundation/files/Files.h"
#include "Foundation/json/Json.h"
#include "Kestrune/diagnostics/DiagnosticLogEnvelope.h"
#include "Kestrune/diagnostics/LogSegmentFiles.h"
#include "Kestrune/diagnostics/PublicDiagnosticEvent.h"
#include "Kestrune/diagnostics/PublicDiagnosticEventStore.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/defaults/PropertyListXml.h"
#include "tests/Kestrune/diagnostics/LoggerTestSupport.h"
#include "tests/crash_safety/CrashTestSupport.h"
#include "tests/crash_safety/CrashValues.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::crash {

namespace fs = std::filesystem;
using Values = std::map<std::string, std::optional<long long>>;

namespace {

constexpr std::string_view soleWriter = "a";

void keepLatest(std::optional<long long>& latest, long long value) {
  latest = std::max(latest.value_or(value), value);
}

class SegmentsInspector final : public StoreInspector {
 public:
  SegmentsInspector(fs::path folder, std::size_t recordSize)
      : folder_(std::move(folder)), recordSize_(recordSize) {}

  std::vector<std::string> arguments(const std::string&) const override {
    return {"segments", folder_.string(), "--public-key", toBase64(key_.publicKey())};
  }
  fs::path folder() const override { return folder_; }

  Values latestValues(Faults& faults) override {
    std::optional<long long> latest;
    if (!fs::exists(folder_)) {
      return {{std::string(soleWriter), latest}};
    }
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      if (!kestrune::LogSegmentFiles::isSegmentName(name)) {
        continue;
      }
      if (fs::file_size(entry.path()) < kestrune::DiagnosticLogEnvelope::headerSize) {
        ADD_FAILURE() << name << ": a segment without its whole header";
        faults.headerlessSegments += 1;
        continue;
      }
      const auto contents = kestrune::test::readSegmentContents(key_, entry.path());
      if (contents.damage) {
        ADD_FAILURE() << name << ": " << *contents.damage;
      }
      if (contents.endsInCutRecord && cut_.insert(name).second) {
        faults.cutRecords += 1;
      }
      for (const auto& line : contents.lines) {
        const std::string message = kestrune::test::messageOf(line);
        if (!message.starts_with(valuePrefix)) {
          continue;
        }
        if (auto value = parseValueText(message, recordSize_)) {
          keepLatest(latest, *value);
        } else {
          ADD_FAILURE() << name << ": a record whose value is not whole: " << line.substr(0, 120);
        }
      }
    }
    return {{std::string(soleWriter), latest}};
  }

  // Every segment left must read with the reference reader too: whole, or with a cut tail.
  void finalCheck() override {
    std::vector<fs::path> segments;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      if (kestrune::LogSegmentFiles::isSegmentName(entry.path().filename().string())) {
        segments.push_back(entry.path());
      }
    }
    test::TemporaryFolder scratch;
    const auto readings = readWithReferenceReader(key_, segments, scratch.path());
    for (std::size_t i = 0; i < segments.size(); ++i) {
      const std::string name = segments[i].filename().string();
      const auto contents = kestrune::test::readSegmentContents(key_, segments[i]);
      EXPECT_EQ(readings[i].status, contents.endsInCutRecord ? 3 : 0) << name << readings[i].errors;
      EXPECT_EQ(readings[i].lines, contents.lines.size()) << name;
    }
  }

 private:
  fs::path folder_;
  std::size_t recordSize_;
  platform::SystemRandomSource random_;
  platform::X25519PrivateKey key_ = *platform::X25519PrivateKey::generate(random_);
  std::set<std::string> cut_;
};

// "<yyyy-mm-ddThh:mm:ss.mmmZ> pid=<n> ver=1.0 build=1 seq=<n> <message>": the sequence
// number of a whole record line (without its line feed) whose message is the plain-text notice
// or a whole value; nothing for anything else.
std::optional<long long> sequenceOfWholeLine(std::string_view line, std::size_t recordSize,
                                             std::optional<long long>& value) {
  constexpr std::string_view timestamp = "dddd-dd-ddTdd:dd:dd.dddZ";  // d: a digit
  if (line.size() < timestamp.size()) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < timestamp.size(); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (timestamp[i] == 'd' ? !digit : line[i] != timestamp[i]) {
      return std::nullopt;
    }
  }
  line.remove_prefix(timestamp.size());
  auto digits = [&line]() -> std::optional<long long> {
    std::size_t n = 0;
    while (n < line.size() && line[n] >= '0' && line[n] <= '9') {
      ++n;
    }
    if (n == 0) {
      return std::nullopt;
    }
    const long long number = std::stoll(std::string(line.substr(0, n)));
    line.remove_prefix(n);
    return number;
  };
  auto literal = [&line](std::string_view text) {
    if (!line.starts_with(text)) {
      return false;
    }
    line.remove_prefix(text.size());
    return true;
  };
  if (!literal(" pid=") || !digits() || !literal(" ver=1.0 build=1 seq=")) {
    return std::nullopt;
  }
  const auto sequence = digits();
  if (!sequence || !literal(" ")) {
    return std::nullopt;
  }
  if (line == "LOGGING mode=plaintext reason=encryption_public_key_missing") {
    value.reset();
    return sequence;
  }
  value = parseValueText(line, recordSize);
  return value ? sequence : std::nullopt;
}

class PlaintextInspector final : public StoreInspector {
 public:
  PlaintextInspector(fs::path folder, std::size_t recordSize)
      : folder_(std::move(folder)), recordSize_(recordSize) {}

  std::vector<std::string> arguments(const std::string&) const override {
    return {"plaintext", folder_.string()};
  }
  fs::path folder() const override { return folder_; }

  // Every ended line is a whole record, or a fragment that a kill cut short, followed by the
  // first record of the next process; an unended last line is the fragment of the last kill.
  Values latestValues(Faults& faults) override {
    const std::string text = readText(folder_ / "runtime.log");
    std::optional<long long> latest;
    int fragments = 0;
    bool afterFragment = false;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string_view line(text.data() + start, end - start);
      std::optional<long long> value;
      const auto sequence = sequenceOfWholeLine(line, recordSize_, value);
      if (afterFragment && sequence != 0) {
        ADD_FAILURE() << "a fragment is not followed by a new process's first record, but by: "
                      << line.substr(0, 160);
      }
      afterFragment = !sequence;
      if (!sequence) {
        fragments += 1;
        if (line.find(" pid=") != line.rfind(" pid=")) {
          ADD_FAILURE() << "a glued line: " << line.substr(0, 160);
        }
      } else if (value) {
        keepLatest(latest, *value);
      }
    }
    if (start < text.size()) {
      fragments += 1;  // the cut tail of the last kill, ended by the next start
    }
    faults.plaintextFragments = std::max(faults.plaintextFragments, fragments);
    return {{std::string(soleWriter), latest}};
  }

 private:
  fs::path folder_;
  std::size_t recordSize_;
};

class DefaultsInspector final : public StoreInspector {
 public:
  DefaultsInspector(fs::path folder, std::size_t recordSize, std::vector<std::string> writers)
      : folder_(std::move(folder)), recordSize_(recordSize), writers_(std::move(writers)) {}

  std::vector<std::string> arguments(const std::string& writer) const override {
    return {"defaults", folder_.string(), "--writer", writer};
  }
  fs::path folder() const override { return folder_; }

  Values latestValues(Faults&) override {
    Values values;
    for (const auto& writer : writers_) {
      values[writer] = std::nullopt;
    }
    if (!fs::exists(folder_)) {
      return values;
    }
    for (const auto& entry : fs::directory_iterator(folder_)) {
      EXPECT_EQ(entry.path().filename().string().find(".corrupt"), std::string::npos)
          << "a domain file was kept aside as unreadable: " << entry.path();
    }
    auto bytes = readFile(folder_ / "com.fernwick.k4t4t.plist");
    if (!bytes) {
      EXPECT_EQ(bytes.error().code, ENOENT) << bytes.error().description();
      return values;
    }
    auto parsed = platform::parsePropertyListXml(*bytes);
    if (!parsed || !parsed->asDictionary()) {
      ADD_FAILURE() << "the domain file does not parse";
      return values;
    }
    const auto dictionary = *parsed->asDictionary();
    for (const auto& writer : writers_) {
      const auto found = dictionary.find("value." + writer);
      if (found == dictionary.end()) {
        continue;
      }
      const auto text = found->second.asString();
      values[writer] = text ? parseValueText(*text, recordSize_) : std::nullopt;
      EXPECT_TRUE(values[writer].has_value()) << "writer " << writer << ": a value not whole";
    }
    return values;
  }

 private:
  fs::path folder_;
  std::size_t recordSize_;
  std::vector<std::string> writers_;
};

class EventsInspector final : public StoreInspector {
 public:
  explicit EventsInspector(fs::path folder) : folder_(std::move(folder)) {}

  std::vector<std::string> arguments(const std::string&) const override {
    return {"events", folder_.string()};
  }
  fs::path folder() const override { return folder_; }

  Values latestValues(Faults&) override {
    std::optional<long long> latest;
    const fs::path file = kestrune::PublicDiagnosticEventStore::fileURL(folder_);
    if (!fs::exists(file)) {
      return {{std::string(soleWriter), latest}};
    }
    const auto read = lumaro::json::parse(readText(file));
    const auto stored = read.value_or(lumaro::json::Json());
    if (!stored.is_array()) {
      ADD_FAILURE() << "the event store does not parse";
      return {{std::string(soleWriter), latest}};
    }
    for (const auto& record : stored) {
      const auto line = record.value("line", std::string());
      const auto event = kestrune::PublicDiagnosticEvent::parse(line);
      if (!record.contains("occurredAt") || !event || !event->isApprovedForStorage() ||
          !event->fields().count) {
        ADD_FAILURE() << "a stored record that is not whole: " << record.dump();
        continue;
      }
      latest = *event->fields().count;  // oldest first: the last one is the latest
    }
    return {{std::string(soleWriter), latest}};
  }

 private:
  fs::path folder_;
};

class AtomicFileInspector final : public StoreInspector {
 public:
  AtomicFileInspector(fs::path folder, std::size_t recordSize)
      : folder_(std::move(folder)), recordSize_(recordSize) {}

  std::vector<std::string> arguments(const std::string&) const override {
    return {"atomic", folder_.string()};
  }
  fs::path folder() const override { return folder_; }

  Values latestValues(Faults&) override {
    std::optional<long long> latest;
    if (fs::exists(folder_ / "value.txt")) {
      std::string text = readText(folder_ / "value.txt");
      if (text.ends_with('\n')) {
        text.pop_back();
        latest = parseValueText(text, recordSize_);
      }
      EXPECT_TRUE(latest.has_value()) << "the file is not whole: " << text.substr(0, 80);
    }
    return {{std::string(soleWriter), latest}};
  }

 private:
  fs::path folder_;
  std::size_t recordSize_;
};

}  // namespace

std::unique_ptr<StoreInspector> makeSegmentsInspector(fs::path folder, std::size_t recordSize) {
  return std::make_unique<SegmentsInspector>(std::move(folder), recordSize);
}
std::unique_ptr<StoreInspector> makePlaintextInspector(fs::path folder, std::size_t recordSize) {
  return std::make_unique<PlaintextInspector>(std::move(folder), recordSize);
}
std::unique_ptr<StoreInspector> makeDefaultsInspector(fs::path folder, std::size_t recordSize,
                                                      std::vector<std::string> writers) {
  return std::make_unique<DefaultsInspector>(std::move(folder), recordSize, std::move(writers));
}
std::unique_ptr<StoreInspector> makeEventsInspector(fs::path folder) {
  return std::make_unique<EventsInspector>(std::move(folder));
}
std::unique_ptr<StoreInspector> makeAtomicFileInspector(fs::path folder, std::size_t recordSize) {
  return std::make_unique<AtomicFileInspector>(std::move(folder), recordSize);
}

std::vector<ReferenceReading> readWithReferenceReader(const platform::X25519PrivateKey& key,
                                                      const std::vector<fs::path>& segments,
                                                      const fs::path& scratch) {
  std::vector<ReferenceReading> readings(segments.size());
  if (segments.empty()) {
    return readings;
  }
  const fs::path keyFile = scratch / "recipient.key";
  std::ofstream(keyFile) << toBase64(key.rawRepresentation()) << "\n";
  const auto script = test::sourceRoot() / "tests/crash_safety/read_segments_with_reference.py";
  std::string command = "/usr/bin/python3 '" + script.string() + "' '" + keyFile.string() + "'";
  for (const auto& segment : segments) {
    command += " '" + segment.string() + "'";
  }
  command += " >'" + (scratch / "readings.json").string() + "' 2>'" +
             (scratch / "reader-errors.txt").string() + "'";
  const int raw = std::system(command.c_str());
  const auto parsed =
      lumaro::json::parse(readText(scratch / "readings.json")).value_or(lumaro::json::Json());
  if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0 || !parsed.is_array() ||
      parsed.size() != segments.size()) {
    ADD_FAILURE() << "the reference reader did not run: " << command << "\n"
                  << readText(scratch / "reader-errors.txt");
    return readings;
  }
  for (std::size_t i = 0; i < segments.size(); ++i) {
    readings[i].status = parsed[i].value("status", -1);
    readings[i].lines = parsed[i].value("lines", std::size_t{0});
    readings[i].errors = parsed[i].value("errors", "");
  }
  return readings;
}

}  // namespace lumaro::crash
