#pragma once

// How the web remote's views read their texts: the locale they are shown in, by identifier
// ("en", "zh-Hans"), and a resolver from a localisation key to its text, which the application
// fills with its own text lookup. The views hold keys and look each text up here, never writing
// one themselves. A plain value; main queue (the resolver runs there).

#include <functional>
#include <string>
#include <string_view>

namespace lumaro_mac_remote_ui {

class WebRemoteSessionLocalization {
 public:
  using Resolver = std::function<std::string(std::string_view key)>;

  WebRemoteSessionLocalization(std::string locale, Resolver text);

  const std::string& locale() const { return locale_; }
  // The resolver's text for the key, asked anew on every call.
  std::string text(std::string_view key) const;

 private:
  std::string locale_;
  Resolver resolve_;
};

}  // namespace lumaro_mac_remote_ui
