#pragma once

// The success timer of one save status line: while the line shows a saved record, 2.4 s after
// the line first showed that record (its receipt) the record returns to nothing to report,
// unless a newer record replaced it first. A new receipt starts the wait again; the timer ends
// with the line. Main queue only.

#include <optional>

#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/WorkItem.h"

namespace lumaro {
class MainQueue;
}

namespace kestrune {

class MappingEditorRequests;
struct MappingSaveStatus;

inline constexpr lumaro::Duration kMappingSaveSuccessDuration = lumaro::fromMilliseconds(2400);

class MappingSaveStatusTimer final {
 public:
  // Both outlive the timer.
  MappingSaveStatusTimer(MappingEditorRequests& requests, lumaro::MainQueue& queue)
      : requests_(requests), queue_(queue) {}
  MappingSaveStatusTimer(const MappingSaveStatusTimer&) = delete;
  MappingSaveStatusTimer& operator=(const MappingSaveStatusTimer&) = delete;

  // The line was built again with this status: a record with another receipt cancels the wait
  // and, when it is saved, starts a new one.
  void follow(const MappingSaveStatus& status);
  bool isPending() const { return slot_.isPending(); }

 private:
  // Returns the record of that kind with that receipt to nothing to report.
  MappingEditorRequests& requests_;
  lumaro::MainQueue& queue_;
  std::optional<lumaro::Uuid> receipt_;
  lumaro::TimerSlot slot_;
};

}  // namespace kestrune
