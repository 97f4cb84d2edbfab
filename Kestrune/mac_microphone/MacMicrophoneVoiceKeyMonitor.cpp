#include "Kestrune/mac_microphone/MacMicrophoneVoiceKeyMonitor.h"

#include <mutex>
#include <string>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/keyboard_output/ApplicationEventMarker.h"
#include "Kestrune/keyboard_output/EventTapRunLoop.h"
#include "Platform/events/InputSession.h"

namespace kestrune {

using lumaro::platform::EventTap;
using lumaro::platform::EventTapLoopSource;
using lumaro::platform::EventType;
using lumaro::platform::InputEvent;

// What the main queue and the tap thread share. The port is shared with callbacks running on
// the tap thread, which re-enable it after a "disabled by" notice: a release that timed out
// invalidates it on the main queue while such a callback may still hold it.
struct MacMicrophoneVoiceKeyMonitor::Shared {
  Shared(lumaro::MainQueue& mainQueue, const lumaro::Clock& clock)
      : mainQueue(mainQueue), clock(clock) {}

  lumaro::MainQueue& mainQueue;
  const lumaro::Clock& clock;
  // Main queue only: the monitor while it exists.
  MacMicrophoneVoiceKeyMonitor* owner = nullptr;

  mutable std::mutex lock;
  std::shared_ptr<EventTap> port;
  std::unique_ptr<EventTapLoopSource> source;
  std::optional<TapLevel> tapLevel;
  std::uint64_t generation = 0;
  VoiceKeyMode mode = VoiceKeyMode::function;
};

struct MacMicrophoneVoiceKeyMonitor::InstalledTap {
  std::shared_ptr<EventTap> port;
  std::unique_ptr<EventTapLoopSource> source;
};

namespace {

using MonitorShared = MacMicrophoneVoiceKeyMonitor::Shared;

// The tap's callback body, on the event-tap thread. Reads three fields under the lock, two
// event fields, the flags and the uptime, and posts the edge without waiting.
void observeVoiceKeyEvent(const std::shared_ptr<MonitorShared>& shared, std::uint32_t type,
                          const InputEvent& event) {
  std::shared_ptr<EventTap> port;
  std::uint64_t generation = 0;
  VoiceKeyMode mode = VoiceKeyMode::function;
  {
    std::lock_guard guard(shared->lock);
    port = shared->port;
    generation = shared->generation;
    mode = shared->mode;
  }
  if (!port) {
    return;
  }
  if (type == EventType::tapDisabledByTimeout || type == EventType::tapDisabledByUserInput) {
    port->enable(true);
    return;
  }
  if (type != EventType::flagsChanged || event.keyCode() != keyCode(mode) ||
      isApplicationEvent(event)) {
    return;
  }
  const std::uint64_t mask = pressedFlags(mode).rawValue;
  const bool pressed = (event.flags & mask) == mask;
  const lumaro::MonotonicTime uptime = shared->clock.uptime();
  std::weak_ptr<MonitorShared> weak = shared;
  shared->mainQueue.post([weak, generation, pressed, uptime] {
    auto alive = weak.lock();
    if (!alive || alive->owner == nullptr) {
      return;
    }
    {
      std::lock_guard guard(alive->lock);
      if (alive->generation != generation) {
        return;
      }
    }
    alive->owner->edge().emit(pressed, uptime);
  });
}

std::string voiceKeyTapLevelText(std::optional<MacMicrophoneVoiceKeyMonitor::TapLevel> level) {
  return level ? std::string(lumaro::toRaw(*level)) : std::string("unknown");
}

}  // namespace

MacMicrophoneVoiceKeyMonitor::MacMicrophoneVoiceKeyMonitor(Dependencies dependencies)
    : events_(dependencies.events),
      eventTapRunLoop_(dependencies.eventTapRunLoop),
      listenAccessGranted_(std::move(dependencies.listenAccessGranted)),
      shared_(std::make_shared<Shared>(dependencies.mainQueue, dependencies.clock)) {
  shared_->owner = this;
}

MacMicrophoneVoiceKeyMonitor::~MacMicrophoneVoiceKeyMonitor() {
  stop();
  shared_->owner = nullptr;
}

std::optional<MacMicrophoneVoiceKeyMonitor::TapLevel> MacMicrophoneVoiceKeyMonitor::tapLevel()
    const {
  std::lock_guard guard(shared_->lock);
  return shared_->tapLevel;
}

bool MacMicrophoneVoiceKeyMonitor::start(VoiceKeyMode mode) {
  {
    std::lock_guard guard(shared_->lock);
    if (shared_->port && shared_->mode == mode) {
      return true;
    }
  }
  stop();
  if (!listenAccessGranted_ || !listenAccessGranted_()) {
    lumaro::writeLog("MAC MICROPHONE KEY_MONITOR phase=failed reason=input_monitoring_permission");
    return false;
  }
  {
    std::lock_guard guard(shared_->lock);
    shared_->mode = mode;
  }
  TapLevel level = TapLevel::hid;
  auto installed = installTap(level);
  if (!installed) {
    lumaro::writeLog(
        "MAC MICROPHONE KEY_MONITOR phase=fallback result=session_head reason=hid_unavailable");
    level = TapLevel::session;
    installed = installTap(level);
    if (!installed) {
      lumaro::writeLog("MAC MICROPHONE KEY_MONITOR phase=failed reason=tap_unavailable");
      return false;
    }
  }
  {
    std::lock_guard guard(shared_->lock);
    shared_->port = std::move(installed->port);
    shared_->source = std::move(installed->source);
    shared_->tapLevel = level;
  }
  lumaro::writeLog("MAC MICROPHONE KEY_MONITOR phase=started result=listening voice_key=" +
                   std::string(lumaro::toRaw(mode)) +
                   " event_passthrough=true tap=" + voiceKeyTapLevelText(level));
  return true;
}

std::optional<MacMicrophoneVoiceKeyMonitor::InstalledTap> MacMicrophoneVoiceKeyMonitor::installTap(
    TapLevel level) {
  const std::string levelText = voiceKeyTapLevelText(level);
  std::weak_ptr<Shared> weak = shared_;
  std::shared_ptr<EventTap> port =
      events_.createTap(level == TapLevel::hid ? lumaro::platform::EventTapLocation::hid
                                               : lumaro::platform::EventTapLocation::session,
                        lumaro::platform::EventTapOptions::listenOnly,
                        lumaro::platform::eventMaskBit(EventType::flagsChanged),
                        [weak](std::uint32_t type, InputEvent& event) {
                          if (auto shared = weak.lock()) {
                            observeVoiceKeyEvent(shared, type, event);
                          }
                          return lumaro::platform::EventTapVerdict::pass;
                        });
  if (!port) {
    lumaro::writeLog("MAC MICROPHONE KEY_MONITOR phase=failed reason=tap_create_failed tap=" +
                     levelText);
    return std::nullopt;
  }
  std::unique_ptr<EventTapLoopSource> source = port->createLoopSource();
  port->enable(false);
  if (!source) {
    EventTapPort::release(eventTapRunLoop_, port.get(), nullptr);
    lumaro::writeLog("MAC MICROPHONE KEY_MONITOR phase=failed reason=run_loop_source_failed tap=" +
                     levelText);
    return std::nullopt;
  }
  if (!EventTapPort::activate(eventTapRunLoop_, *port, *source)) {
    lumaro::writeLog("MAC MICROPHONE KEY_MONITOR phase=failed reason=tap_activation_failed tap=" +
                     levelText);
    return std::nullopt;
  }
  return InstalledTap{std::move(port), std::move(source)};
}

void MacMicrophoneVoiceKeyMonitor::stop() {
  std::shared_ptr<EventTap> port;
  std::unique_ptr<EventTapLoopSource> source;
  std::optional<TapLevel> level;
  {
    std::lock_guard guard(shared_->lock);
    port = std::move(shared_->port);
    source = std::move(shared_->source);
    level = std::exchange(shared_->tapLevel, std::nullopt);
    shared_->port = nullptr;
    ++shared_->generation;
  }
  if (port) {
    port->enable(false);
  }
  if (!port && !source) {
    return;
  }
  EventTapPort::release(eventTapRunLoop_, port.get(), source.get());
  if (port) {
    lumaro::writeLog("MAC MICROPHONE KEY_MONITOR phase=completed result=stopped tap=" +
                     voiceKeyTapLevelText(level));
  }
}

}  // namespace kestrune
