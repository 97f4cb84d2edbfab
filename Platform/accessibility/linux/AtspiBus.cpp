#include "Platform/accessibility/linux/AtspiBus.h"

#include "Foundation/dispatch/SerialQueue.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/accessibility/linux/AtspiTranslation.h"

#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace lumaro::platform {

namespace {

constexpr const char* kAtspiThreadName = "Lumaro.ATSPI";
// How long the owner waits for the thread to end.
constexpr auto kAtspiStopWait = std::chrono::seconds(2);
constexpr auto kAtspiReconnectInterval = std::chrono::seconds(1);
constexpr const char* kAtspiBusService = "org.a11y.Bus";
constexpr const char* kAtspiBusPath = "/org/a11y/bus";
constexpr const char* kAtspiStatusInterface = "org.a11y.Status";
constexpr const char* kAtspiEnabledProperty = "IsEnabled";
constexpr const char* kAtspiPropertiesInterface = "org.freedesktop.DBus.Properties";

struct AtspiEventType {
  const char* name;
  AtspiBus::Event::Kind kind;
};
constexpr std::array<AtspiEventType, 4> kAtspiEventTypes = {{
    {"object:state-changed:focused", AtspiBus::Event::Kind::focusChanged},
    {"object:text-caret-moved", AtspiBus::Event::Kind::caretMoved},
    {"object:text-selection-changed", AtspiBus::Event::Kind::selectionChanged},
    {"object:text-changed", AtspiBus::Event::Kind::textChanged},
}};

// libatspi's state is the process's: the one connection that holds it. libatspi is initialised
// once for the process (it cannot be initialised again after it has been left); between two
// connections its messages wait on a context that nobody runs.
std::mutex gAtspiLibraryMutex;
bool gAtspiLibraryClaimed = false;

bool claimAtspiLibrary() {
  std::lock_guard lock(gAtspiLibraryMutex);
  return !std::exchange(gAtspiLibraryClaimed, true);
}

void releaseAtspiLibrary() {
  std::lock_guard lock(gAtspiLibraryMutex);
  gAtspiLibraryClaimed = false;
}

GMainContext* parkingContext() {
  static GMainContext* const context = g_main_context_new();
  return context;
}

int atspiMilliseconds(Duration duration) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

struct AtspiMessageDeleter {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using AtspiMessage = std::unique_ptr<DBusMessage, AtspiMessageDeleter>;

// An error of libdbus, freed when it goes.
class AtspiBusError {
 public:
  AtspiBusError() { dbus_error_init(&error_); }
  ~AtspiBusError() { dbus_error_free(&error_); }
  AtspiBusError(const AtspiBusError&) = delete;
  AtspiBusError& operator=(const AtspiBusError&) = delete;
  DBusError* get() { return &error_; }
  std::string_view name() const { return error_.name != nullptr ? error_.name : ""; }

 private:
  DBusError error_;
};

// One piece of work handed to the thread, shared by the caller and the thread.
struct AtspiWork {
  enum class Phase { waiting, running, finished, withdrawn };
  std::function<void()> work;
  // Connects first; the thread keeps what it refers to alive while it runs.
  std::function<void()> connect;
  std::mutex mutex;
  std::condition_variable changed;
  Phase phase = Phase::waiting;

  static gboolean run(gpointer data) {
    auto& self = **static_cast<std::shared_ptr<AtspiWork>*>(data);
    {
      std::lock_guard lock(self.mutex);
      if (self.phase == Phase::withdrawn) {
        return G_SOURCE_REMOVE;
      }
      self.phase = Phase::running;
    }
    self.connect();
    self.work();
    self.work = nullptr;
    std::lock_guard lock(self.mutex);
    self.phase = Phase::finished;
    self.changed.notify_all();
    return G_SOURCE_REMOVE;
  }
  static void release(gpointer data) { delete static_cast<std::shared_ptr<AtspiWork>*>(data); }
};

// Runs `step` while GLib's default context is held: by this thread when it is free, else by the
// loop that owns it, between two of its dispatches, waited for at most `bound` to begin (the
// owner's thread may be the one waiting for this thread). False when it did not run.
bool runWhileDefaultContextHeld(const std::function<void()>& step, Duration bound) {
  GMainContext* defaultContext = g_main_context_default();
  if (g_main_context_acquire(defaultContext) != 0) {
    step();
    g_main_context_release(defaultContext);
    return true;
  }
  auto handoff = std::make_shared<AtspiWork>();
  handoff->work = step;
  handoff->connect = [] {};
  g_main_context_invoke_full(defaultContext, G_PRIORITY_HIGH, &AtspiWork::run,
                             new std::shared_ptr<AtspiWork>(handoff), &AtspiWork::release);
  AtspiWork& job = *handoff;
  std::unique_lock lock(job.mutex);
  const auto finished = [&job] { return job.phase == AtspiWork::Phase::finished; };
  if (!job.changed.wait_for(lock, bound, finished) && job.phase == AtspiWork::Phase::waiting) {
    job.phase = AtspiWork::Phase::withdrawn;
    return false;
  }
  // Begun: it ends soon, and refers to the caller's frame.
  job.changed.wait(lock, finished);
  return true;
}

// Work handed to the thread without a wait (below).
struct AtspiPostedWork;

}  // namespace

// The block the owner, the thread and the work handed to it share. `mutex` guards the
// thread's lifetime flags; everything else is the thread's alone.
struct AtspiBus::Shared {
  explicit Shared(Options options) : options(std::move(options)) {
    context = g_main_context_new();
    loop = g_main_loop_new(context, FALSE);
  }
  ~Shared() {
    g_main_loop_unref(loop);
    g_main_context_unref(context);
  }
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  const Options options;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  std::thread::id threadId;

  std::mutex mutex;
  std::condition_variable changed;
  bool exited = false;

  // The thread's.
  bool connected = false;
  bool holdsLibrary = false;
  std::chrono::steady_clock::time_point nextAttempt{};
  AtspiAccessible* desktop = nullptr;
  AtspiEventListener* listener = nullptr;
  DBusConnection* session = nullptr;
  std::map<std::uint64_t, std::function<void(const Event&)>> listeners;
  std::uint64_t nextListener = 1;

  void run() {
    setCurrentThreadName(kAtspiThreadName);
    g_main_context_push_thread_default(context);
    g_main_loop_run(loop);
    disconnect();
    closeSession();
    g_main_context_pop_thread_default(context);
    std::lock_guard lock(mutex);
    exited = true;
    changed.notify_all();
  }

  void connectIfNeeded() {
    const auto now = std::chrono::steady_clock::now();
    if (connected || now < nextAttempt) {
      return;
    }
    nextAttempt = now + kAtspiReconnectInterval;
    if (!holdsLibrary && !claimAtspiLibrary()) {
      return;
    }
    holdsLibrary = true;
    // Joined first, while nothing is held: finding the accessibility bus may wait on the session
    // bus. libatspi keeps the connection for what follows.
    if (atspi_get_a11y_bus() == nullptr || !hangConnectionOnOwnContext()) {
      return;
    }
    // A message to a frozen application comes back after about twice the time-out libatspi is
    // given; no grace for applications that have just started.
    atspi_set_timeout(atspiMilliseconds(options.callTimeout) / 2, 0);
    desktop = atspi_get_desktop(0);
    // Only what never changes is kept: states, names, children and text are asked each time,
    // since this thread hears of their changes only between two pieces of work.
    atspi_accessible_set_cache_mask(
        desktop, static_cast<AtspiCache>(ATSPI_CACHE_ROLE | ATSPI_CACHE_INTERFACES));
    listener = atspi_event_listener_new(&Shared::onEvent, this, nullptr);
    for (const AtspiEventType& type : kAtspiEventTypes) {
      GError* error = nullptr;
      atspi_event_listener_register(listener, type.name, &error);
      g_clear_error(&error);
    }
    connected = true;
  }

  // atspi_init hangs libatspi's connection on the default context; until it is moved to ours,
  // no loop that runs the default context (the toolkit's, on the main thread) may dispatch it.
  // So both steps run while the default context is held: by this thread when it is free, else
  // by the loop that owns it, between two of its dispatches. Neither step waits on a bus now
  // that the connection is made. True once the connection is on ours.
  bool hangConnectionOnOwnContext() {
    bool hung = false;
    const auto hang = [this, &hung] {
      // libatspi drops a main context set before it is initialised, and fails on one set after
      // its initialisation failed. A connection before this one initialised it already (1).
      const int initialized = atspi_init();
      if ((initialized != 0 && initialized != 1) || atspi_get_a11y_bus() == nullptr) {
        return;
      }
      atspi_set_main_context(context);
      hung = true;
    };
    return runWhileDefaultContextHeld(hang, options.callTimeout) && hung;
  }

  void disconnect() {
    if (!connected) {
      if (holdsLibrary) {
        releaseAtspiLibrary();
        holdsLibrary = false;
      }
      return;
    }
    for (const AtspiEventType& type : kAtspiEventTypes) {
      GError* error = nullptr;
      atspi_event_listener_deregister(listener, type.name, &error);
      g_clear_error(&error);
    }
    g_object_unref(listener);
    listener = nullptr;
    g_object_unref(desktop);
    desktop = nullptr;
    atspi_set_main_context(parkingContext());
    connected = false;
    releaseAtspiLibrary();
    holdsLibrary = false;
  }

  static void onEvent(AtspiEvent* event, void* data) {
    auto* shared = static_cast<Shared*>(data);
    const std::string_view type = event->type != nullptr ? event->type : "";
    for (const AtspiEventType& known : kAtspiEventTypes) {
      if (type.starts_with(known.name) && event->source != nullptr) {
        const Event heard{known.kind, event->source, event->detail1 != 0};
        // A listener may remove listeners while it is told.
        auto listeners = shared->listeners;
        for (auto& [id, listener] : listeners) {
          if (shared->listeners.contains(id)) {
            listener(heard);
          }
        }
        break;
      }
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
  }

  // Attaches the source to the thread's context with the work it runs, once or, `repeating`,
  // until the work answers false.
  void attach(GSource* source, AtspiPostedWork* work, bool repeating);

  // ---- The session bus ----

  DBusConnection* sessionBus() {
    if (session != nullptr && dbus_connection_get_is_connected(session) != 0) {
      return session;
    }
    closeSession();
    if (!options.sessionBusAddress || options.sessionBusAddress->empty()) {
      return nullptr;
    }
    AtspiBusError error;
    session = dbus_connection_open_private(options.sessionBusAddress->c_str(), error.get());
    if (session == nullptr) {
      return nullptr;
    }
    dbus_connection_set_exit_on_disconnect(session, FALSE);
    if (dbus_bus_register(session, error.get()) == 0) {
      closeSession();
    }
    return session;
  }

  void closeSession() {
    if (session != nullptr) {
      dbus_connection_close(session);
      dbus_connection_unref(session);
      session = nullptr;
    }
  }

  // Sends the message and waits for its answer; none on any failure.
  AtspiMessage call(DBusConnection* bus, DBusMessage* message) {
    AtspiBusError error;
    return AtspiMessage(dbus_connection_send_with_reply_and_block(
        bus, message, atspiMilliseconds(options.callTimeout), error.get()));
  }
};

AtspiBus::AtspiBus(Options options) : shared_(std::make_shared<Shared>(std::move(options))) {
  std::thread thread([shared = shared_] { shared->run(); });
  shared_->threadId = thread.get_id();
  thread.detach();
  // Connected at once: made before the toolkit's loop runs, it finds the default context free.
  post([] {});
}

AtspiBus::~AtspiBus() {
  // Through the context, so that a loop that has not started yet still ends.
  g_main_context_invoke(
      shared_->context,
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      shared_->loop);
  std::unique_lock lock(shared_->mutex);
  shared_->changed.wait_for(lock, kAtspiStopWait, [this] { return shared_->exited; });
}

const AtspiBus::Options& AtspiBus::options() const {
  return shared_->options;
}

Duration AtspiBus::waitBound() const {
  return shared_->options.callTimeout + shared_->options.callTimeout / 2;
}

namespace {

// Work handed to the thread without a wait, run once or every interval. Only the thread runs it,
// while it runs the bus's context, so the bus's shared block outlives every run; a source not
// run by then is freed with the context.
struct AtspiPostedWork {
  AtspiBus::Shared* shared = nullptr;
  std::function<bool()> work;
  // Runs again this often while `work` answers true; none to run once.
  std::optional<guint> intervalMilliseconds;

  static gboolean run(gpointer data) {
    auto& self = *static_cast<AtspiPostedWork*>(data);
    self.shared->connectIfNeeded();
    if (!self.work() || !self.intervalMilliseconds) {
      return G_SOURCE_REMOVE;
    }
    // The first run was at once; the rest follow at the interval.
    self.shared->attach(g_timeout_source_new(*self.intervalMilliseconds),
                        new AtspiPostedWork{self.shared, std::move(self.work), std::nullopt}, true);
    return G_SOURCE_REMOVE;
  }
  static gboolean runAgain(gpointer data) {
    auto& self = *static_cast<AtspiPostedWork*>(data);
    self.shared->connectIfNeeded();
    return self.work() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  }
  static void release(gpointer data) { delete static_cast<AtspiPostedWork*>(data); }
};

}  // namespace

void AtspiBus::Shared::attach(GSource* source, AtspiPostedWork* work, bool repeating) {
  // At the priority of the work others wait for, so that work runs in the order it came.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, repeating ? &AtspiPostedWork::runAgain : &AtspiPostedWork::run,
                        work, &AtspiPostedWork::release);
  g_source_attach(source, context);
  g_source_unref(source);
}

void AtspiBus::post(std::function<void()> work) {
  shared_->attach(g_idle_source_new(),
                  new AtspiPostedWork{shared_.get(),
                                      [work = std::move(work)] {
                                        work();
                                        return false;
                                      },
                                      std::nullopt},
                  false);
}

void AtspiBus::repeat(Duration interval, std::function<bool()> work) {
  const auto milliseconds = std::max<std::int64_t>(
      1, std::chrono::duration_cast<std::chrono::milliseconds>(interval).count());
  shared_->attach(
      g_idle_source_new(),
      new AtspiPostedWork{shared_.get(), std::move(work), static_cast<guint>(milliseconds)}, false);
}

bool AtspiBus::perform(Duration bound, std::function<void()> work, bool connect) {
  if (std::this_thread::get_id() == shared_->threadId) {
    if (connect) {
      shared_->connectIfNeeded();
    }
    work();
    return true;
  }
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->exited) {
      return false;
    }
  }
  auto job = std::make_shared<AtspiWork>();
  job->work = std::move(work);
  Shared* shared = shared_.get();
  job->connect = [shared, connect] {
    if (connect) {
      shared->connectIfNeeded();
    }
  };
  g_main_context_invoke_full(shared_->context, G_PRIORITY_DEFAULT, &AtspiWork::run,
                             new std::shared_ptr<AtspiWork>(job), &AtspiWork::release);
  std::unique_lock lock(job->mutex);
  if (job->changed.wait_for(lock, bound,
                            [&job] { return job->phase == AtspiWork::Phase::finished; })) {
    return true;
  }
  if (job->phase == AtspiWork::Phase::waiting) {
    job->phase = AtspiWork::Phase::withdrawn;
  }
  return false;
}

bool AtspiBus::isConnected() const {
  return shared_->connected;
}

_AtspiAccessible* AtspiBus::desktop() const {
  return shared_->desktop;
}

bool AtspiBus::accessibilityBusAnswers() {
  DBusConnection* bus = shared_->connected ? atspi_get_a11y_bus() : nullptr;
  if (bus == nullptr || dbus_connection_get_is_connected(bus) == 0) {
    return false;
  }
  AtspiMessage message(dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "GetId"));
  return message && shared_->call(bus, message.get()) != nullptr;
}

std::optional<bool> AtspiBus::accessibilityEnabled() {
  DBusConnection* bus = shared_->sessionBus();
  if (bus == nullptr) {
    return std::nullopt;
  }
  AtspiMessage message(dbus_message_new_method_call(kAtspiBusService, kAtspiBusPath,
                                                    kAtspiPropertiesInterface, "Get"));
  const char* interface = kAtspiStatusInterface;
  const char* property = kAtspiEnabledProperty;
  if (!message || dbus_message_append_args(message.get(), DBUS_TYPE_STRING, &interface,
                                           DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID) == 0) {
    return std::nullopt;
  }
  const AtspiMessage reply = shared_->call(bus, message.get());
  DBusMessageIter iterator;
  DBusMessageIter variant;
  if (!reply || dbus_message_iter_init(reply.get(), &iterator) == 0 ||
      dbus_message_iter_get_arg_type(&iterator) != DBUS_TYPE_VARIANT) {
    return std::nullopt;
  }
  dbus_message_iter_recurse(&iterator, &variant);
  if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_BOOLEAN) {
    return std::nullopt;
  }
  dbus_bool_t enabled = FALSE;
  dbus_message_iter_get_basic(&variant, &enabled);
  return enabled != 0;
}

bool AtspiBus::enableAccessibility() {
  DBusConnection* bus = shared_->sessionBus();
  if (bus == nullptr) {
    return false;
  }
  AtspiMessage message(dbus_message_new_method_call(kAtspiBusService, kAtspiBusPath,
                                                    kAtspiPropertiesInterface, "Set"));
  if (!message) {
    return false;
  }
  const char* interface = kAtspiStatusInterface;
  const char* property = kAtspiEnabledProperty;
  const dbus_bool_t on = TRUE;
  DBusMessageIter iterator;
  DBusMessageIter variant;
  dbus_message_iter_init_append(message.get(), &iterator);
  const bool built = dbus_message_iter_append_basic(&iterator, DBUS_TYPE_STRING, &interface) != 0 &&
                     dbus_message_iter_append_basic(&iterator, DBUS_TYPE_STRING, &property) != 0 &&
                     dbus_message_iter_open_container(&iterator, DBUS_TYPE_VARIANT,
                                                      DBUS_TYPE_BOOLEAN_AS_STRING, &variant) != 0 &&
                     dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &on) != 0 &&
                     dbus_message_iter_close_container(&iterator, &variant) != 0;
  return built && shared_->call(bus, message.get()) != nullptr;
}

Expected<std::uint64_t, std::int32_t> AtspiBus::readStates(_AtspiAccessible* element) {
  AtspiObject& object = element->parent;
  if (object.app == nullptr || object.app->bus == nullptr || object.app->bus_name == nullptr ||
      object.path == nullptr) {
    return unexpected(AccessibilityError::kInvalidElement);
  }
  AtspiMessage message(dbus_message_new_method_call(object.app->bus_name, object.path,
                                                    "org.a11y.atspi.Accessible", "GetState"));
  if (!message) {
    return unexpected(AccessibilityError::kFailure);
  }
  AtspiBusError error;
  const AtspiMessage reply(dbus_connection_send_with_reply_and_block(
      object.app->bus, message.get(), atspiMilliseconds(shared_->options.callTimeout),
      error.get()));
  if (!reply) {
    return unexpected(atspi::errorCodeOfMessageError(error.name()));
  }
  DBusMessageIter iterator;
  DBusMessageIter words;
  if (dbus_message_iter_init(reply.get(), &iterator) == 0 ||
      dbus_message_iter_get_arg_type(&iterator) != DBUS_TYPE_ARRAY ||
      dbus_message_iter_get_element_type(&iterator) != DBUS_TYPE_UINT32) {
    return unexpected(AccessibilityError::kFailure);
  }
  dbus_message_iter_recurse(&iterator, &words);
  std::uint64_t states = 0;
  for (int shift = 0; shift < 64 && dbus_message_iter_get_arg_type(&words) == DBUS_TYPE_UINT32;
       shift += 32) {
    dbus_uint32_t word = 0;
    dbus_message_iter_get_basic(&words, &word);
    states |= static_cast<std::uint64_t>(word) << shift;
    dbus_message_iter_next(&words);
  }
  return states;
}

std::optional<std::int32_t> AtspiBus::processOf(_AtspiAccessible* element) {
  GError* error = nullptr;
  const guint process = atspi_accessible_get_process_id(element, &error);
  if (error != nullptr) {
    g_error_free(error);
    return std::nullopt;
  }
  return static_cast<std::int32_t>(process);
}

std::uint64_t AtspiBus::addListener(std::function<void(const Event&)> listener) {
  const std::uint64_t id = shared_->nextListener++;
  shared_->listeners.emplace(id, std::move(listener));
  return id;
}

void AtspiBus::removeListener(std::uint64_t listener) {
  shared_->listeners.erase(listener);
}

}  // namespace lumaro::platform
