#include "Platform/workspace/linux/LogindWorkspaceNotices.h"

#include <systemd/sd-event.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "Platform/dbus/linux/BusEventLoop.h"
#include "Platform/dbus/linux/SdBus.h"
#include "Platform/workspace/WorkspaceNotificationCenter.h"

namespace lumaro::platform {

using sd_bus_support::BusHandle;
using sd_bus_support::MessageHandle;
using sd_bus_support::SlotHandle;

namespace {

constexpr const char* kLogindService = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kManagerInterface = "org.freedesktop.login1.Manager";
constexpr const char* kSessionInterface = "org.freedesktop.login1.Session";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

// How long starting waits for the bus thread to take the connection.
constexpr auto kAttachBound = std::chrono::seconds(2);
// How long ending waits for the bus thread to close it.
constexpr auto kDetachBound = std::chrono::seconds(2);

// sd-bus answers a negative errno.
SystemError busError(int result) {
  return posixError(-result);
}

}  // namespace

// Shared by the owner and the bus thread, and held by the work the owner posts there; the bus is
// the bus thread's alone once it is attached.
struct LogindWorkspaceNotices::State {
  WorkspaceNotificationCenter& center;
  BusEventLoop& loop;
  BusHandle bus;
  SlotHandle sleepMatch;
  SlotHandle sessionMatch;
  std::optional<std::string> sessionPath;
  // The session's last known activity, so a repeated value posts nothing.
  std::optional<bool> sessionActive;
  // Set once the owner has gone: nothing is posted after that.
  std::mutex postMutex;
  bool ended = false;

  State(WorkspaceNotificationCenter& center, BusEventLoop& loop) : center(center), loop(loop) {}

  void post(WorkspaceNotification notification) {
    std::lock_guard lock(postMutex);
    if (!ended) {
      center.post(notification);
    }
  }

  void detach() {
    sessionMatch.reset();
    sleepMatch.reset();
    bus.reset();
  }

  void sessionActivityChanged(bool active) {
    if (std::exchange(sessionActive, active) == active) {
      return;
    }
    post(active ? WorkspaceNotification::sessionDidBecomeActive
                : WorkspaceNotification::sessionDidResignActive);
  }

  std::optional<bool> readSessionActive() {
    int active = 0;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int result =
        sd_bus_get_property_trivial(bus.get(), kLogindService, sessionPath->c_str(),
                                    kSessionInterface, "Active", &error, 'b', &active);
    sd_bus_error_free(&error);
    if (result < 0) {
      return std::nullopt;
    }
    return active != 0;
  }

  static int onPrepareForSleep(sd_bus_message* message, void* userdata, sd_bus_error*) {
    auto& state = *static_cast<State*>(userdata);
    int sleeping = 0;
    if (sd_bus_message_read(message, "b", &sleeping) >= 0) {
      state.post(sleeping ? WorkspaceNotification::willSleep : WorkspaceNotification::didWake);
    }
    return 0;
  }

  // PropertiesChanged(s interface, a{sv} changed, as invalidated): the Active value when it was
  // sent, or read anew when it was only invalidated.
  static int onSessionPropertiesChanged(sd_bus_message* message, void* userdata, sd_bus_error*) {
    auto& state = *static_cast<State*>(userdata);
    const char* interface = nullptr;
    if (sd_bus_message_read(message, "s", &interface) < 0 ||
        std::string_view(interface) != kSessionInterface) {
      return 0;
    }
    std::optional<bool> active;
    bool invalidated = false;
    if (sd_bus_message_enter_container(message, 'a', "{sv}") < 0) {
      return 0;
    }
    while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
      const char* name = nullptr;
      if (sd_bus_message_read(message, "s", &name) < 0) {
        return 0;
      }
      int value = 0;
      if (std::string_view(name) == "Active" &&
          sd_bus_message_enter_container(message, 'v', "b") > 0) {
        if (sd_bus_message_read(message, "b", &value) >= 0) {
          active = value != 0;
        }
        sd_bus_message_exit_container(message);
      } else if (sd_bus_message_skip(message, "v") < 0) {
        return 0;
      }
      sd_bus_message_exit_container(message);
    }
    sd_bus_message_exit_container(message);
    if (!active && sd_bus_message_enter_container(message, 'a', "s") > 0) {
      const char* name = nullptr;
      while (sd_bus_message_read(message, "s", &name) > 0) {
        invalidated = invalidated || std::string_view(name) == "Active";
      }
      sd_bus_message_exit_container(message);
    }
    if (!active && invalidated) {
      active = state.readSessionActive();
    }
    if (active) {
      state.sessionActivityChanged(*active);
    }
    return 0;
  }
};

namespace {

// The object path of the session logind knows by this id; none when it knows no such session.
std::optional<std::string> sessionPathOf(sd_bus* bus, const std::string& sessionID) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const int result = sd_bus_call_method(bus, kLogindService, kLogindPath, kManagerInterface,
                                        "GetSession", &error, &reply, "s", sessionID.c_str());
  sd_bus_error_free(&error);
  if (result < 0) {
    return std::nullopt;
  }
  MessageHandle owned(reply);
  const char* path = nullptr;
  if (sd_bus_message_read(reply, "o", &path) < 0) {
    return std::nullopt;
  }
  return std::string(path);
}

}  // namespace

Expected<std::unique_ptr<LogindWorkspaceNotices>, SystemError> LogindWorkspaceNotices::start(
    WorkspaceNotificationCenter& center, BusEventLoop& loop, Options options) {
  auto state = std::make_shared<State>(center, loop);
  auto bus = sd_bus_support::openBus(options.busAddress);
  if (!bus) {
    return unexpected(bus.error());
  }
  state->bus = std::move(*bus);
  sd_bus_slot* slot = nullptr;
  if (const int result = sd_bus_match_signal(state->bus.get(), &slot, kLogindService, kLogindPath,
                                             kManagerInterface, "PrepareForSleep",
                                             &State::onPrepareForSleep, state.get());
      result < 0) {
    return unexpected(busError(result));
  }
  state->sleepMatch.reset(slot);
  state->sessionPath = sessionPathOf(state->bus.get(), options.sessionID);
  if (state->sessionPath) {
    if (const int result = sd_bus_match_signal(state->bus.get(), &slot, kLogindService,
                                               state->sessionPath->c_str(), kPropertiesInterface,
                                               "PropertiesChanged",
                                               &State::onSessionPropertiesChanged, state.get());
        result < 0) {
      return unexpected(busError(result));
    }
    state->sessionMatch.reset(slot);
    state->sessionActive = state->readSessionActive();
  }
  // From here on the bus thread alone reads the connection; what arrived meanwhile waits in it.
  auto attached = std::make_shared<std::atomic<int>>(-EAGAIN);
  loop.performAndWait(kAttachBound, [attached, state](sd_event* event) {
    const int result = sd_bus_attach_event(state->bus.get(), event, SD_EVENT_PRIORITY_NORMAL);
    if (result < 0) {
      state->detach();
    }
    attached->store(result);
  });
  if (const int result = attached->load(); result < 0) {
    return unexpected(busError(result));
  }
  return std::unique_ptr<LogindWorkspaceNotices>(new LogindWorkspaceNotices(std::move(state)));
}

LogindWorkspaceNotices::LogindWorkspaceNotices(std::shared_ptr<State> state)
    : state_(std::move(state)) {}

LogindWorkspaceNotices::~LogindWorkspaceNotices() {
  {
    std::lock_guard lock(state_->postMutex);
    state_->ended = true;
  }
  // The detach is done on the bus thread however late; the wait is for the thread to come past
  // it.
  if (state_->loop.post([state = state_](sd_event*) { state->detach(); })) {
    state_->loop.performAndWait(kDetachBound, [](sd_event*) {});
  }
}

bool LogindWorkspaceNotices::followsSession() const {
  return state_->sessionMatch != nullptr;
}

}  // namespace lumaro::platform
