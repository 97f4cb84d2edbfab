#pragma once

// The parts of a URL in the generic syntax of RFC 3986, taken as written (never resolved against
// a base), and the items of its query. Pure functions; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

struct UrlQueryItem {
  std::string name;
  // None for an item written without "=".
  std::optional<std::string> value;

  friend bool operator==(const UrlQueryItem&, const UrlQueryItem&) = default;
};

struct UrlComponents {
  // Each part that can be absent is none when its delimiter is missing; the user, password,
  // host, path and query items are percent-decoded, the query and fragment are as written.
  std::optional<std::string> scheme;
  std::optional<std::string> user;
  std::optional<std::string> password;
  std::optional<std::string> host;
  // The port's digits; a ":" with no digits after the host gives none.
  std::optional<std::string> port;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // The query split at "&" and each item at its first "="; none without a query, no items for an
  // empty one. "+" stays a plus sign.
  std::optional<std::vector<UrlQueryItem>> queryItems() const;

  friend bool operator==(const UrlComponents&, const UrlComponents&) = default;

  // None when the text is no URL or relative reference: a character outside the URL's
  // character set (a space, a non-ASCII byte, a control), a "%" not followed by two hex digits,
  // a second "#", a malformed scheme, authority or port.
  static std::optional<UrlComponents> split(std::string_view text);
};

// The text with each "%HH" replaced by its byte; the caller has checked the escapes.
std::string percentDecoded(std::string_view text);

}  // namespace kestrune
