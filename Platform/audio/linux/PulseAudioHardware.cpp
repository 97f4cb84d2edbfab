#include "Platform/audio/linux/PulseAudioHardware.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>
#include <pulse/subscribe.h>
#include <pulse/volume.h>

#include <chrono>
#include <cmath>
#include <string>
#include <utility>

#include "Foundation/Log.h"
#include "Platform/audio/AudioListenerSet.h"
#include "Platform/audio/linux/PulseAudioDevices.h"
#include "Platform/audio/linux/PulseConnection.h"

namespace lumaro::platform {

// Outside the anonymous namespace: a member of the connection has this type.
struct PulseServerDefaults {
  std::string sink;
  std::string source;
  bool received = false;
};

namespace {

AudioHardwareError errorOf(int pulseError) {
  switch (pulseError) {
    case PA_ERR_NOENTITY:
      return AudioHardwareError::badObject;
    case PA_ERR_NOTSUPPORTED:
    case PA_ERR_NOTIMPLEMENTED:
      return AudioHardwareError::unsupportedOperation;
    case PA_ERR_ACCESS:
    case PA_ERR_INVALID:
      return AudioHardwareError::illegalOperation;
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_KILLED:
    case PA_ERR_TIMEOUT:
    case PA_ERR_BADSTATE:
      return AudioHardwareError::notRunning;
    default:
      return AudioHardwareError::unspecified;
  }
}

std::map<std::string, std::string> propertiesOf(const pa_proplist* list) {
  std::map<std::string, std::string> properties;
  void* state = nullptr;
  while (const char* key = pa_proplist_iterate(list, &state)) {
    if (const char* value = pa_proplist_gets(list, key)) {
      properties.emplace(key, value);
    }
  }
  return properties;
}

template <class Info>
PulseEndpoint endpointOf(const Info& info, std::uint32_t monitor) {
  PulseEndpoint endpoint;
  endpoint.index = info.index;
  endpoint.name = info.name ? info.name : "";
  endpoint.description = info.description ? info.description : "";
  endpoint.driver = info.driver ? info.driver : "";
  endpoint.channels = info.channel_map.channels;
  endpoint.muted = info.mute != 0;
  endpoint.volume = pa_cvolume_max(&info.volume);
  if (monitor != PA_INVALID_INDEX) {
    endpoint.monitor = monitor;
  }
  endpoint.properties = propertiesOf(info.proplist);
  return endpoint;
}

struct EndpointList {
  std::vector<PulseEndpoint> endpoints;
  bool failed = false;
};

void onSinkInfo(pa_context*, const pa_sink_info* info, int end, void* userdata) {
  auto* list = static_cast<EndpointList*>(userdata);
  if (end < 0) {
    list->failed = true;
  } else if (end == 0 && info != nullptr) {
    list->endpoints.push_back(endpointOf(*info, info->monitor_source));
  }
}

void onSourceInfo(pa_context*, const pa_source_info* info, int end, void* userdata) {
  auto* list = static_cast<EndpointList*>(userdata);
  if (end < 0) {
    list->failed = true;
  } else if (end == 0 && info != nullptr) {
    list->endpoints.push_back(endpointOf(*info, info->monitor_of_sink));
  }
}

void onServerDefaults(pa_context*, const pa_server_info* info, void* userdata) {
  auto* defaults = static_cast<PulseServerDefaults*>(userdata);
  if (info != nullptr) {
    defaults->sink = info->default_sink_name ? info->default_sink_name : "";
    defaults->source = info->default_source_name ? info->default_source_name : "";
    defaults->received = true;
  }
}

void onSuccess(pa_context*, int success, void* userdata) {
  *static_cast<bool*>(userdata) = success != 0;
}

}  // namespace

// The connection and everything libpulse's thread touches; guarded by the main loop's lock,
// which libpulse holds while it runs a callback.
struct PulseAudioHardware::Connection final : PulseConnectionObserver {
  struct Inventory {
    std::vector<PulseDevice> devices;
    PulseServerDefaults defaults;
  };

  explicit Connection(Options givenOptions)
      : options(std::move(givenOptions)),
        pulse({.server = options.server,
               .clientName = options.clientName,
               .timeout = options.timeout},
              {.subscriptions = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK |
                                                                    PA_SUBSCRIPTION_MASK_SOURCE |
                                                                    PA_SUBSCRIPTION_MASK_SERVER),
               .reconnectDelay = options.reconnectDelay,
               .waitWhenRefused = true},
              *this) {}

  Options options;
  bool connectedBefore = false;
  // Whether the current outage was logged.
  bool outageLogged = false;
  // The server's defaults as last seen, to tell which of them changed.
  PulseServerDefaults knownDefaults;
  AudioListenerSet listeners;
  // Last: it tells the members above from its constructor on, and its destructor ends libpulse's
  // thread before they go.
  PulseConnection pulse;

  bool ready() const { return pulse.ready(); }
  std::string serverText() const { return options.server.value_or("default"); }

  // Lock held from here on.

  // No listener can be installed while the constructor waits for the first connection, so only a
  // connection made again is heard.
  void pulseConnected(PulseConnection& connected) override {
    outageLogged = false;
    knownDefaults = {};
    refreshKnownDefaults(connected.context());
    writeLog("AUDIO HARDWARE backend=pulseaudio phase=connected server=" + serverText());
    connectedBefore = true;
    // Anything may have changed while the server was away.
    listeners.notify({AudioHardwareProperty::devices, AudioHardwareProperty::defaultInput,
                      AudioHardwareProperty::defaultOutput,
                      AudioHardwareProperty::defaultSystemOutput});
  }

  void pulseLost(PulseConnection& lost) override {
    if (!std::exchange(outageLogged, true)) {
      writeLog("AUDIO HARDWARE backend=pulseaudio phase=" +
               std::string(connectedBefore ? "disconnected" : "connect_failed") +
               " server=" + serverText() + " error_domain=pulseaudio error_code=" +
               std::to_string(lost.context() ? pa_context_errno(lost.context()) : PA_ERR_UNKNOWN));
    }
  }

  void pulseEvent(PulseConnection& connection, pa_subscription_event_type_t event) override {
    const auto facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if ((facility == PA_SUBSCRIPTION_EVENT_SINK || facility == PA_SUBSCRIPTION_EVENT_SOURCE) &&
        (kind == PA_SUBSCRIPTION_EVENT_NEW || kind == PA_SUBSCRIPTION_EVENT_REMOVE)) {
      listeners.notify({AudioHardwareProperty::devices});
    } else if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
      refreshKnownDefaults(connection.context());
    }
  }

  // Asks for the server's defaults without waiting; the answer tells listeners what changed.
  void refreshKnownDefaults(pa_context* context) {
    if (pa_operation* operation =
            pa_context_get_server_info(context, &Connection::onKnownDefaults, this)) {
      pa_operation_unref(operation);
    }
  }

  static void onKnownDefaults(pa_context*, const pa_server_info* info, void* userdata) {
    auto* self = static_cast<Connection*>(userdata);
    PulseServerDefaults now;
    onServerDefaults(nullptr, info, &now);
    if (!now.received) {
      return;
    }
    const PulseServerDefaults before = std::exchange(self->knownDefaults, now);
    if (!before.received) {
      return;
    }
    std::vector<AudioHardwareProperty> changed;
    if (before.source != now.source) {
      changed.push_back(AudioHardwareProperty::defaultInput);
    }
    if (before.sink != now.sink) {
      changed.push_back(AudioHardwareProperty::defaultOutput);
      changed.push_back(AudioHardwareProperty::defaultSystemOutput);
    }
    if (!changed.empty()) {
      self->listeners.notify(changed);
    }
  }

  // Runs one request to its end; its callback has filled the caller's result by then.
  Expected<void, AudioHardwareError> complete(pa_operation* operation) {
    if (operation == nullptr) {
      return unexpected(errorOf(pa_context_errno(pulse.context())));
    }
    const pa_operation_state_t state =
        completePulseOperation(pulse.loop(), pulse.context(), pulse.timeout(), operation);
    if (state == PA_OPERATION_DONE) {
      return {};
    }
    return unexpected(state == PA_OPERATION_RUNNING ? AudioHardwareError::notRunning
                                                    : errorOf(pa_context_errno(pulse.context())));
  }

  // A request answered with success or failure; `start` sends it with the given callback.
  template <class Start>
  Expected<void, AudioHardwareError> request(const Start& start) {
    bool succeeded = false;
    if (auto done = complete(start(pulse.context(), &onSuccess, &succeeded)); !done) {
      return done;
    }
    if (!succeeded) {
      return unexpected(errorOf(pa_context_errno(pulse.context())));
    }
    return {};
  }

  Expected<Inventory, AudioHardwareError> inventory(bool withDefaults) {
    EndpointList sinks;
    EndpointList sources;
    Inventory result;
    if (auto done = complete(pa_context_get_sink_info_list(pulse.context(), &onSinkInfo, &sinks));
        !done) {
      return unexpected(done.error());
    }
    if (auto done =
            complete(pa_context_get_source_info_list(pulse.context(), &onSourceInfo, &sources));
        !done) {
      return unexpected(done.error());
    }
    if (sinks.failed || sources.failed) {
      return unexpected(errorOf(pa_context_errno(pulse.context())));
    }
    if (withDefaults) {
      if (auto done = complete(
              pa_context_get_server_info(pulse.context(), &onServerDefaults, &result.defaults));
          !done) {
        return unexpected(done.error());
      }
      if (!result.defaults.received) {
        return unexpected(AudioHardwareError::unspecified);
      }
    }
    result.devices = pulseDevices(sinks.endpoints, sources.endpoints);
    return result;
  }

  // Runs `body` on a fresh inventory with the main loop locked, from any thread but libpulse's.
  template <class Body>
  std::invoke_result_t<Body, Inventory&> withInventory(bool withDefaults, const Body& body) {
    if (pulse.loop() == nullptr || pulse.onLoopThread()) {
      return unexpected(pulse.loop() ? AudioHardwareError::illegalOperation
                                     : AudioHardwareError::notRunning);
    }
    PulseMainLoopLock lock(pulse.loop());
    if (!ready()) {
      return unexpected(AudioHardwareError::notRunning);
    }
    auto found = inventory(withDefaults);
    if (!found) {
      return unexpected(found.error());
    }
    return body(*found);
  }

  // Runs `body` on the device's entry; badObject when no listed device has the identifier.
  template <class Body>
  std::invoke_result_t<Body, const PulseDevice&> withDevice(AudioObjectId id, const Body& body) {
    return withInventory(false,
                         [&](Inventory& found) -> std::invoke_result_t<Body, const PulseDevice&> {
                           const PulseDevice* device = findPulseDevice(found.devices, id);
                           if (device == nullptr) {
                             return unexpected(AudioHardwareError::badObject);
                           }
                           return body(*device);
                         });
  }
};

PulseAudioHardware::PulseAudioHardware(Options options)
    : connection_(std::make_unique<Connection>(std::move(options))) {
  if (connection_->pulse.loop() == nullptr) {
    // Without its thread the backend answers every call with notRunning.
    writeLog("AUDIO HARDWARE backend=pulseaudio phase=connect_failed reason=no_main_loop");
  }
}

PulseAudioHardware::~PulseAudioHardware() = default;

bool PulseAudioHardware::isConnected() const {
  const PulseConnection& pulse = connection_->pulse;
  if (pulse.loop() == nullptr || pulse.onLoopThread()) {
    return pulse.loop() != nullptr && pulse.ready();
  }
  PulseMainLoopLock lock(pulse.loop());
  return pulse.ready();
}

Expected<std::vector<AudioObjectId>, AudioHardwareError> PulseAudioHardware::devices() {
  return connection_->withInventory(
      false,
      [](Connection::Inventory& found) -> Expected<std::vector<AudioObjectId>, AudioHardwareError> {
        std::vector<AudioObjectId> ids;
        for (const PulseDevice& device : found.devices) {
          ids.push_back(device.id);
        }
        return ids;
      });
}

Expected<std::vector<std::uint32_t>, AudioHardwareError> PulseAudioHardware::streamChannelCounts(
    AudioObjectId id, AudioScope scope) {
  return connection_->withDevice(id,
                                 [scope](const PulseDevice& device)
                                     -> Expected<std::vector<std::uint32_t>, AudioHardwareError> {
                                   if (scope == AudioScope::global) {
                                     return unexpected(AudioHardwareError::unknownProperty);
                                   }
                                   const auto& side = device.side(scope);
                                   if (!side) {
                                     return std::vector<std::uint32_t>{};
                                   }
                                   return std::vector<std::uint32_t>{side->channels};
                                 });
}

Expected<std::string, AudioHardwareError> PulseAudioHardware::deviceUID(AudioObjectId id) {
  return connection_->withDevice(
      id, [](const PulseDevice& device) -> Expected<std::string, AudioHardwareError> {
        return pulseDeviceUID(device);
      });
}

Expected<std::string, AudioHardwareError> PulseAudioHardware::deviceName(AudioObjectId id) {
  return connection_->withDevice(
      id, [](const PulseDevice& device) -> Expected<std::string, AudioHardwareError> {
        return pulseDeviceName(device);
      });
}

Expected<std::uint32_t, AudioHardwareError> PulseAudioHardware::transportType(AudioObjectId id) {
  return connection_->withDevice(
      id, [](const PulseDevice& device) -> Expected<std::uint32_t, AudioHardwareError> {
        return pulseTransportType(device);
      });
}

Expected<AudioObjectId, AudioHardwareError> PulseAudioHardware::defaultDevice(
    AudioDefaultDevice role) {
  return connection_->withInventory(
      true, [role](Connection::Inventory& found) -> Expected<AudioObjectId, AudioHardwareError> {
        return pulseDefaultDevice(found.devices, role, found.defaults.sink, found.defaults.source);
      });
}

Expected<void, AudioHardwareError> PulseAudioHardware::setDefaultDevice(AudioDefaultDevice role,
                                                                        AudioObjectId id) {
  Connection& connection = *connection_;
  return connection.withDevice(
      id, [&](const PulseDevice& device) -> Expected<void, AudioHardwareError> {
        const bool input = role == AudioDefaultDevice::input;
        const auto& side = device.side(input ? AudioScope::input : AudioScope::output);
        if (!side) {
          return unexpected(AudioHardwareError::illegalOperation);
        }
        const std::string name = side->name;
        return connection.request(
            [&](pa_context* context, pa_context_success_cb_t done, void* result) {
              return input ? pa_context_set_default_source(context, name.c_str(), done, result)
                           : pa_context_set_default_sink(context, name.c_str(), done, result);
            });
      });
}

bool PulseAudioHardware::hasLevelControl(AudioObjectId id, AudioLevelControl, AudioScope scope) {
  auto present = connection_->withDevice(
      id, [scope](const PulseDevice& device) -> Expected<bool, AudioHardwareError> {
        return scope != AudioScope::global && device.side(scope).has_value();
      });
  return present.value_or(false);
}

Expected<bool, AudioHardwareError> PulseAudioHardware::isLevelControlSettable(AudioObjectId id,
                                                                              AudioLevelControl,
                                                                              AudioScope scope) {
  // The server takes a client's mute and volume on every sink and source.
  return connection_->withDevice(
      id, [scope](const PulseDevice& device) -> Expected<bool, AudioHardwareError> {
        if (scope == AudioScope::global || !device.side(scope)) {
          return unexpected(AudioHardwareError::unknownProperty);
        }
        return true;
      });
}

Expected<bool, AudioHardwareError> PulseAudioHardware::isMuted(AudioObjectId id, AudioScope scope) {
  return connection_->withDevice(
      id, [scope](const PulseDevice& device) -> Expected<bool, AudioHardwareError> {
        if (scope == AudioScope::global || !device.side(scope)) {
          return unexpected(AudioHardwareError::unknownProperty);
        }
        return device.side(scope)->muted;
      });
}

Expected<float, AudioHardwareError> PulseAudioHardware::volumeScalar(AudioObjectId id,
                                                                     AudioScope scope) {
  return connection_->withDevice(
      id, [scope](const PulseDevice& device) -> Expected<float, AudioHardwareError> {
        if (scope == AudioScope::global || !device.side(scope)) {
          return unexpected(AudioHardwareError::unknownProperty);
        }
        return pulseVolumeScalar(device.side(scope)->volume);
      });
}

Expected<void, AudioHardwareError> PulseAudioHardware::setMuted(AudioObjectId id, AudioScope scope,
                                                                bool muted) {
  Connection& connection = *connection_;
  return connection.withDevice(
      id, [&](const PulseDevice& device) -> Expected<void, AudioHardwareError> {
        if (scope == AudioScope::global || !device.side(scope)) {
          return unexpected(AudioHardwareError::unknownProperty);
        }
        const std::uint32_t index = device.side(scope)->index;
        const bool sink = scope == AudioScope::output;
        return connection.request([&](pa_context* context, pa_context_success_cb_t done,
                                      void* result) {
          return sink ? pa_context_set_sink_mute_by_index(context, index, muted, done, result)
                      : pa_context_set_source_mute_by_index(context, index, muted, done, result);
        });
      });
}

Expected<void, AudioHardwareError> PulseAudioHardware::setVolumeScalar(AudioObjectId id,
                                                                       AudioScope scope,
                                                                       float volume) {
  if (!std::isfinite(volume) || volume < 0) {
    return unexpected(AudioHardwareError::illegalOperation);
  }
  Connection& connection = *connection_;
  return connection.withDevice(
      id, [&](const PulseDevice& device) -> Expected<void, AudioHardwareError> {
        if (scope == AudioScope::global || !device.side(scope)) {
          return unexpected(AudioHardwareError::unknownProperty);
        }
        const PulseEndpoint& side = *device.side(scope);
        pa_cvolume levels;
        pa_cvolume_set(&levels, side.channels, pulseVolume(volume));
        const bool sink = scope == AudioScope::output;
        return connection.request(
            [&](pa_context* context, pa_context_success_cb_t done, void* result) {
              return sink ? pa_context_set_sink_volume_by_index(context, side.index, &levels, done,
                                                                result)
                          : pa_context_set_source_volume_by_index(context, side.index, &levels,
                                                                  done, result);
            });
      });
}

Expected<AudioHardwareListener, AudioHardwareError> PulseAudioHardware::addListener(
    AudioHardwareProperty property, AudioListenerDelivery delivery,
    AudioHardwareListenerCallback callback) {
  if (connection_->pulse.loop() == nullptr) {
    return unexpected(AudioHardwareError::notRunning);
  }
  // Listeners stay installed through outages: the connection subscribes again when it is back.
  return connection_->listeners.add(property, std::move(delivery), std::move(callback));
}

bool PulseAudioHardware::isLidClosed() {
  return isAcpiLidClosed(connection_->options.lidFolder);
}

}  // namespace lumaro::platform
