#pragma once

// Watches the focused text field while a companion remote's voice session types into it, and
// reports the first change that would send the dictation to the wrong place: another field or
// application in front, the field no longer a safe destination, or the selected text deleted.
// Polls accessibility snapshots every 0.15 s against the one taken at the start. The
// coordinator owns one monitor, starts it with such a session and stops it when the session
// ends. Main queue only: calls and polls run there.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/voice_session/TranscriptCaptureSnapshot.h"

namespace lumaro {
class MainQueue;
}

namespace kestrune {

// Stored and logged by raw value.
enum class VoiceTargetActivityInterruption {
  targetChanged,
  selectedTextDeleted,
};

class VoiceTargetActivityMonitor final {
 public:
  // The focused element now; none when it cannot be read.
  using SnapshotSource = std::function<std::optional<TranscriptCaptureSnapshot>()>;
  using InterruptionHandler = std::function<void(VoiceTargetActivityInterruption)>;

  // The coordinator polls every 0.15 s (`pollInterval` is in seconds); polls run on
  // `mainQueue`, which outlives the monitor. Lines go to lumaro::writeLog.
  VoiceTargetActivityMonitor(double pollInterval, lumaro::MainQueue& mainQueue,
                             SnapshotSource snapshot, InterruptionHandler onInterruption);
  VoiceTargetActivityMonitor(const VoiceTargetActivityMonitor&) = delete;
  VoiceTargetActivityMonitor& operator=(const VoiceTargetActivityMonitor&) = delete;
  // Cancels the pending poll; logs nothing.
  ~VoiceTargetActivityMonitor();

  // Watches the field focused now, replacing any earlier run; a field that is missing or not a
  // safe destination is not watched.
  void start();
  // Ends watching; does nothing (and logs nothing) when not watching.
  void stop();

  bool isRunning() const { return isRunning_; }

  // Whether `to` is `from` after exactly its selected text was deleted (Backspace over a
  // selection): same element, a selection that became a caret at its start, and the text
  // without the selected UTF-16 range. Typing over the selection or moving the caret is not.
  static bool isSelectedTextDeletion(const TranscriptCaptureSnapshot& from,
                                     const TranscriptCaptureSnapshot& to);

 private:
  void schedulePoll();
  void poll();
  void interrupt(VoiceTargetActivityInterruption reason);

  lumaro::Duration pollInterval_;
  lumaro::MainQueue& mainQueue_;
  SnapshotSource snapshot_;
  InterruptionHandler onInterruption_;
  lumaro::TimerSlot pollTimer_;
  std::optional<TranscriptCaptureSnapshot> baseline_;
  std::optional<TranscriptCaptureSnapshot> previous_;
  bool isRunning_ = false;
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::VoiceTargetActivityInterruption> {
  using I = kestrune::VoiceTargetActivityInterruption;
  static constexpr std::array entries{
      std::pair{I::targetChanged, std::string_view("target_changed")},
      std::pair{I::selectedTextDeleted, std::string_view("selected_text_deleted")},
  };
};
