#include "Platform/workspace/linux/GioApplicationLauncher.h"

#include <gio/gdesktopappinfo.h>

#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/dispatch/LoopThread.h"

namespace lumaro::platform {

namespace {

// How long the launch thread has to come up, and to end when no launch hangs on it.
constexpr Duration kLaunchThreadStartBound = std::chrono::seconds(1);
constexpr Duration kLaunchThreadStopBound = std::chrono::milliseconds(200);

struct ObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct ErrorRelease {
  void operator()(GError* error) const { g_error_free(error); }
};

void recordProcess(GDesktopAppInfo*, GPid process, gpointer launched) {
  // An entry whose Exec starts several programs reports each; the first is the application.
  auto& application = *static_cast<LaunchedApplication*>(launched);
  if (!application.processIdentifier) {
    application.processIdentifier = static_cast<std::int32_t>(process);
  }
}

// On the launch thread: the launch itself, which may wait on the session bus for good.
Expected<LaunchedApplication, SystemError> launchWithGio(
    const std::filesystem::path& desktopEntry) {
  // Missing, unreadable, no application, or its TryExec or Exec program not found. GIO reads a
  // hidden entry as any other; the desktop entry rules count it as deleted.
  const std::unique_ptr<GDesktopAppInfo, ObjectRelease> information(
      g_desktop_app_info_new_from_filename(desktopEntry.c_str()));
  if (!information || g_desktop_app_info_get_is_hidden(information.get()) != FALSE) {
    return unexpected(applicationNotFoundError());
  }
  LaunchedApplication launched;
  GError* failure = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD the program is started through an intermediate process,
  // so that it is never this process's child.
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                              G_SPAWN_STDERR_TO_DEV_NULL);
  const bool started = g_desktop_app_info_launch_uris_as_manager(
                           information.get(), nullptr, nullptr, flags, nullptr, nullptr,
                           &recordProcess, &launched, &failure) != FALSE;
  const std::unique_ptr<GError, ErrorRelease> error(failure);
  if (!started) {
    if (!error) {
      return unexpected(SystemError{"g-io-error-quark", G_IO_ERROR_FAILED});
    }
    return unexpected(SystemError{g_quark_to_string(error->domain), error->code, error->message});
  }
  return launched;
}

SystemError launchError(int code, std::string text) {
  return SystemError{std::string(kPosixErrorDomain), code, std::move(text)};
}

// One launch, shared by its caller and the launch thread.
struct PendingLaunch {
  enum class Phase { queued, running, finished, withdrawn };
  Phase phase = Phase::queued;
  std::optional<Expected<LaunchedApplication, SystemError>> outcome;
};

}  // namespace

// What the launcher shares with its thread, which outlives it while a launch hangs.
struct GioApplicationLauncher::State {
  std::mutex mutex;
  std::condition_variable changed;
  bool abandoned = false;
  // The launch running now is one whose caller stopped waiting for it.
  bool overran = false;
};

GioApplicationLauncher::GioApplicationLauncher() : GioApplicationLauncher(Options{}) {}

GioApplicationLauncher::GioApplicationLauncher(Options options)
    : options_(options),
      state_(std::make_shared<State>()),
      thread_(std::make_unique<LoopThread>("workspace.launch")) {}

GioApplicationLauncher::~GioApplicationLauncher() {
  abandonLaunches();
  // Every caller has returned by now, so a launch still running is one whose caller stopped
  // waiting: it may hang, and is not waited for.
  bool overran = false;
  {
    std::lock_guard lock(state_->mutex);
    overran = state_->overran;
  }
  std::lock_guard lock(threadMutex_);
  thread_->stop(overran ? Duration::zero() : kLaunchThreadStopBound);
}

void GioApplicationLauncher::abandonLaunches() {
  {
    std::lock_guard lock(state_->mutex);
    state_->abandoned = true;
  }
  state_->changed.notify_all();
}

Expected<LaunchedApplication, SystemError> GioApplicationLauncher::launch(
    const std::filesystem::path& desktopEntry) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->abandoned) {
      return unexpected(launchError(ECANCELED, "the launcher is ending"));
    }
    if (state_->overran) {
      return unexpected(launchError(EBUSY, "an earlier launch still hangs"));
    }
  }
  {
    std::lock_guard lock(threadMutex_);
    if (!thread_->isRunning() && !thread_->start(kLaunchThreadStartBound)) {
      return unexpected(launchError(EAGAIN, "no thread to launch on"));
    }
  }
  auto pending = std::make_shared<PendingLaunch>();
  const bool posted = thread_->post([state = state_, pending, desktopEntry] {
    {
      std::lock_guard lock(state->mutex);
      if (pending->phase == PendingLaunch::Phase::withdrawn) {
        return;
      }
      pending->phase = PendingLaunch::Phase::running;
    }
    auto outcome = launchWithGio(desktopEntry);
    {
      std::lock_guard lock(state->mutex);
      pending->outcome = std::move(outcome);
      pending->phase = PendingLaunch::Phase::finished;
      state->overran = false;
    }
    state->changed.notify_all();
  });
  if (!posted) {
    return unexpected(launchError(EAGAIN, "no thread to launch on"));
  }
  std::unique_lock lock(state_->mutex);
  state_->changed.wait_for(lock, options_.launchBound, [&] {
    return pending->phase == PendingLaunch::Phase::finished || state_->abandoned;
  });
  if (pending->phase == PendingLaunch::Phase::finished) {
    return std::move(*pending->outcome);
  }
  if (pending->phase == PendingLaunch::Phase::queued) {
    pending->phase = PendingLaunch::Phase::withdrawn;
  } else {
    state_->overran = true;
  }
  if (state_->abandoned) {
    return unexpected(launchError(ECANCELED, "the launcher is ending"));
  }
  return unexpected(launchError(
      ETIMEDOUT,
      "the launch did not finish within " +
          std::to_string(
              std::chrono::duration_cast<std::chrono::milliseconds>(options_.launchBound).count()) +
          " ms"));
}

bool GioApplicationLauncher::hasEnded(std::int32_t processIdentifier) const {
  if (processIdentifier <= 0) {
    return true;
  }
  // "<pid> (<name>) <state> ...": the name may hold spaces and parentheses, the state follows
  // the last ")". An ended process no one reaped yet is a zombie (Z) or dead (X).
  std::ifstream stat("/proc/" + std::to_string(processIdentifier) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) {
    return true;
  }
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) {
    return true;
  }
  const char state = line[close + 2];
  return state == 'Z' || state == 'X';
}

}  // namespace lumaro::platform
