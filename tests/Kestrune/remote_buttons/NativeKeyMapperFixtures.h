#pragma once

// What the native-key mapper's tests share: the application's defaults domain, one boot
// session, the Xiaomi family's recovery key and readable forms of what a mapper remembers.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/Kestrune/remote_buttons/HIDKeyMappingFixtures.h"

namespace kestrune::test {

using Lines = std::vector<std::string>;
using Originals = std::map<std::uint64_t, Mappings>;

constexpr const char* kDomain = "com.fernwick.k4t4t";
constexpr const char* kBoot = "0B5C3E2A-7F41-4D1C-9A66-5E2B1C0D9F10";
constexpr const char* kXiaomiKey = "lumaro.native-key-mapping-recovery.v1";

}  // namespace kestrune::test
