// The behaviour every child-process backend shares, run against each of them with the same
// named programs, and what only real processes show: a tool that ignores SIGTERM, a grandchild
// that keeps standard output open, a reply larger than the pipe's buffer.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Platform/child_process/linux/PosixSpawnChildProcesses.h"
#include "Platform/child_process/sim/SimChildProcesses.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::platform {
namespace {

constexpr std::size_t kOverPipeBuffer = 100 * 1024;
constexpr std::size_t kOverOutputLimit = 3 * ChildProcesses::kStandardOutputLimit / 2;

// The programs every backend is given.
enum class ChildProgram { argumentEcho, failsWithOutput, sleeper, largeReply, hugeReply };

std::string childText(const ChildProcessResult& result) {
  return {result.standardOutput.begin(), result.standardOutput.end()};
}

struct SimChildHost {
  SimChildProcesses processes;
  std::filesystem::path root = "/sim/programs";

  std::filesystem::path install(ChildProgram program) {
    const std::map<ChildProgram, std::string> names = {{ChildProgram::argumentEcho, "echo"},
                                                       {ChildProgram::failsWithOutput, "fails"},
                                                       {ChildProgram::sleeper, "sleeper"},
                                                       {ChildProgram::largeReply, "large"},
                                                       {ChildProgram::hugeReply, "huge"}};
    const auto path = root / names.at(program);
    switch (program) {
      case ChildProgram::argumentEcho:
        processes.installProgram(path, [](const std::vector<std::string>& arguments, Duration) {
          std::string lines;
          for (const auto& argument : arguments) {
            lines += argument + "\n";
          }
          return ChildProcessResult{0, {lines.begin(), lines.end()}, false};
        });
        break;
      case ChildProgram::failsWithOutput:
        processes.installProgram(path, SimChildProcesses::exitingWith(3, "partial"));
        break;
      case ChildProgram::sleeper:
        processes.installProgram(path, SimChildProcesses::timingOut());
        break;
      case ChildProgram::largeReply:
        processes.installProgram(
            path, SimChildProcesses::exitingWith(0, std::string(kOverPipeBuffer, 'x')));
        break;
      case ChildProgram::hugeReply:
        processes.installProgram(
            path, SimChildProcesses::exitingWith(0, std::string(kOverOutputLimit, 'x')));
        break;
    }
    return path;
  }
  std::filesystem::path placeNonExecutable() {
    processes.placeFile(root / "notes.txt");
    return root / "notes.txt";
  }
  ChildProcesses& get() { return processes; }
};

// Writes a shell script and makes it executable.
std::filesystem::path writeChildScript(const std::filesystem::path& path, const std::string& body,
                                       mode_t mode = 0755) {
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  ::chmod(path.c_str(), mode);
  return path;
}

struct PosixSpawnChildHost {
  test::TemporaryFolder folder;
  PosixSpawnChildProcesses processes;

  std::filesystem::path install(ChildProgram program) {
    switch (program) {
      case ChildProgram::argumentEcho:
        return writeChildScript(folder / "echo", R"(for a in "$@"; do printf '%s\n' "$a"; done)");
      case ChildProgram::failsWithOutput:
        return writeChildScript(folder / "fails", "printf partial; exit 3");
      case ChildProgram::sleeper:
        return writeChildScript(folder / "sleeper", "exec sleep 10");
      case ChildProgram::largeReply:
        return writeChildScript(folder / "large", "head -c " + std::to_string(kOverPipeBuffer) +
                                                      " /dev/zero | tr '\\0' x");
      case ChildProgram::hugeReply:
        return writeChildScript(folder / "huge", "head -c " + std::to_string(kOverOutputLimit) +
                                                     " /dev/zero | tr '\\0' x");
    }
    return {};
  }
  std::filesystem::path placeNonExecutable() {
    return writeChildScript(folder / "notes.txt", "exit 0", 0644);
  }
  ChildProcesses& get() { return processes; }
};

template <class Host>
class ChildProcessesContractTest : public ::testing::Test {
 protected:
  Host host;
  ChildProcessResult run(ChildProgram program, std::vector<std::string> arguments = {},
                         Duration timeout = std::chrono::seconds(5)) {
    return host.get().run(host.install(program), arguments, timeout);
  }
};

using ChildProcessHosts = ::testing::Types<SimChildHost, PosixSpawnChildHost>;
TYPED_TEST_SUITE(ChildProcessesContractTest, ChildProcessHosts);

TYPED_TEST(ChildProcessesContractTest, ArgumentsArriveUnchangedWithoutAShell) {
  const std::vector<std::string> arguments = {
      "rpc", "surface.focus", R"({"surface_id":"x"})", "$HOME; echo hi", "two words", "*", ""};
  const ChildProcessResult result = this->run(ChildProgram::argumentEcho, arguments);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_FALSE(result.didTimeOut);
  EXPECT_EQ(childText(result),
            "rpc\nsurface.focus\n{\"surface_id\":\"x\"}\n$HOME; echo hi\n"
            "two words\n*\n\n");
}

TYPED_TEST(ChildProcessesContractTest, GivesTheStatusAndOutputOfAFailure) {
  EXPECT_EQ(this->run(ChildProgram::failsWithOutput),
            (ChildProcessResult{3, {'p', 'a', 'r', 't', 'i', 'a', 'l'}, false}));
}

TYPED_TEST(ChildProcessesContractTest, AProgramPastItsTimeOutIsStoppedWithNothing) {
  EXPECT_EQ(this->run(ChildProgram::sleeper, {}, std::chrono::milliseconds(200)),
            (ChildProcessResult{-1, {}, true}));
}

TYPED_TEST(ChildProcessesContractTest, RepliesLargerThanThePipeArriveWholeUpToTheLimit) {
  const ChildProcessResult large = this->run(ChildProgram::largeReply);
  EXPECT_EQ(large.exitStatus, 0);
  EXPECT_FALSE(large.didTimeOut);
  EXPECT_EQ(large.standardOutput, std::vector<std::uint8_t>(kOverPipeBuffer, 'x'));

  // The rest is read and dropped, so the program still ends by itself.
  const ChildProcessResult huge = this->run(ChildProgram::hugeReply);
  EXPECT_EQ(huge.exitStatus, 0);
  EXPECT_FALSE(huge.didTimeOut);
  EXPECT_EQ(huge.standardOutput.size(), ChildProcesses::kStandardOutputLimit);
}

TYPED_TEST(ChildProcessesContractTest, OnlyExecutableFilesRun) {
  auto& processes = this->host.get();
  const auto program = this->host.install(ChildProgram::failsWithOutput);
  const auto notes = this->host.placeNonExecutable();
  const auto missing = program.parent_path() / "missing";
  EXPECT_TRUE(processes.isExecutableFile(program));
  EXPECT_FALSE(processes.isExecutableFile(notes));
  EXPECT_FALSE(processes.isExecutableFile(missing));
  EXPECT_FALSE(processes.isExecutableFile(program.parent_path()));
  const ChildProcessResult notStarted{-1, {}, false};
  EXPECT_EQ(processes.run(missing, {}, std::chrono::seconds(1)), notStarted);
  EXPECT_EQ(processes.run(notes, {}, std::chrono::seconds(1)), notStarted);
}

// The processes of the group that still run (zombies, which only wait for their reaper, do not
// count).
std::vector<int> liveMembersOfGroup(pid_t group) {
  std::vector<int> members;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) {
      continue;
    }
    std::istringstream fields(line.substr(close + 2));
    char state = 0;
    int parent = 0;
    int processGroup = 0;
    fields >> state >> parent >> processGroup;
    if (processGroup == group && state != 'Z' && state != 'X') {
      members.push_back(std::stoi(name));
    }
  }
  return members;
}

pid_t readChildPid(const std::filesystem::path& path) {
  std::ifstream file(path);
  pid_t pid = 0;
  file >> pid;
  return pid;
}

TEST(PosixSpawnChildProcesses, KillsAToolThatIgnoresTerminationWithItsGroup) {
  test::TemporaryFolder folder;
  PosixSpawnChildProcesses processes;
  const auto pidFile = folder / "pid";
  // The shell and its sleep both ignore SIGTERM, and the sleep holds standard output.
  const auto tool = writeChildScript(
      folder / "cmux", "trap '' TERM\necho $$ > '" + pidFile.string() + "'\nsleep 10");
  const auto start = std::chrono::steady_clock::now();
  const ChildProcessResult result = processes.run(tool, {}, std::chrono::seconds(1));
  const auto elapsed = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(result, (ChildProcessResult{-1, {}, true}));
  // Never before the time-out, and well before the tool's own ten seconds: the run ended with
  // the kill, however slow the machine.
  EXPECT_GE(elapsed, std::chrono::seconds(1));
  EXPECT_LT(elapsed, std::chrono::seconds(9));
  const pid_t group = readChildPid(pidFile);
  ASSERT_GT(group, 0);
  EXPECT_EQ(liveMembersOfGroup(group), std::vector<int>{});
  EXPECT_EQ(processes.unreapedCount(), 0u);
}

TEST(PosixSpawnChildProcesses, AGrandchildHoldingTheOutputCannotHoldTheRun) {
  test::TemporaryFolder folder;
  PosixSpawnChildProcesses processes;
  const auto pidFile = folder / "pid";
  const auto tool = writeChildScript(
      folder / "cmux", "printf '{}'\nsleep 10 &\necho $! > '" + pidFile.string() + "'\nexit 0");
  // Waiting for the grandchild's ten seconds would end the run at its five-second time-out, so
  // the result alone shows the run did not wait.
  const ChildProcessResult result = processes.run(tool, {}, std::chrono::seconds(5));
  if (const pid_t sleeper = readChildPid(pidFile); sleeper > 0) {
    ::kill(sleeper, SIGKILL);
  }
  EXPECT_EQ(result, (ChildProcessResult{0, {'{', '}'}, false}));
}

}  // namespace
}  // namespace lumaro::platform
