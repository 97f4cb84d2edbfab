#include "Kestrune/app_links/UrlComponents.h"

#include <cstddef>

namespace kestrune {

namespace {

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

int hexValue(char c) {
  if (isAsciiDigit(c)) {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// The characters a URL may hold as written: unreserved, reserved and "%" (checked apart).
bool isUrlCharacter(char c) {
  if (isAsciiLetter(c) || isAsciiDigit(c)) {
    return true;
  }
  constexpr std::string_view kOthers = "-._~:/?#[]@!$&'()*+,;=%";
  return kOthers.find(c) != std::string_view::npos;
}

bool hasValidCharacters(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!isUrlCharacter(text[i])) {
      return false;
    }
    if (text[i] == '%' &&
        (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0)) {
      return false;
    }
  }
  return true;
}

bool isScheme(std::string_view text) {
  if (text.empty() || !isAsciiLetter(text.front())) {
    return false;
  }
  for (const char c : text) {
    if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') {
      return false;
    }
  }
  return true;
}

// Splits "[user[:password]@]host[:port]" into the components; false when it is malformed.
bool splitAuthority(std::string_view authority, UrlComponents& components) {
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view userInfo = authority.substr(0, at);
    if (userInfo.find('@') != std::string_view::npos ||
        userInfo.find_first_of("[]") != std::string_view::npos) {
      return false;
    }
    const auto colon = userInfo.find(':');
    components.user = percentDecoded(userInfo.substr(0, colon));
    if (colon != std::string_view::npos) {
      components.password = percentDecoded(userInfo.substr(colon + 1));
    }
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view rest;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) {
      return false;
    }
    host = authority.substr(0, close + 1);
    rest = authority.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) {
      return false;
    }
  } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    rest = authority.substr(colon);
  }
  // Brackets only enclose a whole IP literal.
  const std::string_view inside = host.starts_with('[') ? host.substr(1, host.size() - 2) : host;
  if (inside.find_first_of("[]") != std::string_view::npos) {
    return false;
  }
  components.host = percentDecoded(host);
  if (!rest.empty()) {
    const std::string_view port = rest.substr(1);
    for (const char c : port) {
      if (!isAsciiDigit(c)) {
        return false;
      }
    }
    if (!port.empty()) {
      components.port = std::string(port);
    }
  }
  return true;
}

}  // namespace

std::string percentDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
        hexValue(text[i + 2]) >= 0) {
      decoded.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      decoded.push_back(text[i]);
    }
  }
  return decoded;
}

std::optional<UrlComponents> UrlComponents::split(std::string_view text) {
  if (!hasValidCharacters(text)) {
    return std::nullopt;
  }
  UrlComponents components;
  if (const auto hash = text.find('#'); hash != std::string_view::npos) {
    const std::string_view fragment = text.substr(hash + 1);
    if (fragment.find('#') != std::string_view::npos) {
      return std::nullopt;
    }
    components.fragment = std::string(fragment);
    text = text.substr(0, hash);
  }
  if (const auto question = text.find('?'); question != std::string_view::npos) {
    components.query = std::string(text.substr(question + 1));
    text = text.substr(0, question);
  }
  // A ":" before the first "/" ends the scheme; a relative reference has none there.
  if (const auto colon = text.find(':');
      colon != std::string_view::npos && colon < text.find('/')) {
    if (!isScheme(text.substr(0, colon))) {
      return std::nullopt;
    }
    components.scheme = std::string(text.substr(0, colon));
    text.remove_prefix(colon + 1);
  }
  if (text.starts_with("//")) {
    text.remove_prefix(2);
    const auto slash = text.find('/');
    if (!splitAuthority(text.substr(0, slash), components)) {
      return std::nullopt;
    }
    text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
  }
  if (text.find_first_of("[]") != std::string_view::npos) {
    return std::nullopt;
  }
  components.path = percentDecoded(text);
  return components;
}

std::optional<std::vector<UrlQueryItem>> UrlComponents::queryItems() const {
  if (!query) {
    return std::nullopt;
  }
  std::vector<UrlQueryItem> items;
  if (query->empty()) {
    return items;
  }
  std::string_view rest = *query;
  while (true) {
    const auto ampersand = rest.find('&');
    const std::string_view item = rest.substr(0, ampersand);
    const auto equals = item.find('=');
    items.push_back(UrlQueryItem{
        .name = percentDecoded(item.substr(0, equals)),
        .value = equals == std::string_view::npos
                     ? std::nullopt
                     : std::optional<std::string>(percentDecoded(item.substr(equals + 1))),
    });
    if (ampersand == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(ampersand + 1);
  }
  return items;
}

}  // namespace kestrune
