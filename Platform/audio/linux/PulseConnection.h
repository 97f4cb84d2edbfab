#pragma once

// What the PulseAudio backends hold of libpulse: a connection (a threaded main loop with
// its context, connected at construction, and connected again after an outage where its owner
// asks for it) and move-only owners of streams and requests, so that nothing of ours outlives its
// owner on the server. Private to the Linux backends' sources (it includes libpulse). A
// connection's members are used with its loop locked, from any thread but the loop's own.

#include <pulse/context.h>
#include <pulse/def.h>
#include <pulse/operation.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "Foundation/Time.h"
#include "Platform/audio/AudioHardware.h"
#include "Platform/audio/linux/PulseServerOptions.h"

namespace lumaro::platform {

// A request under way; released (not cancelled) when dropped.
class PulseOperation {
 public:
  PulseOperation() = default;
  explicit PulseOperation(pa_operation* operation) : operation_(operation) {}
  PulseOperation(PulseOperation&& other) noexcept
      : operation_(std::exchange(other.operation_, nullptr)) {}
  PulseOperation& operator=(PulseOperation&& other) noexcept {
    if (this != &other) {
      reset();
      operation_ = std::exchange(other.operation_, nullptr);
    }
    return *this;
  }
  PulseOperation(const PulseOperation&) = delete;
  PulseOperation& operator=(const PulseOperation&) = delete;
  ~PulseOperation() { reset(); }

  explicit operator bool() const { return operation_ != nullptr; }
  pa_operation* get() const { return operation_; }
  pa_operation* release() { return std::exchange(operation_, nullptr); }
  void reset() {
    if (operation_ != nullptr) {
      pa_operation_unref(std::exchange(operation_, nullptr));
    }
  }

 private:
  pa_operation* operation_ = nullptr;
};

// A stream; dropping it clears its callbacks and disconnects it from the server. The loop's
// lock is held wherever one is dropped.
class PulseStream {
 public:
  PulseStream() = default;
  explicit PulseStream(pa_stream* stream) : stream_(stream) {}
  PulseStream(PulseStream&& other) noexcept : stream_(std::exchange(other.stream_, nullptr)) {}
  PulseStream& operator=(PulseStream&& other) noexcept {
    if (this != &other) {
      reset();
      stream_ = std::exchange(other.stream_, nullptr);
    }
    return *this;
  }
  PulseStream(const PulseStream&) = delete;
  PulseStream& operator=(const PulseStream&) = delete;
  ~PulseStream() { reset(); }

  explicit operator bool() const { return stream_ != nullptr; }
  pa_stream* get() const { return stream_; }
  bool ready() const {
    return stream_ != nullptr && pa_stream_get_state(stream_) == PA_STREAM_READY;
  }
  void reset();

 private:
  pa_stream* stream_ = nullptr;
};

class PulseConnection;

// What the owner of a connection hears of it: called on libpulse's thread with the loop locked,
// also while the connection's constructor waits for its first connection, and never once its
// destructor has begun.
class PulseConnectionObserver {
 public:
  virtual ~PulseConnectionObserver() = default;
  // The context is ready, for the first time or again.
  virtual void pulseConnected(PulseConnection& connection) = 0;
  // The context failed or ended (the server went away or could not be reached), or libpulse
  // refused to start connecting it. Once for each context.
  virtual void pulseLost(PulseConnection& connection) = 0;
  // An event of the facilities the connection subscribes to.
  virtual void pulseEvent(PulseConnection& connection, pa_subscription_event_type_t event) = 0;
};

class PulseConnection {
 public:
  // What a connection does besides connecting once.
  struct Options {
    // Subscribed to each time the context is ready; the events go to the observer.
    pa_subscription_mask_t subscriptions = PA_SUBSCRIPTION_MASK_NULL;
    // When set, a lost context is replaced by a new one this long afterwards; otherwise the
    // connection stays down.
    std::optional<Duration> reconnectDelay;
    // Whether the constructor still waits, up to the time-out, for the context to settle when
    // libpulse refuses to start connecting it; otherwise it returns at once.
    bool waitWhenRefused = false;
  };

  // Starts the loop and connects, waiting at most the server's time-out.
  explicit PulseConnection(PulseServerOptions server);
  // The same, and then as `options` asks, telling `observer`, which outlives the connection.
  PulseConnection(PulseServerOptions server, Options options, PulseConnectionObserver& observer);
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;
  // Stops connecting again, disconnects the context and ends the loop.
  ~PulseConnection();

  // Null when the loop could not start.
  pa_threaded_mainloop* loop() const { return loop_; }
  // The current context: a new one after each reconnection; null when none could be made.
  pa_context* context() const { return context_; }
  Duration timeout() const { return server_.timeout; }
  // Lock held.
  bool ready() const;
  // True on libpulse's own thread, where no call may wait on the loop.
  bool onLoopThread() const;
  // libpulse's error of the context; lock held.
  int lastError() const;

  // Runs the request to its end; false when it failed or outlasted the time-out. Lock held.
  bool complete(PulseOperation operation);
  // Waits until `done` holds or the time-out passes; callbacks that change it signal the loop.
  template <class Done>
  bool waitUntil(const Done& done);

  // Calls to signal the loop from a stream's or request's callback.
  static void signal(void* loop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
  }

 private:
  // Lock held from here on.

  // Replaces the context with a new one and starts connecting it; false when no context could
  // be made or libpulse refused to start.
  bool connect();
  void dropContext();
  void contextLost();
  bool settled() const;

  static void onContextState(pa_context* context, void* userdata);
  static void onSubscription(pa_context* context, pa_subscription_event_type_t event,
                             std::uint32_t index, void* userdata);
  static void onReconnectDue(pa_mainloop_api* api, pa_time_event* timer, const struct timeval*,
                             void* userdata);

  PulseConnection(PulseServerOptions server, Options options, PulseConnectionObserver* observer);

  PulseServerOptions server_;
  Options options_;
  // Null when the owner hears nothing.
  PulseConnectionObserver* observer_ = nullptr;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_time_event* reconnect_ = nullptr;
  bool stopping_ = false;
};

// Ends the stream on the server and waits (at most the time-out) until the server has removed
// it, then drops it: no stream of ours stays behind. Lock held.
void closePulseStream(PulseConnection& connection, PulseStream& stream);

// One source as the input backends need it.
struct PulseSourceInfo {
  std::uint32_t index = 0;
  std::string name;
  pa_sample_spec sampleSpec{};
  pa_channel_map channelMap{};
  // The sink this source monitors, if it is a monitor.
  std::optional<std::uint32_t> monitorOf;
  bool suspended = false;
};

// Asks the server for one source, by index or by name; absent when there is no such source or
// the server did not answer (`error` then says which). Lock held.
std::optional<PulseSourceInfo> pulseSourceByIndex(PulseConnection& connection, std::uint32_t index,
                                                  AudioHardwareError& error);
std::optional<PulseSourceInfo> pulseSourceByName(PulseConnection& connection,
                                                 const std::string& name,
                                                 AudioHardwareError& error);
// The source that captures for a listed device: a source device's own source, or the monitor of
// a loopback sink device; no other sink device has an input side. Lock held.
std::optional<PulseSourceInfo> pulseSourceOfDevice(PulseConnection& connection, AudioObjectId id,
                                                   AudioHardwareError& error);
// The device identifier of a source as the catalogue numbers devices: a loopback sink's monitor
// is its sink's device, every other source its own.
AudioObjectId pulseDeviceIdOfSource(const PulseSourceInfo& source);

}  // namespace lumaro::platform

#include "Platform/audio/linux/PulseMainLoop.h"

namespace lumaro::platform {

template <class Done>
bool PulseConnection::waitUntil(const Done& done) {
  return waitForPulse(loop_, context_, server_.timeout, done);
}

}  // namespace lumaro::platform
