#pragma once

// The throw-away user-defaults suite of a screenshot run: a suite named by a fixed prefix and a
// fresh UUID holds the run's settings, and leaves nothing behind once the run ends. The guard
// disposes of it on every path out of the run: it removes the suite's persistent domain,
// synchronises, then removes the file the defaults storage may still have written. The defaults
// backend the suite was made over must outlive the guard. Main queue only.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro::platform {
class RandomSource;
class UserDefaults;
}  // namespace lumaro::platform

namespace kestrune {

class ScreenshotSuite final {
 public:
  // The suite "<prefix><UUID>" beside `standard`, the UUID from `random`; null when the platform
  // refuses it. `preferencesFolder` holds the suites' files, if the host keeps any.
  static std::unique_ptr<ScreenshotSuite> make(
      const lumaro::platform::UserDefaults& standard, std::string_view prefix,
      lumaro::platform::RandomSource& random,
      std::optional<std::filesystem::path> preferencesFolder);
  // Disposes of the suite, unless that was done.
  ~ScreenshotSuite();
  ScreenshotSuite(const ScreenshotSuite&) = delete;
  ScreenshotSuite& operator=(const ScreenshotSuite&) = delete;

  lumaro::platform::UserDefaults& defaults() { return *defaults_; }
  const std::string& name() const;

  // Disposes of the suite now; later calls do nothing.
  void dispose();

 private:
  ScreenshotSuite(std::unique_ptr<lumaro::platform::UserDefaults> defaults,
                  std::optional<std::filesystem::path> preferencesFolder);

  std::unique_ptr<lumaro::platform::UserDefaults> defaults_;
  std::optional<std::filesystem::path> preferencesFolder_;
  bool disposed_ = false;
};

}  // namespace kestrune
