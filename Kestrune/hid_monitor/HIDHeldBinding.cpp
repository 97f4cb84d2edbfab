#include "Kestrune/hid_monitor/HIDHeldBinding.h"

#include <utility>

namespace kestrune {

bool HIDHeldBinding::stillBound(std::uint64_t settingsAssignments, Reads reads,
                                const std::function<RemoteButtonInteractionSnapshot()>& rebuild) {
  if (confirmed_ && confirmed_->settingsAssignments == settingsAssignments &&
      confirmed_->reads == reads) {
    return true;
  }
  if (!rebuild().hasSameBinding(bound_)) {
    return false;
  }
  confirmed_ = Confirmed{settingsAssignments, std::move(reads)};
  return true;
}

}  // namespace kestrune
