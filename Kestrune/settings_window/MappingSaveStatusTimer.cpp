#include "Kestrune/settings_window/MappingSaveStatusTimer.h"

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/settings_window/ButtonMappingSaveState.h"
#include "Kestrune/settings_window/ports/MappingEditorPorts.h"

namespace kestrune {

void MappingSaveStatusTimer::follow(const MappingSaveStatus& status) {
  if (receipt_ == status.shown.receipt) {
    return;
  }
  receipt_ = status.shown.receipt;
  slot_.cancel();
  if (status.shown.outcome != ButtonMappingWriteRecovery::Outcome::saved) {
    return;
  }
  slot_.replace(queue_.postAfter(
      kMappingSaveSuccessDuration,
      [&requests = requests_, holdOnly = status.holdOnly, receipt = status.shown.receipt] {
        requests.expireMappingSaveSuccess(holdOnly, receipt);
      }));
}

}  // namespace kestrune
