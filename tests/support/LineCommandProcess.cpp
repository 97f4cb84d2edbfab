#include "tests/support/LineCommandProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

extern char** environ;

namespace lumaro::test {

namespace {

// A line without its end; nothing at the end of the stream.
std::optional<std::string> lineFrom(std::FILE* stream) {
  std::string line;
  int c = std::fgetc(stream);
  if (c == EOF) {
    return std::nullopt;
  }
  for (; c != EOF && c != '\n'; c = std::fgetc(stream)) {
    line.push_back(static_cast<char>(c));
  }
  return line;
}

}  // namespace

LineCommandProcess::LineCommandProcess(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = arguments;
  std::vector<char*> argv;
  for (auto& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  std::array<int, 2> toProcess{};
  std::array<int, 2> fromProcess{};
  if (words.empty() || ::pipe2(toProcess.data(), O_CLOEXEC) != 0) {
    return;
  }
  if (::pipe2(fromProcess.data(), O_CLOEXEC) != 0) {
    ::close(toProcess[0]);
    ::close(toProcess[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toProcess[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromProcess[1], STDOUT_FILENO);
  const int spawned = ::posix_spawn(&process_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(toProcess[0]);
  ::close(fromProcess[1]);
  input_ = ::fdopen(toProcess[1], "w");
  output_ = ::fdopen(fromProcess[0], "r");
  if (spawned != 0) {
    process_ = -1;
    return;
  }
  firstLine_ = lineFrom(output_).value_or("");
}

LineCommandProcess::~LineCommandProcess() {
  if (input_) {
    std::fclose(input_);
  }
  if (process_ > 0) {
    int status = 0;
    ::waitpid(process_, &status, 0);
  }
  if (output_) {
    std::fclose(output_);
  }
}

std::optional<std::string> LineCommandProcess::ask(const std::string& line) {
  if (!started() || std::fputs((line + "\n").c_str(), input_) < 0 || std::fflush(input_) != 0) {
    return std::nullopt;
  }
  return lineFrom(output_);
}

}  // namespace lumaro::test
