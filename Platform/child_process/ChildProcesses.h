#pragma once

// Other programs run as child processes: one run of a program with its arguments under a
// time-out, giving its exit status and what it wrote to its standard output, and whether a file
// is a program this process may run. Backends: SimChildProcesses (scripted),
// PosixSpawnChildProcesses (real processes). Any thread; a run blocks its caller.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/Time.h"

namespace lumaro::platform {

// The outcome of one run.
struct ChildProcessResult {
  // The program's exit status (the signal's number when a signal ended it); -1 when it did not
  // start or was stopped after its time-out.
  std::int32_t exitStatus = -1;
  // What the program wrote to its standard output; empty when it did not start or timed out.
  std::vector<std::uint8_t> standardOutput;
  // The program did not end within the time-out.
  bool didTimeOut = false;

  friend bool operator==(const ChildProcessResult&, const ChildProcessResult&) = default;
};

class ChildProcesses {
 public:
  // At most this much of a program's standard output is kept; the rest is read and dropped.
  static constexpr std::size_t kStandardOutputLimit = 1024 * 1024;

  virtual ~ChildProcesses() = default;

  // Runs the program with the arguments (no shell reads them), its standard input and standard
  // error the null device. Returns once it has ended or, after the time-out, once it has been
  // stopped: asked to terminate, then killed.
  virtual ChildProcessResult run(const std::filesystem::path& program,
                                 const std::vector<std::string>& arguments, Duration timeout) = 0;
  // Whether a program lies at the path that this process may run.
  virtual bool isExecutableFile(const std::filesystem::path& path) const = 0;
};

}  // namespace lumaro::platform
