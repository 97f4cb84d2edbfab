#pragma once

// What the native-key mapper's tests share beside the HID fixtures (the defaults domain, boot
// session and recovery key): readable forms of what a mapper remembers.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/Kestrune/remote_buttons/HIDKeyMappingFixtures.h"

namespace kestrune::test {

using Lines = std::vector<std::string>;
using Originals = std::map<std::uint64_t, Mappings>;

}  // namespace kestrune::test
