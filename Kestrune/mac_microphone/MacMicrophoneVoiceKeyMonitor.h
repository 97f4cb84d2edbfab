#pragma once

// Watches, without consuming anything, the modifier key the user's voice-input tool uses as its
// voice key, and reports each press and release with the uptime at which the tap saw it. The
// listen-only tap sits at the head of the HID level, else of the session level, on the shared
// event-tap thread. Every stop advances a generation that cuts off edges seen before it but not
// yet delivered. Created once by the coordinator. start() and stop() run on the main queue,
// the tap's callback on the event-tap thread; edges are announced on the main queue. The tap's
// callback holds the monitor's state weakly, since a release that timed out may leave one
// running after the monitor is gone.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "Foundation/EnumTable.h"
#include "Foundation/Signal.h"
#include "Foundation/Time.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"

namespace lumaro {
class Clock;
class MainQueue;
}  // namespace lumaro
namespace lumaro::platform {
class InputSession;
}

namespace kestrune {

class EventTapRunLoop;

class MacMicrophoneVoiceKeyMonitor final {
 public:
  enum class TapLevel { hid, session };

  // Each outlives the monitor and any tap callback it leaves running.
  struct Dependencies {
    lumaro::platform::InputSession& events;
    EventTapRunLoop& eventTapRunLoop;
    lumaro::MainQueue& mainQueue;
    // Uptime of the edges.
    const lumaro::Clock& clock;
    // Whether the process may listen to input events (Input Monitoring); only asks, never
    // requests.
    std::function<bool()> listenAccessGranted;
  };

  explicit MacMicrophoneVoiceKeyMonitor(Dependencies dependencies);
  MacMicrophoneVoiceKeyMonitor(const MacMicrophoneVoiceKeyMonitor&) = delete;
  MacMicrophoneVoiceKeyMonitor& operator=(const MacMicrophoneVoiceKeyMonitor&) = delete;
  // Stops the tap.
  ~MacMicrophoneVoiceKeyMonitor();

  // Each edge, on the main queue: pressed (true) or released, and the uptime of the edge.
  lumaro::Signal<bool, lumaro::MonotonicTime>& edge() { return edge_; }

  // True when a tap for the mode is listening afterwards; a tap for another mode is stopped
  // first, one for the same mode kept.
  bool start(VoiceKeyMode mode);
  // Removes the tap, if any; edges still in flight are never delivered.
  void stop();

  std::optional<TapLevel> tapLevel() const;

  struct Shared;

 private:
  struct InstalledTap;
  std::optional<InstalledTap> installTap(TapLevel level);

  lumaro::platform::InputSession& events_;
  EventTapRunLoop& eventTapRunLoop_;
  std::function<bool()> listenAccessGranted_;
  lumaro::Signal<bool, lumaro::MonotonicTime> edge_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::MacMicrophoneVoiceKeyMonitor::TapLevel> {
  using L = kestrune::MacMicrophoneVoiceKeyMonitor::TapLevel;
  static constexpr std::array entries{
      std::pair{L::hid, std::string_view("hid_head")},
      std::pair{L::session, std::string_view("session_head")},
  };
};
