#pragma once

// JSON coding of AppIconIdentifier: the identifier's text as a plain string, any text accepted.
// Include from .cpp files only: it pulls in the JSON library.

#include "Foundation/json/Json.h"
#include "Kestrune/settings/AppIconIdentifier.h"

template <>
struct lumaro::json::Coder<kestrune::AppIconIdentifier> {
  static Json encode(const kestrune::AppIconIdentifier& identifier, Encoder& encoder,
                     const CodingPath& path) {
    return Coder<std::string>::encode(identifier.rawValue, encoder, path);
  }
  static Expected<kestrune::AppIconIdentifier, DecodeError> decode(const Json& json,
                                                                   const CodingPath& path) {
    return Coder<std::string>::decode(json, path).map([](std::string text) {
      return kestrune::AppIconIdentifier{std::move(text)};
    });
  }
};
