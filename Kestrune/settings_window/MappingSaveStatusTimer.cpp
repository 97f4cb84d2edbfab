#include "Kestrune/settings_window/MappingSaveStatusTimer.h"

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/ports/MappingEditorPorts.h"

namespace kestrune {

MappingSaveStatusTimer::MappingSaveStatusTimer(SettingsMappingEditor& editor,
                                               lumaro::MainQueue& queue)
    : expire_([&editor](bool holdOnly, const lumaro::Uuid& receipt) {
        editor.expireMappingSaveSuccess(holdOnly, receipt);
      }),
      queue_(queue) {}

MappingSaveStatusTimer::MappingSaveStatusTimer(MappingEditorRequests& requests,
                                               lumaro::MainQueue& queue)
    : expire_([&requests](bool holdOnly, const lumaro::Uuid& receipt) {
        requests.expireMappingSaveSuccess(holdOnly, receipt);
      }),
      queue_(queue) {}

void MappingSaveStatusTimer::follow(const MappingSaveStatus& status) {
  if (receipt_ == status.shown.receipt) {
    return;
  }
  receipt_ = status.shown.receipt;
  slot_.cancel();
  if (status.shown.outcome != ButtonMappingWriteRecovery::Outcome::saved) {
    return;
  }
  slot_.replace(queue_.postAfter(kMappingSaveSuccessDuration,
                                 [&expire = expire_, holdOnly = status.holdOnly,
                                  receipt = status.shown.receipt] { expire(holdOnly, receipt); }));
}

}  // namespace kestrune
