#include "Platform/child_process/sim/SimChildProcesses.h"

namespace lumaro::platform {

ChildProcessResult SimChildProcesses::run(const std::filesystem::path& program,
                                          const std::vector<std::string>& arguments,
                                          Duration timeout) {
  Program answer;
  {
    std::lock_guard lock(mutex_);
    runs_.push_back({program, arguments, timeout});
    if (auto found = programs_.find(program); found != programs_.end()) {
      answer = found->second;
    }
  }
  if (!answer) {
    return {};
  }
  ChildProcessResult result = answer(arguments, timeout);
  if (result.didTimeOut) {
    result.exitStatus = -1;
    result.standardOutput.clear();
  } else if (result.standardOutput.size() > kStandardOutputLimit) {
    result.standardOutput.resize(kStandardOutputLimit);
  }
  return result;
}

bool SimChildProcesses::isExecutableFile(const std::filesystem::path& path) const {
  std::lock_guard lock(mutex_);
  executableChecks_.push_back(path);
  return programs_.contains(path);
}

void SimChildProcesses::installProgram(std::filesystem::path path, Program program) {
  std::lock_guard lock(mutex_);
  files_.erase(path);
  programs_[std::move(path)] = std::move(program);
}

void SimChildProcesses::placeFile(std::filesystem::path path) {
  std::lock_guard lock(mutex_);
  programs_.erase(path);
  files_.insert(std::move(path));
}

void SimChildProcesses::removeFile(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  programs_.erase(path);
  files_.erase(path);
}

std::vector<SimChildProcesses::Run> SimChildProcesses::runs() const {
  std::lock_guard lock(mutex_);
  return runs_;
}

std::vector<std::filesystem::path> SimChildProcesses::executableChecks() const {
  std::lock_guard lock(mutex_);
  return executableChecks_;
}

SimChildProcesses::Program SimChildProcesses::exitingWith(std::int32_t status,
                                                          std::string standardOutput) {
  return [status, output = std::move(standardOutput)](const std::vector<std::string>&, Duration) {
    return ChildProcessResult{status, std::vector<std::uint8_t>(output.begin(), output.end()),
                              false};
  };
}

SimChildProcesses::Program SimChildProcesses::timingOut() {
  return [](const std::vector<std::string>&, Duration) { return ChildProcessResult{-1, {}, true}; };
}

}  // namespace lumaro::platform
