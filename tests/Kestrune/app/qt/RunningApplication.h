#pragma once

// The application executable as its end-to-end tests start it, running in a folder of its own:
// a home, XDG folders and a runtime folder there, the host asked for (simulated by default), Qt
// offscreen and no log key (so the log is plain text). Killed if a test leaves it running.
// Copies started in one folder share its files; `outputName` names the file that takes what the
// copy prints; `asNobody` runs it as nobody, whose the home and runtime folders then are.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/PlainTextLog.h"

namespace lumaro::test {

class RunningApplication {
 public:
  struct Options {
    // KESTRUNE_HOST: "sim", or "linux" with fresh XDG config and data homes in the folder.
    std::string host = "sim";
    std::vector<std::string> arguments{};
    std::string outputName = "output.txt";
    // Set in the application's environment over what it would get.
    std::map<std::string, std::string> environment{};
    bool asNobody = false;
  };

  static constexpr uid_t kNobody = 65534;

  // Generous for a loaded two-core machine running the sanitizer build; each wait ends as soon
  // as what it waits for is there.
  static constexpr auto kStartBound = std::chrono::seconds(90);
  static constexpr auto kExitBound = std::chrono::seconds(60);

  // The executable's path comes from KESTRUNE_EXECUTABLE.
  static std::filesystem::path executable();

  RunningApplication(const std::filesystem::path& executable, const std::filesystem::path& folder,
                     Options options);
  RunningApplication(const std::filesystem::path& executable, const std::filesystem::path& folder)
      : RunningApplication(executable, folder, Options{}) {}
  ~RunningApplication();
  RunningApplication(const RunningApplication&) = delete;
  RunningApplication& operator=(const RunningApplication&) = delete;

  std::filesystem::path log() const;
  std::filesystem::path supportFolder() const;
  std::filesystem::path settingsFile() const;
  std::string output() const;

  // Polls the log until `enough` holds for its messages; false when the bound passes or the
  // application ends first.
  template <class Condition>
  bool waitForLog(Condition enough, std::chrono::seconds bound = kStartBound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
      if (enough(plainTextLogMessages(log()))) {
        return true;
      }
      if (reapIfExited()) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  void signal(int signal) const;
  bool hasEnded() { return reapIfExited(); }
  std::optional<int> exitStatus() const { return exitStatus_; }
  // The wait status once the application has ended; none when it outlives the bound.
  std::optional<int> waitForExit();

 private:
  bool reapIfExited();
  // The root of the folders the host keeps its own files under.
  std::filesystem::path hostRoot() const;

  std::filesystem::path folder_;
  Options options_;
  pid_t pid_ = -1;
  std::optional<int> exitStatus_;
};

// Gives the folder and everything in it to nobody.
void giveToNobody(const std::filesystem::path& folder);

// The log has a message that starts with `prefix`.
bool hasLine(const std::vector<std::string>& messages, std::string_view prefix);
// The file's whole text; empty when it cannot be read.
std::string readText(const std::filesystem::path& path);

}  // namespace lumaro::test
