#include "tests/support/PulseAudioTestServer.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace lumaro::test {

PulseAudioTestServer::PulseAudioTestServer() {
  if (const char* server = std::getenv("LUMARO_TEST_PULSE_SERVER"); server && *server) {
    address_ = server;
  }
}

std::string PulseAudioTestServer::skipReason() const {
  return available() ? std::string()
                     : "no private PulseAudio server: LUMARO_TEST_PULSE_SERVER is not set "
                       "(scripts/test.sh starts one with scripts/pulseaudio-server.sh)";
}

std::optional<std::string> PulseAudioTestServer::pactlOutput(const std::string& arguments) const {
  if (!available()) {
    return std::nullopt;
  }
  const std::string command = "pactl --server='" + *address_ + "' " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return std::nullopt;
  }
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    output += buffer;
  }
  const int status = pclose(pipe);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  return output;
}

std::optional<std::uint32_t> PulseAudioTestServer::loadModule(
    const std::string& moduleAndArguments) const {
  const auto output = pactlOutput("load-module " + moduleAndArguments);
  if (!output || output->empty()) {
    return std::nullopt;
  }
  char* end = nullptr;
  const unsigned long index = std::strtoul(output->c_str(), &end, 10);
  if (end == output->c_str()) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(index);
}

void PulseAudioTestServer::unloadModule(std::optional<std::uint32_t> module) const {
  if (module) {
    pactl("unload-module " + std::to_string(*module));
  }
}

bool PulseAudioTestServer::eventually(const std::function<bool()>& done,
                                      std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace lumaro::test
