#include "Platform/workspace/linux/GioApplicationLauncher.h"

#include <gio/gdesktopappinfo.h>

#include <fstream>
#include <memory>
#include <string>

namespace lumaro::platform {

namespace {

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

}  // namespace

Expected<LaunchedApplication, SystemError> GioApplicationLauncher::launch(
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
