#pragma once

// The crash helper as the tests run it: started with posix_spawn (an exec, not a fork of the
// test program), its reports read from a pipe, its go-ahead written to another, killed with
// SIGKILL on demand. Its standard error goes to a file that the tests show when it fails.
// One thread.

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/files/Files.h"

namespace lumaro::crash {

class HelperProcess {
 public:
  // Starts the helper with the arguments; its standard error is appended to `errors`.
  static std::unique_ptr<HelperProcess> start(const std::vector<std::string>& arguments,
                                              const std::filesystem::path& errors);
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;
  // Kills a helper that still runs and waits for it.
  ~HelperProcess();

  // The next report line without its line feed; nothing when the helper closed its output
  // (it ended) or sent nothing for a minute.
  std::optional<std::string> nextReport();
  // Lets the helper go on after its report.
  void proceed();
  // Closes the go-ahead pipe: the helper closes its store and exits.
  void finish();
  void kill();
  // Waits for the helper to end; its wait status.
  int wait();

  pid_t pid() const { return pid_; }
  int reportDescriptor() const { return reports_.get(); }
  // Whether a whole report line is already buffered.
  bool hasBufferedReport() const { return buffer_.find('\n') != std::string::npos; }

 private:
  HelperProcess(pid_t pid, FileDescriptor reports, FileDescriptor goAhead);

  pid_t pid_;
  FileDescriptor reports_;
  FileDescriptor goAhead_;
  std::string buffer_;
  bool ended_ = false;
};

// The text of a wait status: "exit 1", "signal 9".
std::string describeStatus(int status);

}  // namespace lumaro::crash
