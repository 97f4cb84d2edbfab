#pragma once

// A public diagnostic event: a small, privacy-filtered record of one operation's outcome that
// holds only short tokens from a restricted alphabet and counts, so that it may be kept in
// plain text. Its one-line canonical form is what the log and the event store hold. An event
// exists only when it passed validation. Immutable value; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::platform {
class RandomSource;
}

namespace kestrune {

class PublicDiagnosticEvent final {
 public:
  // Every field of an event, in the order of the canonical line. The first six are required.
  // Texts must be safe tokens (capabilitySignature: 64 lowercase hexadecimal digits); integers
  // must lie within 0 ... 10,000,000,000.
  struct Fields {
    std::string operationID;
    std::string component;
    std::string action;
    std::string phase;
    std::string result;
    std::string reason;
    std::optional<std::string> errorDomain{};
    std::optional<std::int64_t> errorCode{};
    std::optional<bool> retryable{};
    std::optional<std::int64_t> elapsedMS{};
    std::optional<std::int64_t> count{};
    std::optional<std::int64_t> bytes{};
    std::optional<std::int64_t> samples{};
    std::optional<std::int64_t> receivedSamples{};
    std::optional<std::int64_t> scheduledSamples{};
    std::optional<std::int64_t> playedSamples{};
    std::optional<std::int64_t> interruptedSamples{};
    std::optional<std::int64_t> pendingSamples{};
    std::optional<std::int64_t> failureCount{};
    std::optional<std::string> source{};
    std::optional<std::string> remoteModelFamily{};
    std::optional<std::string> audioDeviceKind{};
    std::optional<std::string> voiceTool{};
    std::optional<std::string> buildChannel{};
    std::optional<std::string> capabilitySignature{};
    std::optional<std::string> appVersion{};
    std::optional<std::string> appBuild{};
    std::optional<std::string> osMajor{};
    std::optional<std::string> cpuArchitecture{};
    std::optional<std::string> appLanguage{};

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  static constexpr std::int64_t maximumCount = 10'000'000'000;
  static constexpr std::size_t maximumTokenLength = 64;

  // The validating initializer: the event, or nothing when any field breaks its rule.
  static std::optional<PublicDiagnosticEvent> create(Fields fields);

  // Reads a canonical line back; accepts exactly the lines that canonicalLine() produces.
  static std::optional<PublicDiagnosticEvent> parse(std::string_view line);

  // A new operation identifier: 12 lowercase hexadecimal digits from a random UUID.
  static std::string newOperationID(lumaro::platform::RandomSource& random);

  // The lowercase hexadecimal SHA-256 of the names sorted and joined with ",".
  static std::string capabilitySignature(std::vector<std::string> names);

  // The one-line form: "PUBLIC_EVENT schema_version=1 operation_id=… component=… …", present
  // optional fields in field order, single spaces, no line feed.
  std::string canonicalLine() const;

  // Whether the event has one of the shapes that the plain-text event store may keep.
  bool isApprovedForStorage() const;

  const Fields& fields() const { return fields_; }

  friend bool operator==(const PublicDiagnosticEvent&, const PublicDiagnosticEvent&) = default;

 private:
  explicit PublicDiagnosticEvent(Fields fields) : fields_(std::move(fields)) {}

  Fields fields_;
};

// Receives public diagnostic events; the diagnostic logger implements it.
class PublicDiagnosticEventSink {
 public:
  virtual ~PublicDiagnosticEventSink() = default;
  virtual void record(const PublicDiagnosticEvent& event) = 0;
};

}  // namespace kestrune
