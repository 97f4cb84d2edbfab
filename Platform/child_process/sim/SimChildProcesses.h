#pragma once

// Scripted child processes for tests and machines without the programs: a test installs a
// program at a path with the function that answers its runs, and reads back every run and every
// executable check in order. A run of a path where no program is installed does not start. Any
// thread; a program's answer runs without the lock held, so it may change the scripted world
// (bring another application to the front, install another program) while "running".

#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "Platform/child_process/ChildProcesses.h"

namespace lumaro::platform {

class SimChildProcesses final : public ChildProcesses {
 public:
  // Answers one run of a program with its arguments and time-out.
  using Program = std::function<ChildProcessResult(const std::vector<std::string>& arguments,
                                                   Duration timeout)>;

  struct Run {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    Duration timeout{};
    friend bool operator==(const Run&, const Run&) = default;
  };

  ChildProcessResult run(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments, Duration timeout) override;
  bool isExecutableFile(const std::filesystem::path& path) const override;

  // The program lies at the path and may be run; its runs are answered by `program`.
  void installProgram(std::filesystem::path path, Program program);
  // A file lies at the path that may not be run.
  void placeFile(std::filesystem::path path);
  void removeFile(const std::filesystem::path& path);

  // Every run so far, in order, those that did not start included.
  std::vector<Run> runs() const;
  // Every path asked about with isExecutableFile, in order.
  std::vector<std::filesystem::path> executableChecks() const;

  // A program that exits with the status after writing the text.
  static Program exitingWith(std::int32_t status, std::string standardOutput = {});
  // A program that outlasts every time-out.
  static Program timingOut();

 private:
  mutable std::mutex mutex_;
  std::map<std::filesystem::path, Program> programs_;
  std::set<std::filesystem::path> files_;
  std::vector<Run> runs_;
  mutable std::vector<std::filesystem::path> executableChecks_;
};

}  // namespace lumaro::platform
