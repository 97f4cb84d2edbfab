#include "Kestrune/diagnostics/PublicDiagnosticEvent.h"

#include <algorithm>
#include <array>
#include <limits>
#include <variant>

#include "Foundation/Bytes.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/crypto/Sha256.h"

namespace kestrune {

namespace {

using Fields = PublicDiagnosticEvent::Fields;
using TextMember = std::optional<std::string> Fields::*;
using IntegerMember = std::optional<std::int64_t> Fields::*;
using FlagMember = std::optional<bool> Fields::*;

struct RequiredField {
  std::string_view key;
  std::string Fields::*member;
};

struct OptionalField {
  std::string_view key;
  std::variant<TextMember, IntegerMember, FlagMember> member;
};

constexpr std::string_view linePrefix = "PUBLIC_EVENT";
constexpr std::string_view schemaVersionKey = "schema_version";
constexpr std::string_view capabilitySignatureKey = "capability_signature";

const std::array<RequiredField, 6> requiredFields{{
    {"operation_id", &Fields::operationID},
    {"component", &Fields::component},
    {"action", &Fields::action},
    {"phase", &Fields::phase},
    {"result", &Fields::result},
    {"reason", &Fields::reason},
}};

const std::array<OptionalField, 24> optionalFields{{
    {"error_domain", &Fields::errorDomain},
    {"error_code", &Fields::errorCode},
    {"retryable", &Fields::retryable},
    {"elapsed_ms", &Fields::elapsedMS},
    {"count", &Fields::count},
    {"bytes", &Fields::bytes},
    {"samples", &Fields::samples},
    {"received_samples", &Fields::receivedSamples},
    {"scheduled_samples", &Fields::scheduledSamples},
    {"played_samples", &Fields::playedSamples},
    {"interrupted_samples", &Fields::interruptedSamples},
    {"pending_samples", &Fields::pendingSamples},
    {"failure_count", &Fields::failureCount},
    {"source", &Fields::source},
    {"remote_model_family", &Fields::remoteModelFamily},
    {"audio_device_kind", &Fields::audioDeviceKind},
    {"voice_tool", &Fields::voiceTool},
    {"build_channel", &Fields::buildChannel},
    {capabilitySignatureKey, &Fields::capabilitySignature},
    {"app_version", &Fields::appVersion},
    {"app_build", &Fields::appBuild},
    {"os_major", &Fields::osMajor},
    {"cpu_architecture", &Fields::cpuArchitecture},
    {"app_language", &Fields::appLanguage},
}};

// Tried in this order; any of them anywhere in the lower-cased value refuses it.
constexpr std::array<std::string_view, 15> bannedWords{
    "email", "token",   "secret",   "password", "cookie",
    "order", "payment", "checkout", "bundle",   "package",
    "path",  "uuid",    "serial",   "hostname", "localizeddescription"};

bool isTokenCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

// A value with any byte outside the ASCII token alphabet fails the alphabet step whatever its
// characters are, so counting and lower-casing bytes decides exactly as counting
// user-perceived characters and lower-casing Unicode would.
bool isSafeToken(std::string_view value) {
  if (value.empty() || value.size() > PublicDiagnosticEvent::maximumTokenLength) {
    return false;
  }
  std::string lowered(value);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  for (std::string_view word : bannedWords) {
    if (lowered.find(word) != std::string::npos) {
      return false;
    }
  }
  return std::all_of(value.begin(), value.end(), isTokenCharacter);
}

bool isSafeOptionalToken(const std::optional<std::string>& value) {
  return !value || isSafeToken(*value);
}

bool isSafeCapabilitySignature(const std::optional<std::string>& value) {
  if (!value) {
    return true;
  }
  return value->size() == 64 && std::all_of(value->begin(), value->end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

bool isCount(const std::optional<std::int64_t>& value) {
  return !value || (*value >= 0 && *value <= PublicDiagnosticEvent::maximumCount);
}

bool isValid(const Fields& fields) {
  for (const auto& field : requiredFields) {
    if (!isSafeToken(fields.*field.member)) {
      return false;
    }
  }
  for (const auto& field : optionalFields) {
    const bool valid = std::visit(
        [&](auto member) {
          const auto& value = fields.*member;
          using Value = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<Value, std::optional<std::string>>) {
            return field.key == capabilitySignatureKey ? isSafeCapabilitySignature(value)
                                                       : isSafeOptionalToken(value);
          } else if constexpr (std::is_same_v<Value, std::optional<std::int64_t>>) {
            return isCount(value);
          } else {
            return true;
          }
        },
        field.member);
    if (!valid) {
      return false;
    }
  }
  return true;
}

// A decimal integer with an optional sign that fits 64 bits, kept only within the count range.
std::optional<std::int64_t> intValue(std::string_view text) {
  if (text.empty()) {
    return std::nullopt;
  }
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  const std::uint64_t limit = negative ? std::uint64_t{std::numeric_limits<std::int64_t>::max()} + 1
                                       : std::uint64_t{std::numeric_limits<std::int64_t>::max()};
  std::uint64_t magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (magnitude > (limit - digit) / 10) {
      return std::nullopt;
    }
    magnitude = magnitude * 10 + digit;
  }
  if (negative) {
    return magnitude == 0 ? std::optional<std::int64_t>(0) : std::nullopt;  // below the range
  }
  const auto value = static_cast<std::int64_t>(magnitude);
  if (value > PublicDiagnosticEvent::maximumCount) {
    return std::nullopt;
  }
  return value;
}

std::optional<bool> flagValue(std::string_view text) {
  if (text == "true") {
    return true;
  }
  if (text == "false") {
    return false;
  }
  return std::nullopt;
}

std::vector<std::string_view> piecesOf(std::string_view line) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= line.size()) {
    const std::size_t end = std::min(line.find(' ', start), line.size());
    if (end > start) {
      pieces.push_back(line.substr(start, end - start));
    }
    start = end + 1;
  }
  return pieces;
}

// Position of a key among the line's allowed keys: 0 for schema_version, then the required
// and the optional fields in order; nothing for any other key.
std::optional<std::size_t> allowedKeyIndex(std::string_view key) {
  if (key == schemaVersionKey) {
    return 0;
  }
  for (std::size_t i = 0; i < requiredFields.size(); ++i) {
    if (requiredFields[i].key == key) {
      return 1 + i;
    }
  }
  for (std::size_t i = 0; i < optionalFields.size(); ++i) {
    if (optionalFields[i].key == key) {
      return 1 + requiredFields.size() + i;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<PublicDiagnosticEvent> PublicDiagnosticEvent::create(Fields fields) {
  if (!isValid(fields)) {
    return std::nullopt;
  }
  return PublicDiagnosticEvent(std::move(fields));
}

std::string PublicDiagnosticEvent::canonicalLine() const {
  std::string line(linePrefix);
  line += " ";
  line += schemaVersionKey;
  line += "=1";
  auto append = [&line](std::string_view key, std::string_view value) {
    line += ' ';
    line += key;
    line += '=';
    line += value;
  };
  for (const auto& field : requiredFields) {
    append(field.key, fields_.*field.member);
  }
  for (const auto& field : optionalFields) {
    std::visit(
        [&](auto member) {
          const auto& value = fields_.*member;
          if (!value) {
            return;
          }
          using Value = std::decay_t<decltype(*value)>;
          if constexpr (std::is_same_v<Value, std::string>) {
            append(field.key, *value);
          } else if constexpr (std::is_same_v<Value, bool>) {
            append(field.key, *value ? "true" : "false");
          } else {
            append(field.key, std::to_string(*value));
          }
        },
        field.member);
  }
  return line;
}

std::optional<PublicDiagnosticEvent> PublicDiagnosticEvent::parse(std::string_view line) {
  const auto pieces = piecesOf(line);
  if (pieces.empty() || pieces.front() != linePrefix || pieces.size() < 7) {
    return std::nullopt;
  }
  constexpr std::size_t keyCount = 1 + requiredFields.size() + optionalFields.size();
  std::array<std::optional<std::string_view>, keyCount> values;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const auto separator = pieces[i].find('=');
    if (separator == std::string_view::npos) {
      return std::nullopt;
    }
    const auto index = allowedKeyIndex(pieces[i].substr(0, separator));
    if (!index || values[*index]) {
      return std::nullopt;
    }
    values[*index] = pieces[i].substr(separator + 1);
  }
  if (values[0] != "1") {
    return std::nullopt;
  }
  Fields fields;
  for (std::size_t i = 0; i < requiredFields.size(); ++i) {
    const auto& value = values[1 + i];
    if (!value) {
      return std::nullopt;
    }
    fields.*requiredFields[i].member = std::string(*value);
  }
  for (std::size_t i = 0; i < optionalFields.size(); ++i) {
    const auto& value = values[1 + requiredFields.size() + i];
    if (!value) {
      continue;
    }
    std::visit(
        [&](auto member) {
          using Value = std::decay_t<decltype(*(fields.*member))>;
          if constexpr (std::is_same_v<Value, std::string>) {
            fields.*member = std::string(*value);
          } else if constexpr (std::is_same_v<Value, bool>) {
            fields.*member = flagValue(*value);
          } else {
            fields.*member = intValue(*value);
          }
        },
        optionalFields[i].member);
  }
  auto event = create(std::move(fields));
  if (!event || event->canonicalLine() != line) {
    return std::nullopt;
  }
  return event;
}

std::string PublicDiagnosticEvent::newOperationID(lumaro::platform::RandomSource& random) {
  std::string digits = lumaro::platform::randomUuid(random).lowercaseString();
  std::erase(digits, '-');
  return digits.substr(0, 12);
}

std::string PublicDiagnosticEvent::capabilitySignature(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  std::string joined;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      joined += ',';
    }
    joined += names[i];
  }
  return lumaro::toHex(lumaro::platform::Sha256::hash(joined));
}

}  // namespace kestrune
