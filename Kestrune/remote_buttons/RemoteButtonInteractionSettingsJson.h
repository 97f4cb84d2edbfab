#pragma once

// JSON coding of RemoteButtonInteractionSettings. Every key is optional, and reading migrates
// the stored hold modes, so the record has a coder of its own rather than field descriptions.
// Include from .cpp files only: it pulls in the JSON library.

#include "Foundation/json/Json.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSettings.h"

template <>
struct lumaro::json::Coder<kestrune::RemoteButtonInteractionSettings> {
  static Json encode(const kestrune::RemoteButtonInteractionSettings& settings, Encoder& encoder,
                     const CodingPath& path);
  // Missing or null keys take their defaults; a wrongly typed value fails the read. Drops modes
  // stored under the earlier name "holdSingle" and turns hold-down modes of buttons other than
  // left and right into "once".
  static Expected<kestrune::RemoteButtonInteractionSettings, DecodeError> decode(
      const Json& json, const CodingPath& path);
};
