#pragma once

// JSON coding of ScrollRegionTarget. Its strategy reads any text other than
// "accessibilityPageAction" as lineWheel, so the record has a coder of its own rather than
// field descriptions. Include from .cpp files only: it pulls in the JSON library.

#include "Foundation/json/Json.h"
#include "Kestrune/keyboard/ScrollRegionTarget.h"

template <>
struct lumaro::json::Coder<kestrune::ScrollRegionTarget> {
  static Json encode(const kestrune::ScrollRegionTarget& target, Encoder& encoder,
                     const CodingPath& path);
  static Expected<kestrune::ScrollRegionTarget, DecodeError> decode(const Json& json,
                                                                    const CodingPath& path);
};
