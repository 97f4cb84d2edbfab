#include "Platform/audio/linux/PulseConnection.h"

#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/rtclock.h>
#include <pulse/subscribe.h>

#include <limits>

#include "Platform/audio/linux/PulseAudioDevices.h"

namespace lumaro::platform {

namespace {

constexpr std::uint32_t kLargestDeviceIndex = (std::numeric_limits<std::uint32_t>::max() - 2) / 2;

struct SourceLookup {
  pa_threaded_mainloop* loop = nullptr;
  std::optional<PulseSourceInfo> found;
};

void onSourceLookup(pa_context*, const pa_source_info* info, int end, void* userdata) {
  auto* lookup = static_cast<SourceLookup*>(userdata);
  if (end == 0 && info != nullptr) {
    PulseSourceInfo source;
    source.index = info->index;
    source.name = info->name != nullptr ? info->name : "";
    source.sampleSpec = info->sample_spec;
    source.channelMap = info->channel_map;
    if (info->monitor_of_sink != PA_INVALID_INDEX) {
      source.monitorOf = info->monitor_of_sink;
    }
    source.suspended = info->state == PA_SOURCE_SUSPENDED;
    lookup->found = source;
  }
  pa_threaded_mainloop_signal(lookup->loop, 0);
}

std::optional<PulseSourceInfo> finishLookup(PulseConnection& connection, pa_operation* operation,
                                            SourceLookup& lookup, AudioHardwareError& error) {
  if (!connection.complete(PulseOperation(operation))) {
    // An unknown index or name fails the request with "no such entity".
    error = connection.ready() && connection.lastError() == PA_ERR_NOENTITY
                ? AudioHardwareError::badObject
                : AudioHardwareError::notRunning;
    return std::nullopt;
  }
  if (!lookup.found) {
    error = AudioHardwareError::badObject;
  }
  return lookup.found;
}

}  // namespace

void PulseStream::reset() {
  if (stream_ == nullptr) {
    return;
  }
  pa_stream* stream = std::exchange(stream_, nullptr);
  pa_stream_set_state_callback(stream, nullptr, nullptr);
  pa_stream_set_read_callback(stream, nullptr, nullptr);
  pa_stream_set_write_callback(stream, nullptr, nullptr);
  pa_stream_set_moved_callback(stream, nullptr, nullptr);
  pa_stream_set_suspended_callback(stream, nullptr, nullptr);
  if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) &&
      pa_stream_get_state(stream) != PA_STREAM_UNCONNECTED) {
    pa_stream_disconnect(stream);
  }
  pa_stream_unref(stream);
}

void closePulseStream(PulseConnection& connection, PulseStream& stream) {
  if (!stream) {
    return;
  }
  pa_stream* handle = stream.get();
  pa_stream_set_read_callback(handle, nullptr, nullptr);
  pa_stream_set_write_callback(handle, nullptr, nullptr);
  pa_stream_set_moved_callback(handle, nullptr, nullptr);
  pa_stream_set_suspended_callback(handle, nullptr, nullptr);
  pa_stream_set_state_callback(
      handle, [](pa_stream*, void* loop) { PulseConnection::signal(loop); }, connection.loop());
  if (stream.ready() && pa_stream_disconnect(handle) == 0) {
    connection.waitUntil([handle] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(handle)); });
  }
  stream.reset();
}

PulseConnection::PulseConnection(PulseServerOptions server)
    : PulseConnection(std::move(server), Options{}, nullptr) {}

PulseConnection::PulseConnection(PulseServerOptions server, Options options,
                                 PulseConnectionObserver& observer)
    : PulseConnection(std::move(server), options, &observer) {}

PulseConnection::PulseConnection(PulseServerOptions server, Options options,
                                 PulseConnectionObserver* observer)
    : server_(std::move(server)), options_(options), observer_(observer) {
  loop_ = pa_threaded_mainloop_new();
  if (loop_ != nullptr && pa_threaded_mainloop_start(loop_) < 0) {
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
  }
  if (loop_ == nullptr) {
    return;
  }
  PulseMainLoopLock lock(loop_);
  if ((connect() || options_.waitWhenRefused) && context_ != nullptr) {
    waitUntil([this] { return settled(); });
  }
}

PulseConnection::~PulseConnection() {
  if (loop_ == nullptr) {
    return;
  }
  {
    PulseMainLoopLock lock(loop_);
    stopping_ = true;
    if (reconnect_ != nullptr) {
      pa_threaded_mainloop_get_api(loop_)->time_free(std::exchange(reconnect_, nullptr));
    }
    dropContext();
  }
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
}

bool PulseConnection::connect() {
  dropContext();
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), server_.clientName.c_str());
  if (context_ == nullptr) {
    return false;
  }
  pa_context_set_state_callback(context_, &PulseConnection::onContextState, this);
  if (options_.subscriptions != PA_SUBSCRIPTION_MASK_NULL) {
    pa_context_set_subscribe_callback(context_, &PulseConnection::onSubscription, this);
  }
  if (pa_context_connect(context_, server_.server ? server_.server->c_str() : nullptr,
                         PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    // A refusal that failed the context has been told through its state already.
    if (PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
      contextLost();
    }
    return false;
  }
  return true;
}

// The context's callbacks are cleared first: disconnecting tells its state at once.
void PulseConnection::dropContext() {
  if (context_ == nullptr) {
    return;
  }
  pa_context_set_state_callback(context_, nullptr, nullptr);
  pa_context_set_subscribe_callback(context_, nullptr, nullptr);
  pa_context_disconnect(context_);
  pa_context_unref(context_);
  context_ = nullptr;
}

bool PulseConnection::settled() const {
  if (context_ == nullptr) {
    return true;
  }
  const pa_context_state_t state = pa_context_get_state(context_);
  return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
}

void PulseConnection::contextLost() {
  if (stopping_) {
    return;
  }
  if (observer_ != nullptr) {
    observer_->pulseLost(*this);
  }
  if (!options_.reconnectDelay || reconnect_ != nullptr || context_ == nullptr) {
    return;
  }
  reconnect_ = pa_context_rttime_new(context_,
                                     pa_rtclock_now() + pulseMicroseconds(*options_.reconnectDelay),
                                     &PulseConnection::onReconnectDue, this);
}

void PulseConnection::onContextState(pa_context* changed, void* userdata) {
  auto* self = static_cast<PulseConnection*>(userdata);
  if (changed == self->context_) {
    switch (pa_context_get_state(changed)) {
      case PA_CONTEXT_READY:
        if (self->options_.subscriptions != PA_SUBSCRIPTION_MASK_NULL) {
          if (pa_operation* subscribe =
                  pa_context_subscribe(changed, self->options_.subscriptions, nullptr, nullptr)) {
            pa_operation_unref(subscribe);
          }
        }
        if (self->observer_ != nullptr) {
          self->observer_->pulseConnected(*self);
        }
        break;
      case PA_CONTEXT_FAILED:
      case PA_CONTEXT_TERMINATED:
        self->contextLost();
        break;
      default:
        break;
    }
  }
  signal(self->loop_);
}

void PulseConnection::onSubscription(pa_context* source, pa_subscription_event_type_t event,
                                     std::uint32_t, void* userdata) {
  auto* self = static_cast<PulseConnection*>(userdata);
  if (source == self->context_ && self->observer_ != nullptr) {
    self->observer_->pulseEvent(*self, event);
  }
}

void PulseConnection::onReconnectDue(pa_mainloop_api* api, pa_time_event* timer,
                                     const struct timeval*, void* userdata) {
  auto* self = static_cast<PulseConnection*>(userdata);
  api->time_free(timer);
  self->reconnect_ = nullptr;
  if (!self->stopping_) {
    self->connect();
  }
}

bool PulseConnection::ready() const {
  return context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY;
}

bool PulseConnection::onLoopThread() const {
  return loop_ != nullptr && pa_threaded_mainloop_in_thread(loop_) != 0;
}

int PulseConnection::lastError() const {
  return context_ != nullptr ? pa_context_errno(context_) : PA_ERR_CONNECTIONREFUSED;
}

bool PulseConnection::complete(PulseOperation operation) {
  if (!operation || !ready()) {
    return false;
  }
  return completePulseOperation(loop_, context_, server_.timeout, operation.release()) ==
         PA_OPERATION_DONE;
}

std::optional<PulseSourceInfo> pulseSourceByIndex(PulseConnection& connection, std::uint32_t index,
                                                  AudioHardwareError& error) {
  if (!connection.ready()) {
    error = AudioHardwareError::notRunning;
    return std::nullopt;
  }
  SourceLookup lookup{connection.loop(), std::nullopt};
  pa_operation* operation =
      pa_context_get_source_info_by_index(connection.context(), index, &onSourceLookup, &lookup);
  return finishLookup(connection, operation, lookup, error);
}

std::optional<PulseSourceInfo> pulseSourceByName(PulseConnection& connection,
                                                 const std::string& name,
                                                 AudioHardwareError& error) {
  if (!connection.ready()) {
    error = AudioHardwareError::notRunning;
    return std::nullopt;
  }
  SourceLookup lookup{connection.loop(), std::nullopt};
  pa_operation* operation = pa_context_get_source_info_by_name(connection.context(), name.c_str(),
                                                               &onSourceLookup, &lookup);
  return finishLookup(connection, operation, lookup, error);
}

std::optional<PulseSourceInfo> pulseSourceOfDevice(PulseConnection& connection, AudioObjectId id,
                                                   AudioHardwareError& error) {
  if (id == 0) {
    error = AudioHardwareError::badObject;
    return std::nullopt;
  }
  if (id % 2 == 0) {
    return pulseSourceByIndex(connection, (id - 2) / 2, error);
  }
  // A sink device: its monitor, when the sink exists.
  if (!connection.ready()) {
    error = AudioHardwareError::notRunning;
    return std::nullopt;
  }
  struct MonitorLookup {
    pa_threaded_mainloop* loop = nullptr;
    std::optional<std::string> monitor;
  } lookup{connection.loop(), std::nullopt};
  pa_operation* operation = pa_context_get_sink_info_by_index(
      connection.context(), (id - 1) / 2,
      [](pa_context*, const pa_sink_info* info, int end, void* userdata) {
        auto* found = static_cast<MonitorLookup*>(userdata);
        if (end == 0 && info != nullptr && info->monitor_source_name != nullptr) {
          // Only a loopback sink's device has an input side.
          PulseEndpoint sink;
          sink.driver = info->driver != nullptr ? info->driver : "";
          if (const char* factory = pa_proplist_gets(info->proplist, "factory.name")) {
            sink.properties.emplace("factory.name", factory);
          }
          if (isLoopbackSink(sink)) {
            found->monitor = info->monitor_source_name;
          }
        }
        pa_threaded_mainloop_signal(found->loop, 0);
      },
      &lookup);
  if (!connection.complete(PulseOperation(operation)) || !lookup.monitor) {
    error = connection.ready() ? AudioHardwareError::badObject : AudioHardwareError::notRunning;
    return std::nullopt;
  }
  return pulseSourceByName(connection, *lookup.monitor, error);
}

AudioObjectId pulseDeviceIdOfSource(const PulseSourceInfo& source) {
  // A monitor reads as its sink's device; the catalogue lists that device's input side for a
  // loopback sink, and any other sink's device differs from every input the user picked.
  if (source.monitorOf) {
    return *source.monitorOf <= kLargestDeviceIndex ? 2 * *source.monitorOf + 1 : 0;
  }
  return source.index <= kLargestDeviceIndex ? 2 * source.index + 2 : 0;
}

}  // namespace lumaro::platform
