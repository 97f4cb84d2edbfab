#pragma once

// The texts of the diagnostic log: single-line messages, tokens, error fields, timestamps and
// the day of a segment's name, and the system errors that coding failures render as. Pure
// functions; any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/SystemError.h"
#include "Foundation/Time.h"
#include "Foundation/files/Files.h"
#include "Foundation/json/JsonText.h"

namespace kestrune {

// The domain of errors in reading or writing coded data.
inline constexpr std::string_view cocoaErrorDomain = "NSCocoaErrorDomain";
// Its codes: data that is corrupt or of the wrong type, a value or key that is missing, a value
// that cannot be written.
inline constexpr long long coderReadCorruptErrorCode = 4864;
inline constexpr long long coderValueNotFoundErrorCode = 4865;
inline constexpr long long coderInvalidValueErrorCode = 4866;

// A decode failure as the log renders it: corrupt text or a wrong type reads 4864, a missing key
// or value 4865.
lumaro::SystemError systemError(const lumaro::json::DecodeError& error);
// An encode failure: a value that cannot be written, 4866.
lumaro::SystemError systemError(const lumaro::json::EncodeError& error);

// The process identity written into every record line.
struct AppLoggerMetadata {
  std::int32_t processID = 0;
  std::string version;
  std::string build;

  friend bool operator==(const AppLoggerMetadata&, const AppLoggerMetadata&) = default;
};

namespace logtext {

// A yes-or-no field's value: "true" or "false".
inline const char* flag(bool value) {
  return value ? "true" : "false";
}

// Every scalar of the control (Cc, Cf) and line-break sets becomes one space; a carriage return
// and line feed pair becomes two.
std::string singleLine(std::string_view text);

// ASCII letters, digits, ".", "_" and "-" stay; every other scalar becomes one "_". May be empty.
std::string stableToken(std::string_view text);

// "<p>_domain=<d> <p>_code=<code>"; an empty token of prefix or domain reads "unknown".
std::string errorFields(std::string_view domain, long long code, std::string_view fieldPrefix);
// The fields of the error's domain and code, "error_domain=<d> error_code=<code>" by default;
// its text is no field.
std::string errorFields(const lumaro::SystemError& error, std::string_view fieldPrefix = "error");

// The record timestamp: UTC with milliseconds, "2025-01-31T23:59:58.123Z".
std::string timestamp(lumaro::Date date);

// The day of a segment's name: "yyyy-MM-dd" in UTC.
std::string dayIdentifier(lumaro::Date date);

// The text of one record: "<timestamp> pid=<pid> ver=<version> build=<build> seq=<sequence>
// <message>" and a line feed.
std::string recordLine(lumaro::Date date, const AppLoggerMetadata& metadata, std::uint64_t sequence,
                       std::string_view message);

// Milliseconds since 1970-01-01 UTC, truncated toward zero.
std::int64_t millisecondsSince1970(lumaro::Date date);

// The lines of a diagnostic summary: split at every line feed or carriage return that stands
// alone (a carriage return and line feed pair is no separator), keeping empty pieces; each
// piece made single-line.
std::vector<std::string> summaryPieces(std::string_view summary);

}  // namespace logtext
}  // namespace kestrune
