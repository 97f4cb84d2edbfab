#include "Kestrune/diagnostics/PublicDiagnosticEventStore.h"

#include <sys/stat.h>

#include <cerrno>

#include "Foundation/json/Json.h"

// A stored line in JSON: {"occurredAt": seconds since 2001, "line": "PUBLIC_EVENT …"}.
template <>
struct lumaro::json::RecordFields<kestrune::PublicDiagnosticEventStore::Record> {
  using Record = kestrune::PublicDiagnosticEventStore::Record;
  static constexpr auto fields =
      std::make_tuple(field("occurredAt", &Record::occurredAt), field("line", &Record::line));
};

namespace kestrune {

namespace fs = std::filesystem;
using lumaro::Expected;
using lumaro::FileError;
using lumaro::Unexpected;

namespace {

Unexpected<FileError> storeFailure(std::string operation, const fs::path& path, int code = errno) {
  return Unexpected<FileError>(FileError{std::move(operation), code, path.string()});
}

bool isStorable(const std::string& line) {
  const auto event = PublicDiagnosticEvent::parse(line);
  return event && event->isApprovedForStorage();
}

}  // namespace

fs::path PublicDiagnosticEventStore::fileURL(const fs::path& applicationSupportFolder) {
  return applicationSupportFolder / relativePath;
}

PublicDiagnosticEventStore::PublicDiagnosticEventStore(fs::path fileURL, const lumaro::Clock& clock,
                                                       int capacity, double ttl,
                                                       std::unique_ptr<lumaro::FileWriter> writer)
    : fileURL_(std::move(fileURL)),
      capacity_(capacity),
      ttl_(ttl),
      clock_(clock),
      writer_(writer ? std::move(writer) : std::make_unique<lumaro::AtomicFileWriter>()) {
  lumaro::removeStaleTemporaryFiles(fileURL_.parent_path(), clock_);
  if (auto contents = lumaro::readFile(fileURL_)) {
    const std::string_view text(reinterpret_cast<const char*>(contents->data()), contents->size());
    if (auto stored = lumaro::json::decode<std::vector<Record>>(text)) {
      records_ = std::move(*stored);
    }
  }
  prune();
}

Expected<void, FileError> PublicDiagnosticEventStore::append(const PublicDiagnosticEvent& event) {
  if (!event.isApprovedForStorage()) {
    return {};
  }
  std::string line = event.canonicalLine();
  if (!PublicDiagnosticEvent::parse(line)) {
    return {};
  }
  prune();
  records_.push_back({clock_.now(), std::move(line)});
  trim();
  return persist();
}

void PublicDiagnosticEventStore::prune() {
  const lumaro::Date cutoff = clock_.now().addingSeconds(-ttl_);
  std::erase_if(records_, [&](const Record& record) {
    return record.occurredAt < cutoff || !isStorable(record.line);
  });
  trim();
}

void PublicDiagnosticEventStore::trim() {
  const auto limit = static_cast<std::size_t>(std::max(capacity_, 0));
  if (records_.size() > limit) {
    records_.erase(records_.begin(),
                   records_.begin() + static_cast<std::ptrdiff_t>(records_.size() - limit));
  }
}

Expected<void, FileError> PublicDiagnosticEventStore::persist() {
  const fs::path folder = fileURL_.parent_path();
  if (auto created = lumaro::createDirectories(folder, 0700); !created) {
    return created;
  }
  if (::chmod(folder.c_str(), 0700) != 0) {
    return storeFailure("chmod", folder);
  }
  const auto json = lumaro::json::encode(records_);
  if (!json) {
    return storeFailure("encode", fileURL_, EINVAL);
  }
  if (auto written = writer_->writeAtomically(fileURL_, lumaro::bytesOf(*json), 0600); !written) {
    return written;
  }
  if (::chmod(fileURL_.c_str(), 0600) != 0) {
    return storeFailure("chmod", fileURL_);
  }
  return {};
}

}  // namespace kestrune
