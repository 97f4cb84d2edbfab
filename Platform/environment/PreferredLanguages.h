#pragma once

// The user's preferred languages from the POSIX locale variables: the colon-separated list in
// LANGUAGE first, then the message locale (the first set of LC_ALL, LC_MESSAGES, LANG), each
// mapped to a language identifier, duplicates dropped.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/environment/ProcessEnvironment.h"

namespace lumaro::platform {

// "zh_CN.UTF-8" → "zh-Hans", "zh" → "zh-Hans", "zh_TW"/"zh_HK"/"zh_MO" → "zh-Hant",
// "en_GB" → "en-GB", "de" → "de"; "C", "POSIX" and anything that names no language → none.
std::optional<std::string> languageForLocale(std::string_view locale);

std::vector<std::string> preferredLanguages(const EnvironmentVariables& variables);

}  // namespace lumaro::platform
