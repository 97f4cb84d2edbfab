#include "Kestrune/voice_session/VoiceFunctionKeyLatch.h"

namespace kestrune {

std::optional<VoiceFunctionKeyTransition> VoiceFunctionKeyLatch::transition(bool streaming,
                                                                            Owner owner) {
  if (streaming) {
    const bool inserted = owners.insert(owner).second;
    return inserted && owners.size() == 1 ? std::optional(VoiceFunctionKeyTransition::press)
                                          : std::nullopt;
  }
  const bool removed = owners.erase(owner) > 0;
  return removed && owners.empty() ? std::optional(VoiceFunctionKeyTransition::release)
                                   : std::nullopt;
}

}  // namespace kestrune
