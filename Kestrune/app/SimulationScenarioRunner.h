#pragma once

// Plays a scripted scenario (SimulationScenario.h) against the application on the simulated
// host: each remote is one device in the simulated Bluetooth, HID manager and HID event
// systems; buttons become the remote's input reports and, as the HID service's key mapping
// leaves them, native key events in the simulated session; the voice button opens the
// remote's microphone and streams a WAV file; expectations wait for log lines of the
// application or observations of the simulated desktop. Each step and check is printed, and a
// report (with the voice bytes sent) is written to the report folder before the last step quits.
// Main queue only, except logLine().

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Foundation/Expected.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/app/scenario/SimulationScenario.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/bluetooth/sim/WavAudio.h"
#include "Platform/hid_devices/HidDeviceLister.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro
namespace lumaro::platform {
class AudioHardware;
class HidDevice;
class SimAccessibility;
class SimAudioOutputEngineFactory;
class SimBluetoothLowEnergy;
class SimHidEventSystem;
class SimHidManagerSystem;
class SimInputSession;
class SimWorkspace;
class SimXiaomiVoiceRemote;
class UserDefaults;
}  // namespace lumaro::platform

namespace kestrune {

class ProfileBindingStore;
class VoiceToolStandIn;
struct Host;

// A scenario read with everything it needs from other files: the voice of each voice step.
struct PreparedScenario {
  std::filesystem::path file;
  SimulationScenario scenario;
  std::map<std::size_t, lumaro::platform::VoiceClip> clips;  // by step index from 0
  std::map<std::size_t, std::filesystem::path> wavFiles;
};

// Reads and checks the scenario alone, without its WAV files; the refusal names the file and
// the step.
lumaro::Expected<SimulationScenario, std::string> readSimulationScenario(
    const std::filesystem::path& file);

// Reads the scenario and the WAV file of each voice step (in the scenario's folder); the refusal
// names the file and the step.
lumaro::Expected<PreparedScenario, std::string> prepareSimulationScenario(
    const std::filesystem::path& file);

// Writes the scenario's user-defaults values into the application's own domain and saves them.
void writeScenarioDefaults(const SimulationScenario& scenario,
                           lumaro::platform::UserDefaults& defaults);

// What the remote's HID device reports about itself: the Xiaomi remote's vendor and product, its
// serial number and name, and a location of its own.
lumaro::platform::HidDeviceProperties scenarioRemoteProperties(const ScenarioRemote& remote,
                                                               std::size_t index);

// Leaves the settings as onboarding leaves them for each remote that starts with a profile: a
// profile of its model that knows its Bluetooth identifier and its HID device's fingerprint, with
// the remote's bindings; the first one selected. The others are left for the application to
// register when they connect.
void seedScenarioRemotes(const SimulationScenario& scenario, ProfileBindingStore& profiles);

class SimulationScenarioRunner final {
 public:
  // The simulated families of the host the scenario plays on.
  struct Devices {
    lumaro::platform::SimBluetoothLowEnergy& bluetooth;
    lumaro::platform::SimHidManagerSystem& hid;
    lumaro::platform::SimHidEventSystem& hidEvents;
    lumaro::platform::SimInputSession& input;
    lumaro::platform::SimWorkspace& workspace;
    lumaro::platform::SimAccessibility& accessibility;
    // The voice played into the virtual device.
    lumaro::platform::AudioHardware& audioHardware;
    lumaro::platform::SimAudioOutputEngineFactory& audioOutput;

    // The simulated families of a simulated host; absent for another host.
    static std::optional<Devices> of(const Host& host);
  };
  struct Outputs {
    std::filesystem::path reportFolder;
    std::function<void(const std::string&)> print;  // one line
    std::function<void()> quit;                     // the last step
  };

  SimulationScenarioRunner(PreparedScenario prepared, Devices devices, lumaro::MainQueue& queue,
                           Outputs outputs);
  ~SimulationScenarioRunner();
  SimulationScenarioRunner(const SimulationScenarioRunner&) = delete;
  SimulationScenarioRunner& operator=(const SimulationScenarioRunner&) = delete;

  // Installs the scenario's applications and plays the first step.
  void start();
  // A line the application logged; any thread.
  void logLine(const std::string& line);
  // Every check so far passed, and no step failed.
  bool passed() const { return failures_ == 0; }
  bool finished() const { return finished_; }
  // The observations of the simulated desktop so far, one line each.
  const std::vector<std::string>& observations() const { return observations_; }

  // How long a voice step waits for the host to open the remote's microphone.
  static constexpr lumaro::Duration kMicrophoneWait = lumaro::fromSeconds(5);
  static constexpr lumaro::Duration kPollInterval = lumaro::fromMilliseconds(10);

 private:
  struct AttachedRemote;
  struct CheckResult {
    std::size_t step = 0;
    bool passed = false;
    std::string text;
  };

  void scheduleStep(std::size_t index);
  void runStep(std::size_t index);
  void poll();
  void finishStep();
  void fail(const std::string& why);
  void check(bool passed, const std::string& text);
  void collectObservations();
  bool seen(const scenario::Expect& expect);
  void pressButton(AttachedRemote& remote, RemoteButton button, bool down);
  void pressUsage(AttachedRemote& remote, std::uint64_t usageCode, bool down);
  void injectNativeKey(AttachedRemote& remote, std::uint64_t usageCode, bool down);
  std::vector<float> playedVoice() const;
  void writePlayedVoice();
  void writeReport();
  std::string describe(std::size_t index) const;

  PreparedScenario prepared_;
  Devices devices_;
  lumaro::MainQueue& queue_;
  Outputs outputs_;
  std::map<std::string, std::unique_ptr<AttachedRemote>> remotes_;
  // The focused field of the frontmost application, and the voice tool typing into it.
  std::optional<lumaro::platform::AccessibilityElement> field_;
  std::unique_ptr<VoiceToolStandIn> voiceTool_;
  std::size_t current_ = 0;
  // The check that runs on each poll while the current step waits; true when it is done.
  std::function<bool()> waiting_;
  lumaro::MonotonicTime deadline_{};
  std::vector<std::string> observations_;
  std::size_t deliveredSeen_ = 0;
  std::size_t opensSeen_ = 0;
  std::vector<CheckResult> checks_;
  std::map<std::size_t, std::filesystem::path> sentFiles_;
  // Where each voice step's audio starts among the samples played into the virtual device.
  std::map<std::size_t, std::size_t> playedFrom_;
  std::map<std::size_t, std::filesystem::path> playedFiles_;
  int failures_ = 0;
  bool finished_ = false;
  mutable std::mutex linesLock_;
  std::vector<std::string> lines_;  // under linesLock_
  lumaro::TimerSlot stepTimer_;
  lumaro::TimerSlot pollTimer_;
};

// Passes every line on to the application's log and echoes it to standard error; keeps the
// lines until a runner is attached and then hands them, and every later one, to it. Any thread.
class ScenarioLogTee final : public lumaro::LogSink {
 public:
  explicit ScenarioLogTee(lumaro::LogSink& next) : next_(next) {}
  void write(std::string line) override;
  // The runner takes the lines so far and every later one until detached.
  void attach(SimulationScenarioRunner& runner);
  void detach();

 private:
  lumaro::LogSink& next_;
  std::mutex lock_;
  std::vector<std::string> early_;              // under lock_
  SimulationScenarioRunner* runner_ = nullptr;  // under lock_
};

}  // namespace kestrune
