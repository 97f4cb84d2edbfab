#pragma once

// A helper process the tests talk to one line at a time: started with its standard input and
// output as pipes, it prints one first line (an address) and then answers each command line with
// one line. The mocks of system services on private buses are such processes. Ending it closes
// its input, which ends it, and waits for it.

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::test {

// Debian's interpreter, which has python3-dbusmock (a python3 earlier on the path may not).
inline constexpr const char* kDbusmockPython = "/usr/bin/python3";

class LineCommandProcess {
 public:
  // Starts `program` with the arguments (the program's path first) and reads its first line.
  explicit LineCommandProcess(const std::vector<std::string>& arguments);
  ~LineCommandProcess();
  LineCommandProcess(const LineCommandProcess&) = delete;
  LineCommandProcess& operator=(const LineCommandProcess&) = delete;

  bool started() const { return process_ > 0; }
  // The line it printed first; empty when it did not start or printed nothing.
  const std::string& firstLine() const { return firstLine_; }
  // Sends the command and gives the line answered; nothing when the process is gone.
  std::optional<std::string> ask(const std::string& line);

 private:
  pid_t process_ = -1;
  std::FILE* input_ = nullptr;
  std::FILE* output_ = nullptr;
  std::string firstLine_;
};

}  // namespace lumaro::test
