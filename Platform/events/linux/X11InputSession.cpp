#include "Platform/events/linux/X11InputSession.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <utility>
#include <vector>

#include "Foundation/dispatch/LoopThread.h"
#include "Platform/events/linux/EvdevKeyCodes.h"
#include "Platform/events/linux/KeyEdgePlan.h"
#include "Platform/events/linux/X11RawInput.h"
#include "Platform/x11/X11Connection.h"
#include "Platform/x11/X11Keyboard.h"

namespace lumaro::platform {

namespace detail_x11_input_session {

using X11SteadyTime = std::chrono::steady_clock::time_point;

struct X11TapState {
  EventTapLocation location = EventTapLocation::session;
  std::uint64_t mask = 0;
  EventTapCallback callback;
  std::atomic<bool> enabled{true};
  std::atomic<bool> valid{true};
  std::mutex loopMutex;
  LoopThread* loop = nullptr;  // guarded by loopMutex
};

using X11TapPointer = std::shared_ptr<X11TapState>;

// One edge this session posted, awaited on the raw input.
struct X11PostedEdge {
  X11RawInputEvent::Source source = X11RawInputEvent::Source::key;
  std::uint32_t detail = 0;
  bool press = false;
  X11SteadyTime deadline;
  std::int64_t marker = 0;
  std::uint64_t timestamp = 0;
};

// Posts awaited at once; older ones give way.
constexpr std::size_t kMostAwaitedEdges = 256;

}  // namespace detail_x11_input_session

using detail_x11_input_session::kMostAwaitedEdges;
using detail_x11_input_session::X11PostedEdge;
using detail_x11_input_session::X11TapPointer;
using detail_x11_input_session::X11TapState;

namespace {

class X11LoopSource final : public EventTapLoopSource {
 public:
  explicit X11LoopSource(X11TapPointer tap) : tap_(std::move(tap)) {}
  ~X11LoopSource() override { invalidate(); }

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
    std::lock_guard lock(tap_->loopMutex);
    if (attached_) {
      tap_->loop = nullptr;
      attached_ = false;
    }
    invalidated_ = true;
  }

 private:
  X11TapPointer tap_;
  bool attached_ = false;     // guarded by the tap's loopMutex
  bool invalidated_ = false;  // guarded by the tap's loopMutex
};

class X11EventTap final : public EventTap {
 public:
  explicit X11EventTap(X11TapPointer tap) : tap_(std::move(tap)) {}
  ~X11EventTap() override { invalidate(); }

  void enable(bool enabled) override { tap_->enabled = enabled && tap_->valid; }
  bool isEnabled() const override { return tap_->enabled; }
  void invalidate() override {
    tap_->valid = false;
    tap_->enabled = false;
  }
  bool isValid() const override { return tap_->valid; }
  std::unique_ptr<EventTapLoopSource> createLoopSource() override {
    if (!tap_->valid) {
      return nullptr;
    }
    return std::make_unique<X11LoopSource>(tap_);
  }

 private:
  X11TapPointer tap_;
};

}  // namespace

// Shared by the session and its reader thread.
struct X11InputSession::Taps {
  std::mutex mutex;
  std::vector<X11TapPointer> taps;  // newest first
  std::deque<X11PostedEdge> awaited;
  bool listening = false;

  void await(X11PostedEdge edge) {
    std::lock_guard lock(mutex);
    if (!listening) {
      return;
    }
    awaited.push_back(edge);
    if (awaited.size() > kMostAwaitedEdges) {
      awaited.pop_front();
    }
  }

  // On the reader thread.
  void deliver(X11RawInputEvent input) {
    std::vector<X11TapPointer> receivers;
    {
      std::lock_guard lock(mutex);
      if (input.fromXTest) {
        const auto now = std::chrono::steady_clock::now();
        while (!awaited.empty() && awaited.front().deadline < now) {
          awaited.pop_front();
        }
        if (!awaited.empty() && awaited.front().source == input.source &&
            awaited.front().detail == input.detail && awaited.front().press == input.press) {
          input.event.setIntegerValue(EventField::sourceUserData, awaited.front().marker);
          if (awaited.front().timestamp != 0) {
            input.event.timestamp = awaited.front().timestamp;
          }
          awaited.pop_front();
        }
      }
      std::erase_if(taps, [](const X11TapPointer& tap) { return !tap->valid; });
      for (const auto& tap : taps) {
        if (tap->enabled && (tap->mask & eventMaskBit(input.event.type)) != 0) {
          receivers.push_back(tap);
        }
      }
    }
    for (const auto& tap : receivers) {
      std::lock_guard lock(tap->loopMutex);
      if (tap->loop != nullptr) {
        tap->loop->post([tap, event = input.event]() mutable {
          if (tap->valid && tap->enabled) {
            tap->callback(event.type, event);
          }
        });
      }
    }
  }
};

struct X11InputSession::Posting {
  std::unique_ptr<X11Connection> connection;
  std::unique_ptr<X11Keyboard> keyboard;
  std::atomic<std::uint64_t> nextSource{1};
  std::mutex mutex;  // one post at a time, and the pixels carried between them
  CarriedPixels carriedPixels;

  std::uint64_t heldFlags() const {
    const auto held = keyboard->heldKeys();
    if (!held) {
      return 0;
    }
    return heldModifierFlags([&](std::uint16_t key) {
      const auto keycode = keyboard->keycodeFor(key);
      return keycode && X11Keyboard::isHeld(*held, *keycode);
    });
  }

  void fake(std::uint8_t type, std::uint8_t detail, ScreenPoint point = {}) {
    xcb_test_fake_input(connection->get(), type, detail, XCB_CURRENT_TIME, connection->root(),
                        static_cast<std::int16_t>(point.x), static_cast<std::int16_t>(point.y), 0);
  }
};

std::unique_ptr<X11InputSession> X11InputSession::open(const std::string& displayName) {
  auto posting = std::make_unique<Posting>();
  posting->connection = X11Connection::open(displayName);
  if (!posting->connection) {
    return nullptr;
  }
  xcb_connection_t* xcb = posting->connection->get();
  const auto* xtest = xcb_get_extension_data(xcb, &xcb_test_id);
  if (xtest == nullptr || xtest->present == 0) {
    return nullptr;
  }
  posting->keyboard = X11Keyboard::read(*posting->connection);
  if (!posting->keyboard) {
    return nullptr;
  }
  return std::unique_ptr<X11InputSession>(new X11InputSession(std::move(posting), displayName));
}

X11InputSession::X11InputSession(std::unique_ptr<Posting> posting, std::string displayName)
    : posting_(std::move(posting)),
      displayName_(std::move(displayName)),
      taps_(std::make_shared<Taps>()) {}

X11InputSession::~X11InputSession() {
  std::lock_guard lock(rawInputMutex_);
  rawInput_.reset();
}

std::optional<EventSource> X11InputSession::createSource(EventSourceState state) {
  if (posting_->connection->isBroken()) {
    return std::nullopt;
  }
  return EventSource{posting_->nextSource++, state};
}

std::string X11InputSession::charactersOfKey(std::uint16_t key) const {
  const auto keycode = posting_->keyboard->keycodeFor(key);
  if (!keycode) {
    return {};
  }
  const auto locks = posting_->keyboard->lockState();
  return posting_->keyboard->characters(*keycode, locks ? locks->layout : 0);
}

bool X11InputSession::post(EventTapLocation, const InputEvent& event) {
  std::lock_guard lock(posting_->mutex);
  if (posting_->connection->isBroken()) {
    return false;
  }
  const std::int64_t marker = event.integerValue(EventField::sourceUserData);
  const auto awaitEdge = [&](X11RawInputEvent::Source source, std::uint8_t detail, bool press) {
    taps_->await({source, detail, press, std::chrono::steady_clock::now() + kOwnEventWindow, marker,
                  event.timestamp});
  };
  const auto button = [&](std::uint8_t number, bool press) {
    awaitEdge(X11RawInputEvent::Source::button, number, press);
    posting_->fake(press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, number);
  };
  // The pointer moves only when it is elsewhere: X reports a warp onto its own place as motion.
  const auto moveTo = [&](ScreenPoint point) {
    const ScreenPoint now = pointerLocation();
    if (static_cast<int>(now.x) != static_cast<int>(point.x) ||
        static_cast<int>(now.y) != static_cast<int>(point.y)) {
      posting_->fake(XCB_MOTION_NOTIFY, 0, point);
    }
  };

  switch (event.type) {
    case EventType::keyDown:
    case EventType::keyUp:
    case EventType::flagsChanged:
    case EventType::systemDefined: {
      const auto edges = keyEdgesFor(event, posting_->heldFlags());
      if (!edges) {
        return false;
      }
      std::vector<std::pair<std::uint8_t, bool>> keycodes;
      for (const auto& edge : *edges) {
        const auto keycode = posting_->keyboard->keycodeFor(edge.key);
        if (!keycode) {
          return false;
        }
        keycodes.emplace_back(*keycode, edge.down);
      }
      for (const auto& [keycode, down] : keycodes) {
        awaitEdge(X11RawInputEvent::Source::key, keycode, down);
        posting_->fake(down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode);
      }
      break;
    }
    case EventType::leftMouseDown:
    case EventType::leftMouseUp:
    case EventType::rightMouseDown:
    case EventType::rightMouseUp:
    case EventType::otherMouseDown:
    case EventType::otherMouseUp: {
      // The system's left, right and middle buttons are X's 1, 3 and 2; its buttons 3 and up are
      // X's 8 and up (4 to 7 are the wheel's).
      constexpr std::uint8_t kFirstButtons[] = {1, 3, 2};
      const auto edge = buttonEdgeFor(event);
      if (edge->button > 250) {
        return false;
      }
      const auto number = edge->button < 3 ? kFirstButtons[edge->button]
                                           : static_cast<std::uint8_t>(edge->button + 5);
      moveTo(event.location);
      button(number, edge->down);
      break;
    }
    case EventType::mouseMoved:
      moveTo(event.location);
      break;
    case EventType::scrollWheel: {
      const auto [vertical, horizontal] =
          wheelStepsFor(event, posting_->carriedPixels, kPixelsPerLine);
      if (vertical == 0 && horizontal == 0) {
        return true;
      }
      moveTo(event.location);
      // Up and left are the positive deltas: buttons 4 and 6.
      const auto steps = [&](std::int64_t lines, std::uint8_t positive, std::uint8_t negative) {
        const std::uint8_t number = lines > 0 ? positive : negative;
        for (std::int64_t step = 0; step < (lines > 0 ? lines : -lines); ++step) {
          awaitEdge(X11RawInputEvent::Source::button, number, true);
          posting_->fake(XCB_BUTTON_PRESS, number);
          posting_->fake(XCB_BUTTON_RELEASE, number);
        }
      };
      steps(vertical, 4, 5);
      steps(horizontal, 6, 7);
      break;
    }
    default:
      return false;
  }
  return posting_->connection->sync();
}

std::uint64_t X11InputSession::flagsState(EventSourceState) const {
  const auto locks = posting_->keyboard->lockState();
  return posting_->heldFlags() | (locks && locks->capsLocked ? evdev::kAlphaShiftFlag : 0);
}

ScreenPoint X11InputSession::pointerLocation() const {
  xcb_connection_t* xcb = posting_->connection->get();
  auto* reply =
      xcb_query_pointer_reply(xcb, xcb_query_pointer(xcb, posting_->connection->root()), nullptr);
  if (reply == nullptr) {
    return {};
  }
  const ScreenPoint point{static_cast<double>(reply->root_x), static_cast<double>(reply->root_y)};
  std::free(reply);
  return point;
}

bool X11InputSession::isSecureEventInputEnabled() const {
  return false;
}

std::unique_ptr<EventTap> X11InputSession::createTap(EventTapLocation location,
                                                     EventTapOptions options,
                                                     std::uint64_t eventMask,
                                                     EventTapCallback callback) {
  if (options != EventTapOptions::listenOnly) {
    return nullptr;
  }
  {
    std::lock_guard lock(rawInputMutex_);
    if (!rawInput_) {
      rawInput_ = X11RawInput::start(
          displayName_, "Lumaro.X11Input",
          [taps = taps_](const X11RawInputEvent& input) { taps->deliver(input); });
      if (!rawInput_) {
        return nullptr;
      }
      std::lock_guard tapsLock(taps_->mutex);
      taps_->listening = true;
    }
  }
  auto tap = std::make_shared<X11TapState>();
  tap->location = location;
  tap->mask = eventMask;
  tap->callback = std::move(callback);
  std::lock_guard lock(taps_->mutex);
  taps_->taps.insert(taps_->taps.begin(), tap);
  return std::make_unique<X11EventTap>(tap);
}

}  // namespace lumaro::platform
