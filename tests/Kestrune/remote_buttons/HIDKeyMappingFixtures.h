#pragma once

// A simulated HID event system with the Xiaomi remote's services, and readable views of the
// key mappings those services hold and are written.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "Kestrune/remote_buttons/HIDKeyMappingService.h"
#include "Platform/hid_event_system/sim/SimHidEventSystem.h"

namespace kestrune {

inline void PrintTo(const HIDUsageMapping& mapping, std::ostream* out) {
  *out << std::hex << "(0x" << mapping.source << " -> 0x" << mapping.destination << ")" << std::dec;
}

namespace test {

using Mappings = std::vector<HIDUsageMapping>;
using lumaro::platform::SimHidEventSystem;
using Service = SimHidEventSystem::ServiceHandle;

// The application's defaults domain, a boot session and the key under which the Xiaomi
// native-key mapper keeps what it must restore.
inline constexpr const char* kDomain = "com.fernwick.k4t4t";
inline constexpr const char* kBoot = "0B5C3E2A-7F41-4D1C-9A66-5E2B1C0D9F10";
inline constexpr const char* kXiaomiKey = "lumaro.native-key-mapping-recovery.v1";

constexpr std::uint64_t usage(std::uint32_t keyboardUsage) {
  return hidUsageCode(0x07, keyboardUsage);
}

// One property write as the service was asked to hold it.
struct MappingWrite {
  Service service = 0;
  Mappings mappings;
  bool accepted = false;
  friend bool operator==(const MappingWrite&, const MappingWrite&) = default;
};

inline void PrintTo(const MappingWrite& write, std::ostream* out) {
  *out << "service " << write.service << (write.accepted ? " accepted " : " refused ")
       << ::testing::PrintToString(write.mappings);
}

class SimRemote {
 public:
  SimHidEventSystem hid;

  // A service of the Xiaomi remote holding `mappings` (no "UserKeyMapping" when absent).
  Service addXiaomiService(std::optional<std::uint64_t> registryID,
                           std::optional<std::int64_t> locationID = 0x3A000001,
                           std::optional<Mappings> mappings = std::nullopt) {
    Service service = hid.addKeyboardService(registryID, 0x2717, 0x32B8, locationID);
    if (mappings) {
      hold(service, *mappings);
    }
    return service;
  }

  void hold(Service service, const Mappings& mappings) {
    hid.setProperty(service, lumaro::platform::kHidUserKeyMappingKey,
                    userKeyMappingValue(mappings));
  }

  Mappings held(Service service) const {
    return usageMappings(hid.property(service, lumaro::platform::kHidUserKeyMappingKey));
  }

  // Every "UserKeyMapping" write so far, in order.
  std::vector<MappingWrite> writes() const {
    std::vector<MappingWrite> result;
    for (const auto& write : hid.writes()) {
      EXPECT_EQ(write.key, lumaro::platform::kHidUserKeyMappingKey);
      result.push_back({write.service, usageMappings(write.value), write.accepted});
    }
    return result;
  }
};

}  // namespace test
}  // namespace kestrune
