#pragma once

// The run's private PulseAudio server as a test reaches it (scripts/test.sh starts one with
// scripts/pulseaudio-server.sh and sets LUMARO_TEST_PULSE_SERVER): its address, pactl against
// it, modules loaded for one test and unloaded after, and bounded waits for what real audio does
// in real time. Without a server every test that needs one skips with the reason given here.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace lumaro::test {

class PulseAudioTestServer {
 public:
  PulseAudioTestServer();

  bool available() const { return address_.has_value(); }
  const std::string& address() const { return *address_; }
  // Empty when the server is there.
  std::string skipReason() const;

  // Runs `pactl --server=<address> <arguments>`: its standard output, or nothing when it failed.
  std::optional<std::string> pactlOutput(const std::string& arguments) const;
  bool pactl(const std::string& arguments) const { return pactlOutput(arguments).has_value(); }
  // Loads a module ("module-sine-source rate=48000 ..."): its index, or nothing.
  std::optional<std::uint32_t> loadModule(const std::string& moduleAndArguments) const;
  void unloadModule(std::optional<std::uint32_t> module) const;

  // Polls every 10 ms until `done` holds or `bound` passes; gives `done()` at the end.
  static bool eventually(const std::function<bool()>& done, std::chrono::milliseconds bound);

 private:
  std::optional<std::string> address_;
};

}  // namespace lumaro::test
