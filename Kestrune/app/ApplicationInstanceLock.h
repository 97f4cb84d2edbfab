#pragma once

// The single-instance lock: an exclusive, non-blocking advisory lock (flock) on the empty file
// ".app-instance.lock" in the application's support folder. The lock lasts as long as the
// object; the system drops it when the holder exits or crashes, so a crashed copy never blocks
// the next launch. Main queue only; it guards against other processes, not threads.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "Foundation/files/Files.h"

namespace lumaro::platform {
struct ApplicationPaths;
}  // namespace lumaro::platform

namespace kestrune {

class ApplicationInstanceLock final {
 public:
  struct HeldByAnotherInstance {
    friend bool operator==(const HeldByAnotherInstance&, const HeldByAnotherInstance&) = default;
  };
  // Why no lock could be taken: "create_directory domain=<domain> code=<code>",
  // "open errno=<n>" or "flock errno=<n>".
  struct Unavailable {
    std::string reason;
    friend bool operator==(const Unavailable&, const Unavailable&) = default;
  };
  using Acquisition = std::variant<ApplicationInstanceLock, HeldByAnotherInstance, Unavailable>;

  // "<support folder>/.app-instance.lock"; none without a support folder.
  static std::optional<std::filesystem::path> defaultLockURL(
      const lumaro::platform::ApplicationPaths& paths);
  // Creates the folder, opens (creating, 0600; a link is not followed) and resets the file's
  // mode to 0600, then tries the lock. A file this user cannot open, or a link, is replaced
  // first: the folder is the user's. Never throws.
  static Acquisition acquire(const std::filesystem::path& lockFile);

  ApplicationInstanceLock(ApplicationInstanceLock&&) noexcept = default;
  ApplicationInstanceLock& operator=(ApplicationInstanceLock&&) noexcept;
  // Unlocks and closes.
  ~ApplicationInstanceLock();

 private:
  explicit ApplicationInstanceLock(lumaro::FileDescriptor file) : file_(std::move(file)) {}
  void release();

  lumaro::FileDescriptor file_;
};

}  // namespace kestrune
