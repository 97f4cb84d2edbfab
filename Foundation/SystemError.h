#pragma once

// The one value that carries a failure the host, a library or the C library reported: the
// domain that numbers it, its code there, and a sentence for people. Log lines print the domain
// and the code as fields; the text is never one.

#include <string>
#include <string_view>
#include <utility>

namespace lumaro {

struct SystemError {
  SystemError() = default;
  // Most failures come without a sentence of their own.
  SystemError(std::string domain, long long code, std::string text = {})
      : domain(std::move(domain)), code(code), text(std::move(text)) {}

  std::string domain;
  long long code = 0;
  // For people (shown to the user, or part of a description); never a logged field.
  std::string text;

  friend bool operator==(const SystemError&, const SystemError&) = default;
};

// The domain of errors that carry a POSIX error number.
inline constexpr std::string_view kPosixErrorDomain = "NSPOSIXErrorDomain";

// The POSIX error number, with the C library's sentence for it.
SystemError posixError(int code);

}  // namespace lumaro
