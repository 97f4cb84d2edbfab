#pragma once

// Personalised configuration documents for the import's tests.

#include "Foundation/json/Json.h"

namespace kestrune::test {

// The nine members every document must have, of the first version, with nothing an import drops.
inline lumaro::json::Json minimalConfigurationDocument() {
  return lumaro::json::Json{{"formatVersion", 1},
                            {"gainDB", 0},
                            {"selectedAudioDeviceUID", "BuiltInSpeakers"},
                            {"customMappingEnabled", true},
                            {"buttonBindings", lumaro::json::Json::object()},
                            {"buttonShortcuts", lumaro::json::Json::object()},
                            {"secondaryButtonBindings", lumaro::json::Json::object()},
                            {"applicationLanguage", "en"},
                            {"showDockIcon", false}};
}

}  // namespace kestrune::test
