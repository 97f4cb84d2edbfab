#include "Platform/workspace/linux/LogindWorkspaceNotices.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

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

// sd-bus answers a negative errno.
SystemError busError(int result) {
  return posixError(-result);
}

}  // namespace

// Shared by the owner and the reader thread; the bus is the reader's alone once it runs.
struct LogindWorkspaceNotices::State {
  WorkspaceNotificationCenter& center;
  BusHandle bus;
  SlotHandle sleepMatch;
  SlotHandle sessionMatch;
  std::optional<std::string> sessionPath;
  // The session's last known activity, so a repeated value posts nothing.
  std::optional<bool> sessionActive;
  int wakeUp = -1;  // an eventfd that ends the reader
  std::thread reader;

  explicit State(WorkspaceNotificationCenter& center) : center(center) {}
  ~State() {
    if (wakeUp >= 0) {
      ::close(wakeUp);
    }
  }

  void sessionActivityChanged(bool active) {
    if (std::exchange(sessionActive, active) == active) {
      return;
    }
    center.post(active ? WorkspaceNotification::sessionDidBecomeActive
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
      state.center.post(sleeping ? WorkspaceNotification::willSleep
                                 : WorkspaceNotification::didWake);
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

  void run() {
    while (true) {
      int processed = 0;
      while ((processed = sd_bus_process(bus.get(), nullptr)) > 0) {
      }
      if (processed < 0) {
        return;  // the bus went away
      }
      pollfd waits[2] = {
          {sd_bus_get_fd(bus.get()), static_cast<short>(sd_bus_get_events(bus.get())), 0},
          {wakeUp, POLLIN, 0}};
      if (::poll(waits, 2, sd_bus_support::pollTimeoutMilliseconds(bus.get())) < 0 &&
          errno != EINTR) {
        return;
      }
      if (waits[1].revents != 0) {
        return;
      }
    }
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
    WorkspaceNotificationCenter& center, Options options) {
  auto state = std::make_unique<State>(center);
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
  state->wakeUp = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state->wakeUp < 0) {
    return unexpected(posixError(errno));
  }
  State& running = *state;
  state->reader = std::thread([&running] { running.run(); });
  return std::unique_ptr<LogindWorkspaceNotices>(new LogindWorkspaceNotices(std::move(state)));
}

LogindWorkspaceNotices::LogindWorkspaceNotices(std::unique_ptr<State> state)
    : state_(std::move(state)) {}

LogindWorkspaceNotices::~LogindWorkspaceNotices() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(state_->wakeUp, &one, sizeof one);
  state_->reader.join();
}

bool LogindWorkspaceNotices::followsSession() const {
  return state_->sessionMatch != nullptr;
}

}  // namespace lumaro::platform
