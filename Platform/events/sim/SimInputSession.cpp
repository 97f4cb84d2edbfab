#include "Platform/events/sim/SimInputSession.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/dispatch/LoopThread.h"
#include "Platform/events/InputEventMaking.h"

namespace lumaro::platform {

namespace detail_sim_input_session {

// How long a tap's thread may take over one event before the system gives up on the tap.
constexpr auto kSimTapDeliveryWait = std::chrono::seconds(1);

struct SimTapState {
  EventTapLocation location;
  EventTapOptions options;
  std::uint64_t mask;
  EventTapCallback callback;
  std::atomic<bool> enabled{true};
  std::atomic<bool> valid{true};
  std::mutex loopMutex;
  LoopThread* loop = nullptr;

  LoopThread* currentLoop() {
    std::lock_guard lock(loopMutex);
    return loop;
  }
};

using SimTapPointer = std::shared_ptr<SimTapState>;

// What each key of a US layout types with no modifier, by virtual key code.
constexpr std::string_view kSimUSLayout[] = {
    "a", "s", "d", "f", "h", "g", "z", "x", "c",  "v", "",  "b", "q", "w", "e", "r", "y",
    "t", "1", "2", "3", "4", "6", "5", "=", "9",  "7", "-", "8", "0", "]", "o", "u", "[",
    "i", "p", "",  "l", "j", "'", "k", ";", "\\", ",", "/", "n", "m", ".", "",  " ", "`"};

std::string simUSLayoutCharacters(std::int64_t keyCode) {
  if (keyCode < 0 || keyCode >= static_cast<std::int64_t>(std::size(kSimUSLayout))) {
    return {};
  }
  return std::string(kSimUSLayout[keyCode]);
}

}  // namespace detail_sim_input_session

using detail_sim_input_session::kSimTapDeliveryWait;
using detail_sim_input_session::SimTapPointer;
using detail_sim_input_session::SimTapState;

struct SimInputSession::Shared {
  mutable std::mutex mutex;
  bool refusingSources = false;
  std::set<std::uint64_t> failingCreations;
  std::set<std::uint64_t> failingPosts;
  std::set<EventTapLocation> refusingTapLocations;
  bool refusingLoopSources = false;
  bool failingCopies = false;
  bool failingKeyReadings = false;
  std::uint64_t creations = 0;
  std::uint64_t postAttempts = 0;
  std::uint64_t nextSource = 1;
  std::uint64_t hardwareFlags = 0;
  ScreenPoint pointer;
  bool secureEventInput = false;
  std::function<void(const InputEvent&)> postReaction;
  // Newest first within each location.
  std::vector<SimTapPointer> taps;
  std::vector<PostedEvent> posts;
  std::vector<InputEvent> delivered;

  // Counts one creation; false when it is one of the failing ones.
  bool admitCreation() {
    std::lock_guard lock(mutex);
    return !failingCreations.contains(++creations);
  }

  std::vector<SimTapPointer> tapsAt(EventTapLocation location) {
    std::lock_guard lock(mutex);
    std::erase_if(taps, [](const SimTapPointer& tap) { return !tap->valid; });
    std::vector<SimTapPointer> found;
    for (const auto& tap : taps) {
      if (tap->location == location) {
        found.push_back(tap);
      }
    }
    return found;
  }

  static void notifyDisabled(const SimTapPointer& tap, std::uint32_t notice) {
    tap->enabled = false;
    if (LoopThread* loop = tap->currentLoop()) {
      loop->post([tap, notice] {
        if (tap->valid) {
          InputEvent empty;
          tap->callback(notice, empty);
        }
      });
    }
  }

  // Runs the event through the taps of the locations in order; true when none swallowed it.
  bool deliver(std::initializer_list<EventTapLocation> locations, InputEvent event) {
    for (auto location : locations) {
      for (const auto& tap : tapsAt(location)) {
        LoopThread* loop = tap->currentLoop();
        if (!tap->valid || !tap->enabled || loop == nullptr ||
            (tap->mask & eventMaskBit(event.type)) == 0) {
          continue;
        }
        struct Exchange {
          InputEvent event;
          EventTapVerdict verdict = EventTapVerdict::pass;
        };
        auto exchange = std::make_shared<Exchange>(Exchange{event});
        const bool answered = loop->performAndWait(kSimTapDeliveryWait, [tap, exchange] {
          if (tap->valid) {
            exchange->verdict = tap->callback(exchange->event.type, exchange->event);
          }
        });
        if (!answered) {
          notifyDisabled(tap, EventType::tapDisabledByTimeout);
          continue;
        }
        if (tap->options == EventTapOptions::listenOnly) {
          continue;
        }
        if (exchange->verdict == EventTapVerdict::swallow) {
          return false;
        }
        // The tap has answered: nothing touches the exchange any more.
        event = std::move(exchange->event);
      }
    }
    std::lock_guard lock(mutex);
    delivered.push_back(std::move(event));
    return true;
  }
};

namespace {

class SimLoopSource final : public EventTapLoopSource {
 public:
  explicit SimLoopSource(SimTapPointer tap) : tap_(std::move(tap)) {}
  ~SimLoopSource() override { invalidate(); }

  void attach(LoopThread& loop) override {
    std::lock_guard lock(tap_->loopMutex);
    if (!invalidated_) {
      tap_->loop = &loop;
      attached_ = true;
    }
  }
  void detach() override {
    std::lock_guard lock(tap_->loopMutex);
    if (attached_) {
      tap_->loop = nullptr;
      attached_ = false;
    }
  }
  void invalidate() override {
    detach();
    std::lock_guard lock(tap_->loopMutex);
    invalidated_ = true;
  }

 private:
  SimTapPointer tap_;
  bool attached_ = false;     // guarded by the tap's loopMutex
  bool invalidated_ = false;  // guarded by the tap's loopMutex
};

class SimEventTap final : public EventTap {
 public:
  SimEventTap(SimTapPointer tap, std::shared_ptr<SimInputSession::Shared> session)
      : tap_(std::move(tap)), session_(std::move(session)) {}
  ~SimEventTap() override { invalidate(); }

  void enable(bool enabled) override { tap_->enabled = enabled && tap_->valid; }
  bool isEnabled() const override { return tap_->enabled; }
  void invalidate() override {
    tap_->valid = false;
    tap_->enabled = false;
  }
  bool isValid() const override { return tap_->valid; }
  std::unique_ptr<EventTapLoopSource> createLoopSource() override {
    {
      std::lock_guard lock(session_->mutex);
      if (session_->refusingLoopSources || !tap_->valid) {
        return nullptr;
      }
    }
    return std::make_unique<SimLoopSource>(tap_);
  }

 private:
  SimTapPointer tap_;
  std::shared_ptr<SimInputSession::Shared> session_;
};

}  // namespace

SimInputSession::SimInputSession() : shared_(std::make_shared<Shared>()) {}

SimInputSession::~SimInputSession() = default;

std::optional<EventSource> SimInputSession::createSource(EventSourceState state) {
  std::lock_guard lock(shared_->mutex);
  if (shared_->refusingSources) {
    return std::nullopt;
  }
  return EventSource{shared_->nextSource++, state};
}

std::optional<InputEvent> SimInputSession::createKeyboardEvent(const EventSource*,
                                                               std::uint16_t keyCode,
                                                               bool keyDown) {
  if (!shared_->admitCreation()) {
    return std::nullopt;
  }
  return makeKeyboardEvent(keyCode, keyDown);
}

std::optional<InputEvent> SimInputSession::createMouseEvent(const EventSource*, std::uint32_t type,
                                                            ScreenPoint location,
                                                            std::int64_t button) {
  if (!shared_->admitCreation()) {
    return std::nullopt;
  }
  return makeMouseEvent(type, location, button);
}

std::optional<InputEvent> SimInputSession::createScrollWheelEvent(const EventSource*,
                                                                  ScrollUnit unit,
                                                                  std::int32_t vertical,
                                                                  std::int32_t horizontal) {
  if (!shared_->admitCreation()) {
    return std::nullopt;
  }
  return makeScrollWheelEvent(unit, vertical, horizontal);
}

std::optional<InputEvent> SimInputSession::createSystemDefinedEvent(std::uint64_t flags,
                                                                    SystemDefinedData data) {
  if (!shared_->admitCreation()) {
    return std::nullopt;
  }
  return makeSystemDefinedEvent(flags, data);
}

std::optional<InputEvent> SimInputSession::copyEvent(const InputEvent& event) {
  std::lock_guard lock(shared_->mutex);
  if (shared_->failingCopies) {
    return std::nullopt;
  }
  return event;
}

std::optional<KeyEventReading> SimInputSession::readKeyEvent(const InputEvent& event) {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->failingKeyReadings) {
      return std::nullopt;
    }
  }
  if (event.type != EventType::keyDown && event.type != EventType::keyUp) {
    return std::nullopt;
  }
  return KeyEventReading{static_cast<std::uint16_t>(event.keyCode()),
                         detail_sim_input_session::simUSLayoutCharacters(event.keyCode()),
                         event.flags};
}

bool SimInputSession::post(EventTapLocation location, const InputEvent& event) {
  std::function<void(const InputEvent&)> reaction;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->failingPosts.contains(++shared_->postAttempts)) {
      return false;
    }
    shared_->posts.push_back({location, event});
    reaction = shared_->postReaction;
  }
  if (reaction) {
    reaction(event);
  }
  if (location == EventTapLocation::hid) {
    shared_->deliver({EventTapLocation::hid, EventTapLocation::session}, event);
  } else {
    shared_->deliver({EventTapLocation::session}, event);
  }
  return true;
}

std::uint64_t SimInputSession::flagsState(EventSourceState) const {
  std::lock_guard lock(shared_->mutex);
  return shared_->hardwareFlags;
}

void SimInputSession::whenPosted(std::function<void(const InputEvent&)> reaction) {
  std::lock_guard lock(shared_->mutex);
  shared_->postReaction = std::move(reaction);
}

ScreenPoint SimInputSession::pointerLocation() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->pointer;
}

std::unique_ptr<EventTap> SimInputSession::createTap(EventTapLocation location,
                                                     EventTapOptions options,
                                                     std::uint64_t eventMask,
                                                     EventTapCallback callback) {
  std::lock_guard lock(shared_->mutex);
  if (shared_->refusingTapLocations.contains(location)) {
    return nullptr;
  }
  auto tap = std::make_shared<SimTapState>();
  tap->location = location;
  tap->options = options;
  tap->mask = eventMask;
  tap->callback = std::move(callback);
  shared_->taps.insert(shared_->taps.begin(), tap);
  return std::make_unique<SimEventTap>(tap, shared_);
}

void SimInputSession::failSourceCreation(bool failing) {
  std::lock_guard lock(shared_->mutex);
  shared_->refusingSources = failing;
}

void SimInputSession::failEventCreationNumber(std::uint64_t number) {
  std::lock_guard lock(shared_->mutex);
  shared_->failingCreations.insert(number);
}

std::uint64_t SimInputSession::eventCreationCount() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->creations;
}

void SimInputSession::failPostNumber(std::uint64_t number) {
  std::lock_guard lock(shared_->mutex);
  shared_->failingPosts.insert(number);
}

std::uint64_t SimInputSession::postAttemptCount() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->postAttempts;
}

void SimInputSession::failEventCopies(bool failing) {
  std::lock_guard lock(shared_->mutex);
  shared_->failingCopies = failing;
}

void SimInputSession::failKeyEventReading(bool failing) {
  std::lock_guard lock(shared_->mutex);
  shared_->failingKeyReadings = failing;
}

void SimInputSession::failTapCreation(EventTapLocation location, bool failing) {
  std::lock_guard lock(shared_->mutex);
  if (failing) {
    shared_->refusingTapLocations.insert(location);
  } else {
    shared_->refusingTapLocations.erase(location);
  }
}

void SimInputSession::failLoopSourceCreation(bool failing) {
  std::lock_guard lock(shared_->mutex);
  shared_->refusingLoopSources = failing;
}

void SimInputSession::setHardwareFlags(std::uint64_t flags) {
  std::lock_guard lock(shared_->mutex);
  shared_->hardwareFlags = flags;
}

void SimInputSession::setPointerLocation(ScreenPoint location) {
  std::lock_guard lock(shared_->mutex);
  shared_->pointer = location;
}

bool SimInputSession::isSecureEventInputEnabled() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->secureEventInput;
}

void SimInputSession::setSecureEventInputEnabled(bool enabled) {
  std::lock_guard lock(shared_->mutex);
  shared_->secureEventInput = enabled;
}

bool SimInputSession::injectNativeEvent(const InputEvent& event) {
  return shared_->deliver({EventTapLocation::hid, EventTapLocation::session}, event);
}

void SimInputSession::disableTaps(std::uint32_t notice) {
  for (auto location : {EventTapLocation::hid, EventTapLocation::session}) {
    for (const auto& tap : shared_->tapsAt(location)) {
      if (tap->enabled) {
        Shared::notifyDisabled(tap, notice);
      }
    }
  }
}

std::vector<SimInputSession::PostedEvent> SimInputSession::posts() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->posts;
}

std::vector<InputEvent> SimInputSession::deliveredEvents() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->delivered;
}

std::size_t SimInputSession::validTapCount() const {
  std::lock_guard lock(shared_->mutex);
  return static_cast<std::size_t>(
      std::count_if(shared_->taps.begin(), shared_->taps.end(),
                    [](const SimTapPointer& tap) { return tap->valid.load(); }));
}

std::vector<SimInputSession::TapDescription> SimInputSession::validTaps() const {
  std::lock_guard lock(shared_->mutex);
  std::vector<TapDescription> found;
  for (const auto& tap : shared_->taps) {
    if (tap->valid) {
      found.push_back(TapDescription{tap->location, tap->options, tap->mask, tap->enabled});
    }
  }
  return found;
}

}  // namespace lumaro::platform
