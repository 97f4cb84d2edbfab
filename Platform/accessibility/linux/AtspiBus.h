#pragma once

// The connection to the desktop's accessibility bus through libatspi, shared by the backends over
// AT-SPI. libatspi is not thread-safe and keeps its state process-wide, so one thread
// ("Lumaro.ATSPI") makes every libatspi call: it runs a GLib loop on a context of its own, to
// which libatspi's connections move once it has connected, so that the applications' events
// arrive there whatever loop the rest of the process runs. Other threads hand it work and wait
// for it with a bound, or hand it work without waiting; work that a wait gave up on never
// starts. It starts connecting as soon as it is made (and again, at most once a second, while it
// cannot), and asks org.a11y.Bus on the session bus whether accessibility is on, or turns it on.
//
// libatspi first hangs its connection on GLib's default context, which the toolkit's loop on the
// main thread runs, and only then moves it to this thread's: the accessibility bus is joined
// before that (the part that may wait on a bus), and the step that hangs and moves the
// connection runs while the default context is held, by this thread when it is free, else by its
// owner's loop between two of its dispatches, so that no message is dispatched on the main thread.
// Made by the composition root before the toolkit's loop runs, it connects while the default
// context is still free.
//
// One at a time may be connected in a process: while one is, another cannot connect. The
// composition root makes it before the backends that use it and destroys it after them. Any
// thread, except where a member says "AT-SPI thread".

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/Expected.h"
#include "Foundation/Time.h"

struct _AtspiAccessible;

namespace lumaro::platform {

class AtspiBus final {
 public:
  struct Options {
    // The session bus, where org.a11y.Bus says whether accessibility is on; none when the
    // session has none.
    std::optional<std::string> sessionBusAddress;
    // How long one message to an application or a bus waits for its answer.
    Duration callTimeout = std::chrono::milliseconds(500);
  };

  // What an application reported, as the listeners hear it on the AT-SPI thread.
  struct Event {
    enum class Kind { focusChanged, caretMoved, selectionChanged, textChanged };
    Kind kind = Kind::focusChanged;
    // The element it happened to, borrowed for the call.
    _AtspiAccessible* source = nullptr;
    // focusChanged: whether the source gained the focus (it lost it otherwise).
    bool gained = false;
  };

  // Starts the thread; nothing connects before the first work.
  explicit AtspiBus(Options options);
  // Disconnects and stops the thread with a bounded join.
  ~AtspiBus();
  AtspiBus(const AtspiBus&) = delete;
  AtspiBus& operator=(const AtspiBus&) = delete;

  // Runs `work` on the AT-SPI thread, first connected if it can be (unless `connect` is false),
  // and waits at most `bound` for it to end. False when it did not end in time (if it had not
  // started by then, it never starts) or the thread has stopped. On the AT-SPI thread itself it
  // runs at once.
  bool perform(Duration bound, std::function<void()> work, bool connect = true);
  // Runs `work` on the AT-SPI thread, first connected if it can be, without waiting for it; work
  // still queued when the thread stops never runs.
  void post(std::function<void()> work);
  // Runs `work` on the AT-SPI thread, first connected if it can be, at once and then every
  // `interval`, until it answers false or the thread stops.
  void repeat(Duration interval, std::function<bool()> work);
  // What a caller waits for one piece of work: the call time-out, and a margin for the work
  // queued before it.
  Duration waitBound() const;
  const Options& options() const;

  // ---- AT-SPI thread only ----

  bool isConnected() const;
  // libatspi's desktop, whose children are the applications; null unless connected.
  _AtspiAccessible* desktop() const;
  // Whether the accessibility bus's daemon answers now.
  bool accessibilityBusAnswers();
  // org.a11y.Status's IsEnabled; none when the session bus does not answer.
  std::optional<bool> accessibilityEnabled();
  // Turns IsEnabled on; false when the session bus did not take it.
  bool enableAccessibility();
  // The element's states (GetState), bit n standing for AtspiStateType n, asked of its
  // application directly so that an application that does not answer in time
  // (kCannotComplete) is told apart from one that has gone (kInvalidElement); the
  // accessibility error code otherwise.
  Expected<std::uint64_t, std::int32_t> readStates(_AtspiAccessible* element);
  // The element's application's process; none when the bus cannot tell.
  std::optional<std::int32_t> processOf(_AtspiAccessible* element);
  // Hears every event until removed.
  std::uint64_t addListener(std::function<void(const Event&)> listener);
  void removeListener(std::uint64_t listener);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace lumaro::platform
