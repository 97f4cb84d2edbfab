#include "Kestrune/keyboard_output/KeyboardEventTapSuppressor.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/keyboard_output/ApplicationEventMarker.h"
#include "Kestrune/keyboard_output/EventTapRunLoop.h"
#include "Kestrune/keyboard_output/ShortcutHardwareModifierState.h"
#include "Kestrune/keyboard_output/ShortcutSessionObservation.h"
#include "Platform/events/InputSession.h"

namespace kestrune {

namespace detail_keyboard_event_tap_suppressor {

using lumaro::MonotonicTime;
using lumaro::platform::EventField;
using lumaro::platform::EventType;
using lumaro::platform::InputEvent;

// The system-defined subtype of the auxiliary control buttons (media and volume keys).
constexpr std::int16_t kSuppressorAuxiliaryControlButtons = 8;
constexpr std::int64_t kSuppressorMediaKeyDown = 0x0A;
constexpr std::int64_t kSuppressorMediaKeyUp = 0x0B;

constexpr std::uint64_t kSuppressorEventMask =
    lumaro::platform::eventMaskBit(EventType::keyDown) |
    lumaro::platform::eventMaskBit(EventType::keyUp) |
    lumaro::platform::eventMaskBit(EventType::flagsChanged) |
    lumaro::platform::eventMaskBit(EventType::systemDefined);

const char* suppressorEdgeWord(RemoteEventEdge edge) {
  return edge == RemoteEventEdge::down ? "down" : "up";
}

bool suppressorIsSystemKey(const RemoteNativeEvent& event) {
  return std::holds_alternative<SystemKeyNativeEvent>(event);
}

std::int64_t suppressorMilliseconds(lumaro::Duration elapsed) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

// Decrements a count, removing it at zero.
void suppressorDecrement(std::map<RemoteNativeEvent, int>& counts, const RemoteNativeEvent& event) {
  auto found = counts.find(event);
  if (found != counts.end() && --found->second < 1) {
    counts.erase(found);
  }
}

int suppressorCountOf(const std::map<RemoteNativeEvent, int>& counts,
                      const RemoteNativeEvent& event) {
  auto found = counts.find(event);
  return found == counts.end() ? 0 : found->second;
}

}  // namespace detail_keyboard_event_tap_suppressor

using namespace detail_keyboard_event_tap_suppressor;

struct KeyboardEventTapSuppressor::Core {
  struct PendingEvent {
    RemoteNativeEvent event;
    RemoteEventEdge edge = RemoteEventEdge::down;
    MonotonicTime armedAt{};
    MonotonicTime expiresAt{};
    bool prearmed = false;
  };
  struct RecentArm {
    RemoteNativeEvent event;
    MonotonicTime until{};
  };

  Core(ShortcutHardwareModifierState& modifierState, ShortcutSessionObservation& sessionObservation,
       const lumaro::Clock& uptimeClock)
      : hardwareModifierState(modifierState), observation(sessionObservation), clock(uptimeClock) {}

  ShortcutHardwareModifierState& hardwareModifierState;
  ShortcutSessionObservation& observation;
  const lumaro::Clock& clock;

  std::mutex lock;
  std::vector<PendingEvent> pendingEvents;
  std::map<RemoteNativeEvent, int> heldEventCounts;
  std::map<RemoteNativeEvent, int> nativeDownsAwaitingUp;
  std::map<RemoteNativeEvent, std::deque<MonotonicTime>> prearmedDownsClaimed;
  std::map<RemoteNativeEvent, int> earlyNativeUps;
  std::map<RemoteNativeEvent, MonotonicTime> recentUnclaimedDowns;
  std::set<RemoteNativeEvent> passedNativeDowns;
  std::map<RemoteNativeEvent, int> passedNativeReleases;
  std::unique_ptr<lumaro::platform::EventTap> eventTap;
  std::unique_ptr<lumaro::platform::EventTapLoopSource> runLoopSource;
  std::vector<RecentArm> recentArmed;
  bool prearmEnabled = false;

  static void log(std::string line) { lumaro::writeLog(std::move(line)); }

  // The expiries; each runs under the lock.
  void expirePending(MonotonicTime now) {
    std::erase_if(pendingEvents,
                  [now](const PendingEvent& pending) { return now >= pending.expiresAt; });
  }
  void expireRecentArmed(MonotonicTime now) {
    std::erase_if(recentArmed, [now](const RecentArm& arm) { return now >= arm.until; });
  }
  void expireUnclaimedDowns(MonotonicTime now) {
    std::erase_if(recentUnclaimedDowns, [now](const auto& entry) {
      return !(now - entry.second < kExpectationLifetime);
    });
  }
  void expireClaims(MonotonicTime now) {
    for (auto entry = prearmedDownsClaimed.begin(); entry != prearmedDownsClaimed.end();) {
      std::erase_if(entry->second, [now](MonotonicTime time) { return !(time > now); });
      entry = entry->second.empty() ? prearmedDownsClaimed.erase(entry) : std::next(entry);
    }
  }
  void trimPending() {
    if (pendingEvents.size() > kMaximumExpectations) {
      pendingEvents.erase(pendingEvents.begin(),
                          pendingEvents.end() - static_cast<std::ptrdiff_t>(kMaximumExpectations));
    }
  }
  bool hasPending(const RemoteNativeEvent& event, RemoteEventEdge edge) const {
    return std::any_of(pendingEvents.begin(), pendingEvents.end(),
                       [&](const PendingEvent& p) { return p.event == event && p.edge == edge; });
  }
  void appendExpectation(const RemoteNativeEvent& event, RemoteEventEdge edge, MonotonicTime now,
                         bool prearmed) {
    pendingEvents.push_back({event, edge, now, now + kExpectationLifetime, prearmed});
  }

  void arm(const std::set<RemoteNativeEvent>& nativeEvents, RemoteEventEdge edge);
  void prearm(const std::set<RemoteNativeEvent>& nativeEvents);
  bool handle(std::uint32_t type, const InputEvent& event);
  bool handleDisabled(std::uint32_t type);
};

void KeyboardEventTapSuppressor::Core::arm(const std::set<RemoteNativeEvent>& nativeEvents,
                                           RemoteEventEdge edge) {
  const MonotonicTime now = clock.uptime();
  std::vector<RemoteNativeEvent> escapedPairs;
  std::vector<RemoteNativeEvent> heldSameKeys;
  std::vector<std::pair<RemoteNativeEvent, std::int64_t>> armOrders;
  {
    std::lock_guard guard(lock);
    expireRecentArmed(now);
    expireUnclaimedDowns(now);
    for (const auto& event : nativeEvents) {
      recentArmed.push_back({event, now + kRecentArmLifetime});
    }
    expirePending(now);
    expireClaims(now);
    for (const auto& event : nativeEvents) {
      if (edge == RemoteEventEdge::up) {
        if (suppressorCountOf(passedNativeReleases, event) >= 1) {
          suppressorDecrement(passedNativeReleases, event);
          escapedPairs.push_back(event);
          continue;
        }
        nativeDownsAwaitingUp.erase(event);
        suppressorDecrement(heldEventCounts, event);
        if (suppressorCountOf(earlyNativeUps, event) >= 1) {
          suppressorDecrement(earlyNativeUps, event);
          continue;
        }
        appendExpectation(event, RemoteEventEdge::up, now, false);
        continue;
      }
      if (auto unclaimed = recentUnclaimedDowns.find(event);
          unclaimed != recentUnclaimedDowns.end()) {
        armOrders.emplace_back(event, suppressorMilliseconds(now - unclaimed->second));
        recentUnclaimedDowns.erase(unclaimed);
      }
      if (passedNativeDowns.contains(event)) {
        ++passedNativeReleases[event];
        heldSameKeys.push_back(event);
        continue;
      }
      if (++heldEventCounts[event] != 1) {
        nativeDownsAwaitingUp.erase(event);
      }
      if (auto claims = prearmedDownsClaimed.find(event); claims != prearmedDownsClaimed.end()) {
        claims->second.pop_front();
        if (claims->second.empty()) {
          prearmedDownsClaimed.erase(claims);
        }
        continue;
      }
      auto prearmedDown = std::find_if(
          pendingEvents.begin(), pendingEvents.end(), [&event](const PendingEvent& pending) {
            return pending.event == event && pending.edge == RemoteEventEdge::down &&
                   pending.prearmed;
          });
      if (prearmedDown != pendingEvents.end()) {
        prearmedDown->prearmed = false;
        continue;
      }
      appendExpectation(event, RemoteEventEdge::down, now, false);
    }
    trimPending();
  }

  std::vector<std::string> tokens;
  for (const auto& event : nativeEvents) {
    tokens.push_back(logToken(event));
  }
  std::sort(tokens.begin(), tokens.end());
  std::string joined;
  for (const auto& token : tokens) {
    joined += (joined.empty() ? "" : "+") + token;
  }
  log("HID FILTER arm events=" + joined + " edge=" + suppressorEdgeWord(edge));
  for (const auto& event : escapedPairs) {
    log("HID FILTER phase=arm result=passthrough event=" + logToken(event) +
        " edge=up reason=escaped_native_pair source_correlation=timing_only");
  }
  for (const auto& event : heldSameKeys) {
    log("HID FILTER phase=arm result=passthrough event=" + logToken(event) +
        " edge=down reason=held_same_key");
  }
  for (const auto& [event, milliseconds] : armOrders) {
    log("HID FILTER phase=arm_order event=" + logToken(event) +
        " edge=down preceding_unclaimed_ms=" + std::to_string(milliseconds) +
        " source_correlation=timing_only result=already_passed_through");
  }
}

void KeyboardEventTapSuppressor::Core::prearm(const std::set<RemoteNativeEvent>& nativeEvents) {
  const MonotonicTime now = clock.uptime();
  std::lock_guard guard(lock);
  if (!prearmEnabled) {
    return;
  }
  expirePending(now);
  for (const auto& event : nativeEvents) {
    if (passedNativeDowns.contains(event) || hasPending(event, RemoteEventEdge::down)) {
      continue;
    }
    appendExpectation(event, RemoteEventEdge::down, now, true);
  }
  trimPending();
  expireRecentArmed(now);
  for (const auto& event : nativeEvents) {
    recentArmed.push_back({event, now + kRecentArmLifetime});
  }
}

bool KeyboardEventTapSuppressor::Core::handleDisabled(std::uint32_t type) {
  log(std::string("HID FILTER phase=disabled reason=") +
      (type == EventType::tapDisabledByTimeout ? "timeout" : "user_input") + " tap=session");
  hardwareModifierState.reset();
  bool reenabled = false;
  {
    std::lock_guard guard(lock);
    if (eventTap) {
      eventTap->enable(true);
      reenabled = true;
    }
  }
  log(std::string("HID FILTER phase=reenable_requested result=") +
      (reenabled ? "submitted" : "unavailable") + " tap=session");
  return false;
}

bool KeyboardEventTapSuppressor::Core::handle(std::uint32_t type, const InputEvent& event) {
  if (type == EventType::tapDisabledByTimeout || type == EventType::tapDisabledByUserInput) {
    return handleDisabled(type);
  }
  if (isApplicationEvent(event)) {
    observation.observe(event);
    return false;
  }
  hardwareModifierState.observe(type, event);
  const auto described = descriptor(type, event);
  if (!described) {
    return false;
  }
  const auto& [native, edge] = *described;
  const std::string typeText = std::to_string(type);

  const MonotonicTime now = clock.uptime();
  std::unique_lock guard(lock);
  expirePending(now);

  const auto liveArmOf = [&](const RemoteNativeEvent& wanted) {
    return std::any_of(recentArmed.begin(), recentArmed.end(), [&](const RecentArm& arm) {
      return arm.event == wanted && now < arm.until;
    });
  };

  // A native down that passed unexpected lets its own repeats and release pass too.
  if (passedNativeDowns.contains(native)) {
    if (edge == RemoteEventEdge::up) {
      passedNativeDowns.erase(native);
    }
    const bool worthALine = liveArmOf(native) || suppressorIsSystemKey(native);
    guard.unlock();
    if (worthALine) {
      log("HID FILTER passed_through event=" + logToken(native) +
          " edge=" + suppressorEdgeWord(edge) + " reason=escaped_native_pair");
    }
    return false;
  }

  auto expected = std::find_if(
      pendingEvents.begin(), pendingEvents.end(),
      [&](const PendingEvent& pending) { return pending.event == native && pending.edge == edge; });
  if (expected != pendingEvents.end()) {
    const PendingEvent met = *expected;
    pendingEvents.erase(expected);
    if (edge == RemoteEventEdge::down) {
      if (met.prearmed) {
        auto& claims = prearmedDownsClaimed[native];
        claims.push_back(now + kExpectationLifetime);
        while (claims.size() > kMaximumClaimsPerEvent) {
          claims.pop_front();
        }
      }
      if (suppressorCountOf(heldEventCounts, native) == 1 &&
          !hasPending(native, RemoteEventEdge::up) &&
          suppressorCountOf(earlyNativeUps, native) == 0) {
        nativeDownsAwaitingUp[native] = 1;
      }
    }
    guard.unlock();
    log("HID FILTER suppressed event=" + logToken(native) + " edge=" + suppressorEdgeWord(edge) +
        " type=" + typeText +
        " latency_ms=" + std::to_string(suppressorMilliseconds(now - met.armedAt)) +
        " armed_by=" + (met.prearmed ? "prearm" : "arm"));
    return true;
  }

  const int held = suppressorCountOf(heldEventCounts, native);
  if (edge == RemoteEventEdge::up && held == 1 &&
      suppressorCountOf(nativeDownsAwaitingUp, native) >= 1) {
    suppressorDecrement(nativeDownsAwaitingUp, native);
    ++earlyNativeUps[native];
    guard.unlock();
    log("HID FILTER suppressed event=" + logToken(native) + " edge=up type=" + typeText +
        " via=owned_native_pair raw_release=pending");
    return true;
  }

  if (edge == RemoteEventEdge::down && held >= 1) {
    if (suppressorIsSystemKey(native) || event.integerValue(EventField::keyboardAutorepeat) != 0) {
      return true;
    }
    heldEventCounts.erase(native);
    nativeDownsAwaitingUp.erase(native);
    guard.unlock();
    log("HID FILTER passed_through event=" + logToken(native) + " edge=down type=" + typeText +
        " reason=new_keyboard_press");
    return false;
  }

  const bool known = knownNativeEvents().contains(native);
  if (edge == RemoteEventEdge::down && known) {
    recentUnclaimedDowns[native] = now;
    passedNativeDowns.insert(native);
  }

  const std::size_t pendingCount = pendingEvents.size();
  const bool armed = liveArmOf(native);
  const bool anyLive = std::any_of(recentArmed.begin(), recentArmed.end(),
                                   [now](const RecentArm& arm) { return now < arm.until; });
  guard.unlock();
  // A typed key is written only when a remote could have caused it: the line would otherwise
  // put the user's typing into the diagnostic log.
  const bool mayBeRemote = suppressorIsSystemKey(native) || known;
  if (mayBeRemote && (armed || type == EventType::systemDefined || anyLive)) {
    log("HID FILTER miss type=" + typeText + " event=" + logToken(native) +
        " edge=" + suppressorEdgeWord(edge) + " armed=" + (armed ? "true" : "false") +
        " pending=" + std::to_string(pendingCount));
  }
  return false;
}

KeyboardEventTapSuppressor::KeyboardEventTapSuppressor(Dependencies dependencies)
    : events_(dependencies.events),
      eventTapRunLoop_(dependencies.eventTapRunLoop),
      core_(std::make_shared<Core>(dependencies.hardwareModifierState, dependencies.observation,
                                   dependencies.clock)) {}

KeyboardEventTapSuppressor::~KeyboardEventTapSuppressor() {
  stop();
}

bool KeyboardEventTapSuppressor::start() {
  if (running_) {
    return true;
  }
  auto tap = events_.createTap(lumaro::platform::EventTapLocation::session,
                               lumaro::platform::EventTapOptions::active, kSuppressorEventMask,
                               EventTapPort::callbackFor(core_));
  if (!tap) {
    core_->log("HID FILTER phase=start_failed reason=tap_create_failed tap=session");
    return false;
  }
  auto source = tap->createLoopSource();
  if (!source) {
    EventTapPort::release(eventTapRunLoop_, tap.get(), nullptr);
    core_->log("HID FILTER phase=start_failed reason=run_loop_source_failed tap=session");
    return false;
  }
  core_->hardwareModifierState.reset();
  if (!EventTapPort::activate(eventTapRunLoop_, *tap, *source)) {
    core_->log("HID FILTER phase=start_failed reason=tap_activation_failed tap=session");
    return false;
  }
  {
    std::lock_guard guard(core_->lock);
    core_->eventTap = std::move(tap);
    core_->runLoopSource = std::move(source);
    core_->prearmEnabled = true;
  }
  running_ = true;
  core_->log("HID FILTER phase=started result=active tap=session");
  return true;
}

void KeyboardEventTapSuppressor::stop() {
  core_->hardwareModifierState.reset();
  std::unique_ptr<lumaro::platform::EventTap> tap;
  std::unique_ptr<lumaro::platform::EventTapLoopSource> source;
  {
    std::lock_guard guard(core_->lock);
    tap = std::move(core_->eventTap);
    source = std::move(core_->runLoopSource);
    core_->prearmEnabled = false;
    core_->pendingEvents.clear();
    core_->heldEventCounts.clear();
    core_->nativeDownsAwaitingUp.clear();
    core_->prearmedDownsClaimed.clear();
    core_->earlyNativeUps.clear();
    core_->recentUnclaimedDowns.clear();
    core_->passedNativeDowns.clear();
    core_->passedNativeReleases.clear();
    core_->recentArmed.clear();
  }
  if (tap || source) {
    EventTapPort::release(eventTapRunLoop_, tap.get(), source.get());
  }
  const bool wasRunning = running_;
  running_ = false;
  if (wasRunning) {
    core_->log("HID FILTER phase=stopped result=inactive tap=session");
  }
}

void KeyboardEventTapSuppressor::arm(const std::set<RemoteNativeEvent>& nativeEvents,
                                     RemoteEventEdge edge) {
  if (!nativeEvents.empty()) {
    core_->arm(nativeEvents, edge);
  }
}

void KeyboardEventTapSuppressor::prearm(const std::set<RemoteNativeEvent>& nativeEvents) {
  if (!nativeEvents.empty()) {
    core_->prearm(nativeEvents);
  }
}

bool KeyboardEventTapSuppressor::prearmEnabled() const {
  std::lock_guard guard(core_->lock);
  return core_->prearmEnabled;
}

bool KeyboardEventTapSuppressor::handle(std::uint32_t type, const InputEvent& event) {
  return core_->handle(type, event);
}

const std::set<RemoteNativeEvent>& KeyboardEventTapSuppressor::knownNativeEvents() {
  static const std::set<RemoteNativeEvent> known = [] {
    std::set<RemoteNativeEvent> events;
    for (RemoteButton button : lumaro::allCases<RemoteButton>()) {
      events.merge(nativeEvents(button));
    }
    return events;
  }();
  return known;
}

std::optional<std::pair<RemoteNativeEvent, RemoteEventEdge>> KeyboardEventTapSuppressor::descriptor(
    std::uint32_t type, const InputEvent& event) {
  if (type == EventType::keyDown || type == EventType::keyUp) {
    return std::pair<RemoteNativeEvent, RemoteEventEdge>{
        KeyboardNativeEvent{static_cast<std::uint16_t>(event.keyCode())},
        type == EventType::keyDown ? RemoteEventEdge::down : RemoteEventEdge::up};
  }
  if (type != EventType::systemDefined || event.type != EventType::systemDefined ||
      !event.systemDefined || event.systemDefined->subtype != kSuppressorAuxiliaryControlButtons) {
    return std::nullopt;
  }
  const std::int64_t data1 = event.systemDefined->data1;
  const auto keyType = static_cast<std::int32_t>((data1 >> 16) & 0xFFFF);
  const std::int64_t state = (data1 >> 8) & 0xFF;
  if (state != kSuppressorMediaKeyDown && state != kSuppressorMediaKeyUp) {
    return std::nullopt;
  }
  return std::pair<RemoteNativeEvent, RemoteEventEdge>{
      SystemKeyNativeEvent{keyType},
      state == kSuppressorMediaKeyDown ? RemoteEventEdge::down : RemoteEventEdge::up};
}

std::string KeyboardEventTapSuppressor::logToken(const RemoteNativeEvent& event) {
  if (const auto* key = std::get_if<KeyboardNativeEvent>(&event)) {
    return "key" + std::to_string(key->keyCode);
  }
  return "sys" + std::to_string(std::get<SystemKeyNativeEvent>(event).type);
}

}  // namespace kestrune
