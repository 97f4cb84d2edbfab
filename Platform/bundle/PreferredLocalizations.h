#pragma once

// The platform's choice of localisations: which of a bundle's language folders suit the user's
// preferred languages. Pure functions, any thread.

#include <span>
#include <string>
#include <vector>

namespace lumaro::platform {

// The localisations of `available` that suit the first preference any of them suits, best
// first; empty when none suits any preference. A preference and a localisation suit each other
// when their languages agree and so do their scripts: Chinese without a script is written in
// Simplified characters unless its region is Taiwan, Hong Kong or Macao. Preferences may be
// language tags ("zh-Hans", "en-GB", "zh-SG") or POSIX locale names ("zh_CN.UTF-8"); among
// suitable localisations the one with the preference's region comes first, then the one
// without a region.
std::vector<std::string> preferredLocalizations(std::span<const std::string> available,
                                                std::span<const std::string> preferences);

}  // namespace lumaro::platform
