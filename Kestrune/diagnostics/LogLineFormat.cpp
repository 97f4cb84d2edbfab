#include "Kestrune/diagnostics/LogLineFormat.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "Platform/text/Unicode.h"

namespace kestrune {

namespace text = lumaro::platform::text;

lumaro::SystemError systemError(const lumaro::json::DecodeError& error) {
  using Kind = lumaro::json::DecodeErrorKind;
  const bool missing = error.kind == Kind::keyNotFound || error.kind == Kind::valueNotFound;
  return {std::string(cocoaErrorDomain),
          missing ? coderValueNotFoundErrorCode : coderReadCorruptErrorCode, error.description()};
}

lumaro::SystemError systemError(const lumaro::json::EncodeError& error) {
  return {std::string(cocoaErrorDomain), coderInvalidValueErrorCode, error.detail};
}

namespace logtext {

namespace {

bool isPlainAscii(std::string_view line) {
  for (unsigned char byte : line) {
    if (byte < 0x20 || byte >= 0x7F) {
      return false;
    }
  }
  return true;
}

bool isTokenScalar(char32_t scalar) {
  return (scalar >= 'a' && scalar <= 'z') || (scalar >= 'A' && scalar <= 'Z') ||
         (scalar >= '0' && scalar <= '9') || scalar == '.' || scalar == '_' || scalar == '-';
}

std::string tokenOrUnknown(std::string_view text) {
  std::string token = stableToken(text);
  return token.empty() ? "unknown" : token;
}

// The UTC calendar fields of a date's whole second, and its milliseconds.
struct UtcTime {
  std::tm fields{};
  int milliseconds = 0;
};

// Whole milliseconds are cut, with a microsecond of slack so that a date meant to fall on a
// millisecond (and stored as the double just below it) keeps that millisecond.
UtcTime utcTime(lumaro::Date date) {
  const auto total = static_cast<long long>(std::floor(date.unixSeconds() * 1000.0 + 1e-3));
  long long seconds = total / 1000;
  int milliseconds = static_cast<int>(total % 1000);
  if (milliseconds < 0) {
    milliseconds += 1000;
    seconds -= 1;
  }
  UtcTime time;
  time.milliseconds = milliseconds;
  const auto whole = static_cast<std::time_t>(seconds);
  ::gmtime_r(&whole, &time.fields);
  return time;
}

}  // namespace

std::string singleLine(std::string_view text) {
  if (isPlainAscii(text)) {
    return std::string(text);
  }
  std::u32string scalars = text::scalars(text);
  for (char32_t& scalar : scalars) {
    if (text::isNewline(scalar) || text::isControlOrFormat(scalar)) {
      scalar = U' ';
    }
  }
  return text::utf8(scalars);
}

std::string stableToken(std::string_view text) {
  std::string token;
  token.reserve(text.size());
  for (char32_t scalar : text::scalars(text)) {
    token.push_back(isTokenScalar(scalar) ? static_cast<char>(scalar) : '_');
  }
  return token;
}

std::string errorFields(std::string_view domain, long long code, std::string_view fieldPrefix) {
  const std::string prefix = tokenOrUnknown(fieldPrefix);
  return prefix + "_domain=" + tokenOrUnknown(domain) + " " + prefix +
         "_code=" + std::to_string(code);
}

std::string errorFields(const lumaro::SystemError& error, std::string_view fieldPrefix) {
  return errorFields(error.domain, error.code, fieldPrefix);
}

std::string timestamp(lumaro::Date date) {
  const UtcTime time = utcTime(date);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ",
                time.fields.tm_year + 1900, time.fields.tm_mon + 1, time.fields.tm_mday,
                time.fields.tm_hour, time.fields.tm_min, time.fields.tm_sec, time.milliseconds);
  return text;
}

std::string dayIdentifier(lumaro::Date date) {
  const UtcTime time = utcTime(date);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", time.fields.tm_year + 1900,
                time.fields.tm_mon + 1, time.fields.tm_mday);
  return text;
}

std::string recordLine(lumaro::Date date, const AppLoggerMetadata& metadata, std::uint64_t sequence,
                       std::string_view message) {
  std::string line = timestamp(date);
  line.reserve(line.size() + metadata.version.size() + metadata.build.size() + message.size() + 48);
  line += " pid=";
  line += std::to_string(metadata.processID);
  line += " ver=";
  line += metadata.version;
  line += " build=";
  line += metadata.build;
  line += " seq=";
  line += std::to_string(sequence);
  line += ' ';
  line += message;
  line += '\n';
  return line;
}

std::int64_t millisecondsSince1970(lumaro::Date date) {
  return static_cast<std::int64_t>(std::trunc(date.unixSeconds() * 1000.0));
}

std::vector<std::string> summaryPieces(std::string_view summary) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < summary.size(); ++i) {
    const char c = summary[i];
    const bool separator = (c == '\n' && (i == 0 || summary[i - 1] != '\r')) ||
                           (c == '\r' && (i + 1 == summary.size() || summary[i + 1] != '\n'));
    if (separator) {
      pieces.push_back(singleLine(summary.substr(start, i - start)));
      start = i + 1;
    }
  }
  pieces.push_back(singleLine(summary.substr(start)));
  return pieces;
}

}  // namespace logtext
}  // namespace kestrune
