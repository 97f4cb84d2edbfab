#include "Kestrune/app/SimulationScenarioRunner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/json/Json.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/app/VoiceToolStandIn.h"
#include "Kestrune/remote_buttons/HIDKeyMappingService.h"
#include "Kestrune/remote_buttons/RemoteVoiceFunctionMapper.h"
#include "Kestrune/remote_profiles/HIDRemoteFingerprint.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/audio/AudioHardware.h"
#include "Platform/audio/DunsaloDevice.h"
#include "Platform/audio/sim/SimAudioOutputEngine.h"
#include "Platform/bluetooth/sim/SimBluetoothLowEnergy.h"
#include "Platform/bluetooth/sim/SimXiaomiVoiceRemote.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/events/InputEvent.h"
#include "Platform/events/sim/SimInputSession.h"
#include "Platform/hid_event_system/sim/SimHidEventSystem.h"
#include "Platform/hid_manager/sim/SimHidManagerSystem.h"
#include "Platform/text/Utf16.h"
#include "Platform/workspace/sim/SimWorkspace.h"

namespace kestrune {

namespace fs = std::filesystem;
using lumaro::json::Json;
using lumaro::platform::PropertyList;

namespace {

constexpr std::int64_t kXiaomiVendor = 0x2717;
constexpr std::int64_t kXiaomiProduct = 0x32B8;
constexpr std::uint32_t kButtonReportID = 1;

PropertyList propertyListOf(const Json& value) {
  if (value.is_boolean()) {
    return PropertyList(value.get<bool>());
  }
  if (value.is_number_integer()) {
    return PropertyList(value.get<std::int64_t>());
  }
  if (value.is_number()) {
    return PropertyList(value.get<double>());
  }
  if (value.is_string()) {
    return PropertyList(value.get<std::string>());
  }
  if (value.is_array()) {
    lumaro::platform::PropertyListArray array;
    for (const Json& item : value) {
      array.push_back(propertyListOf(item));
    }
    return PropertyList(std::move(array));
  }
  lumaro::platform::PropertyListDictionary dictionary;
  for (const auto& [key, item] : value.items()) {
    dictionary.emplace(key, propertyListOf(item));
  }
  return PropertyList(std::move(dictionary));
}

// Where the simulated desktop keeps a scenario's application.
fs::path applicationLocation(const ScenarioApplication& application) {
  return fs::path("/Applications") / (application.name + ".app");
}

std::string hexFlags(std::uint64_t flags) {
  std::ostringstream text;
  text << "0x" << std::hex << flags;
  return text.str();
}

// One line per event that reached the session: what a listening application sees.
std::string observationOf(const lumaro::platform::InputEvent& event) {
  using lumaro::platform::EventType;
  std::string kind;
  switch (event.type) {
    case EventType::keyDown:
      kind = "KEY down";
      break;
    case EventType::keyUp:
      kind = "KEY up";
      break;
    case EventType::flagsChanged:
      kind = "KEY flags";
      break;
    case EventType::systemDefined:
      kind = "SYSTEM KEY";
      break;
    case EventType::scrollWheel:
      kind = "SCROLL";
      break;
    default:
      kind = "EVENT type=" + std::to_string(event.type);
      break;
  }
  return kind + " code=" + std::to_string(event.keyCode()) + " flags=" + hexFlags(event.flags) +
         (event.integerValue(lumaro::platform::EventField::sourceUserData) != 0 ? " marked"
                                                                                : " unmarked");
}

}  // namespace

struct SimulationScenarioRunner::AttachedRemote {
  const ScenarioRemote* setup = nullptr;
  std::size_t index = 0;
  std::unique_ptr<lumaro::platform::SimXiaomiVoiceRemote> voice;
  std::shared_ptr<lumaro::platform::HidDevice> device;
  lumaro::platform::SimHidEventSystem::ServiceHandle service = 0;
  std::set<std::uint16_t> heldUsages;
};

lumaro::Expected<SimulationScenario, std::string> readSimulationScenario(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) {
    return lumaro::unexpected(file.string() + ": cannot be read");
  }
  const std::string text((std::istreambuf_iterator<char>(stream)),
                         std::istreambuf_iterator<char>());
  auto scenario = parseSimulationScenario(text);
  if (!scenario) {
    return lumaro::unexpected(scenario.error().description(file));
  }
  return std::move(*scenario);
}

lumaro::Expected<PreparedScenario, std::string> prepareSimulationScenario(const fs::path& file) {
  auto scenario = readSimulationScenario(file);
  if (!scenario) {
    return lumaro::unexpected(std::move(scenario.error()));
  }
  PreparedScenario prepared{file, std::move(*scenario), {}, {}};
  for (std::size_t i = 0; i < prepared.scenario.steps.size(); ++i) {
    const auto* voice = std::get_if<scenario::Voice>(&prepared.scenario.steps[i].action);
    if (!voice) {
      continue;
    }
    const fs::path wav = file.parent_path() / voice->wav;
    auto clip = lumaro::platform::readWav(wav).and_then(
        [](lumaro::platform::PcmAudio audio) { return lumaro::platform::makeVoiceClip(audio); });
    if (!clip) {
      return lumaro::unexpected(ScenarioError{
          i + 1, "voice: " + wav.string() + ": " + lumaro::platform::describe(clip.error())}
                                    .description(file));
    }
    prepared.clips.emplace(i, std::move(*clip));
    prepared.wavFiles.emplace(i, wav);
  }
  return prepared;
}

void writeScenarioDefaults(const SimulationScenario& scenario,
                           lumaro::platform::UserDefaults& defaults) {
  for (const ScenarioDefault& entry : scenario.defaults) {
    if (const auto value = lumaro::json::parse(entry.json)) {
      defaults.set(entry.key, propertyListOf(*value));
    }
  }
  (void)defaults.synchronize();
}

lumaro::platform::HidDeviceProperties scenarioRemoteProperties(const ScenarioRemote& remote,
                                                               std::size_t index) {
  lumaro::platform::HidDeviceProperties device;
  device.properties.emplace("VendorID", kXiaomiVendor);
  device.properties.emplace("ProductID", kXiaomiProduct);
  device.properties.emplace("SerialNumber", remote.serial);
  device.properties.emplace("Product", remote.advertisedName);
  device.properties.emplace("Transport", std::string("Bluetooth Low Energy"));
  device.properties.emplace("LocationID", static_cast<std::int64_t>(0x1000 + index));
  return device;
}

void seedScenarioRemotes(const SimulationScenario& scenario, ProfileBindingStore& profiles) {
  std::optional<lumaro::Uuid> first;
  for (std::size_t i = 0; i < scenario.remotes.size(); ++i) {
    const ScenarioRemote& remote = scenario.remotes[i];
    if (!remote.profile) {
      continue;
    }
    const lumaro::Uuid id = profiles.registerBluetoothRemote(remote.bluetoothIdentifier);
    if (const auto fingerprint = hidRemoteFingerprint(scenarioRemoteProperties(remote, i))) {
      profiles.bindHIDFingerprint(*fingerprint, id);
    }
    profiles.updateRemoteProfileModel(id, remote.model);
    profiles.updateRemoteProfileSystemName(id, remote.advertisedName, remote.serial);
    profiles.updateRemoteProfileHardwareIdentity(id, remote.serial);
    // A profile's bindings change through the selected profile's tables.
    profiles.selectRemoteProfile(id);
    for (const ScenarioBinding& binding : remote.bindings) {
      profiles.setAction(binding.action, binding.button, binding.trigger);
    }
    first = first.value_or(id);
  }
  if (first) {
    profiles.selectRemoteProfile(*first);
  }
}

std::optional<SimulationScenarioRunner::Devices> SimulationScenarioRunner::Devices::of(
    const Host& host) {
  using namespace lumaro::platform;
  auto* bluetooth = dynamic_cast<SimBluetoothLowEnergy*>(host.bluetooth.get());
  auto* hid = dynamic_cast<SimHidManagerSystem*>(host.hidManagers.get());
  auto* hidEvents = dynamic_cast<SimHidEventSystem*>(host.hidEventSystem.get());
  auto* input = dynamic_cast<SimInputSession*>(host.inputEvents.get());
  auto* workspace = dynamic_cast<SimWorkspace*>(host.workspace.get());
  auto* accessibility = dynamic_cast<SimAccessibility*>(host.accessibility.get());
  auto* audioOutput = dynamic_cast<SimAudioOutputEngineFactory*>(host.audioOutputEngines.get());
  if (!bluetooth || !hid || !hidEvents || !input || !workspace || !accessibility ||
      host.audioHardware == nullptr || !audioOutput) {
    return std::nullopt;
  }
  return Devices{*bluetooth, *hid,           *hidEvents,          *input,
                 *workspace, *accessibility, *host.audioHardware, *audioOutput};
}

SimulationScenarioRunner::SimulationScenarioRunner(PreparedScenario prepared, Devices devices,
                                                   lumaro::MainQueue& queue, Outputs outputs)
    : prepared_(std::move(prepared)),
      devices_(devices),
      queue_(queue),
      outputs_(std::move(outputs)) {}

SimulationScenarioRunner::~SimulationScenarioRunner() {
  stepTimer_.cancel();
  pollTimer_.cancel();
  voiceTool_.reset();
}

void SimulationScenarioRunner::start() {
  for (std::size_t i = 0; i < prepared_.scenario.applications.size(); ++i) {
    const ScenarioApplication& application = prepared_.scenario.applications[i];
    devices_.workspace.installApplication(application.bundleIdentifier,
                                          applicationLocation(application));
  }
  outputs_.print("SCENARIO START file=" + prepared_.file.string() +
                 " steps=" + std::to_string(prepared_.scenario.steps.size()));
  pollTimer_.replace(queue_.scheduleRepeating(kPollInterval, kPollInterval, [this] { poll(); }));
  scheduleStep(0);
}

void SimulationScenarioRunner::logLine(const std::string& line) {
  std::lock_guard lock(linesLock_);
  lines_.push_back(line);
}

void SimulationScenarioRunner::scheduleStep(std::size_t index) {
  current_ = index;
  stepTimer_.replace(
      queue_.postAfter(prepared_.scenario.steps[index].delay, [this, index] { runStep(index); }));
}

std::string SimulationScenarioRunner::describe(std::size_t index) const {
  return "step=" + std::to_string(index + 1) +
         " do=" + std::string(actionName(prepared_.scenario.steps[index].action));
}

void SimulationScenarioRunner::runStep(std::size_t index) {
  const ScenarioAction& action = prepared_.scenario.steps[index].action;
  std::string line = "STEP " + describe(index);
  waiting_ = nullptr;
  if (const auto* attach = std::get_if<scenario::Attach>(&action)) {
    const ScenarioRemote& setup = *prepared_.scenario.remote(attach->remote);
    auto remote = std::make_unique<AttachedRemote>();
    remote->setup = &setup;
    remote->index = static_cast<std::size_t>(&setup - prepared_.scenario.remotes.data());
    std::string modelNumber(lumaro::toRaw(setup.model));
    for (char& c : modelNumber) {
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    remote->voice = std::make_unique<lumaro::platform::SimXiaomiVoiceRemote>(
        devices_.bluetooth,
        lumaro::platform::SimXiaomiVoiceRemote::Setup{.identifier = setup.bluetoothIdentifier,
                                                      .name = setup.advertisedName,
                                                      .advertisedName = setup.advertisedName,
                                                      .bonded = setup.bonded,
                                                      .modelNumber = modelNumber});
    remote->service =
        devices_.hidEvents.addKeyboardService(0x1000 + remote->index, kXiaomiVendor, kXiaomiProduct,
                                              static_cast<std::int64_t>(0x1000 + remote->index));
    remote->device = devices_.hid.attachRemote(scenarioRemoteProperties(setup, remote->index));
    line += " remote=" + setup.name + " model=" + std::string(lumaro::toRaw(setup.model));
    remotes_[setup.name] = std::move(remote);
  } else if (const auto* detach = std::get_if<scenario::Detach>(&action)) {
    auto found = remotes_.find(detach->remote);
    devices_.hid.removeRemote(found->second->device);
    devices_.hidEvents.removeService(found->second->service);
    found->second->voice->powerOff();
    remotes_.erase(found);
    line += " remote=" + detach->remote;
  } else if (const auto* button = std::get_if<scenario::Button>(&action)) {
    AttachedRemote& remote = *remotes_.at(button->remote);
    line += " remote=" + button->remote + " button=" + std::string(lumaro::toRaw(button->button));
    if (button->motion != scenario::ButtonMotion::release) {
      pressButton(remote, button->button, true);
    }
    if (button->motion != scenario::ButtonMotion::press) {
      pressButton(remote, button->button, false);
    }
  } else if (const auto* voice = std::get_if<scenario::Voice>(&action)) {
    AttachedRemote& remote = *remotes_.at(voice->remote);
    const auto& clip = prepared_.clips.at(index);
    line += " remote=" + voice->remote + " wav=" + prepared_.wavFiles.at(index).string() +
            " samples=" + std::to_string(clip.audio.samples.size());
    // The voice key goes down, the remote asks the host to open its microphone and streams
    // once it is open; the key comes up when the audio has gone out.
    const std::size_t sentBefore = remote.voice->audioSent().size();
    voiceTool_.reset();
    if (voice->phrase && field_) {
      std::vector<float> spoken;
      spoken.reserve(clip.audio.samples.size());
      for (const std::int16_t sample : clip.audio.samples) {
        spoken.push_back(static_cast<float>(sample) / 32767.0F);
      }
      voiceTool_ = std::make_unique<VoiceToolStandIn>(
          queue_, devices_.input, devices_.accessibility, *field_,
          VoiceToolStandIn::Setup{.phrase = *voice->phrase,
                                  .played = [this] { return playedVoice(); },
                                  .voiceLength = VoiceToolStandIn::trimmedLength(spoken)});
    }
    playedFrom_[index] = playedVoice().size();
    pressUsage(remote, RemoteVoiceFunctionMapper::kVoiceKeyUsage, true);
    remote.voice->askToOpenMicrophone();
    deadline_ = queue_.clock().uptime() + kMicrophoneWait;
    waiting_ = [this, &remote, &clip, index, sentBefore, streaming = false]() mutable {
      if (!streaming) {
        if (!remote.voice->isStreaming()) {
          if (queue_.clock().uptime() >= deadline_) {
            fail("the host never opened the remote's microphone");
            return true;
          }
          return false;
        }
        streaming = true;
        remote.voice->streamAudio(clip.adpcm);
        remote.voice->finishStream();
        return false;
      }
      if (remote.voice->isStreaming() || remote.voice->queuedAudioBytes() > 0) {
        return false;
      }
      pressUsage(remote, RemoteVoiceFunctionMapper::kVoiceKeyUsage, false);
      const auto& sent = remote.voice->audioSent();
      const fs::path file =
          outputs_.reportFolder / ("voice-step" + std::to_string(index + 1) + ".adpcm");
      std::error_code error;
      fs::create_directories(outputs_.reportFolder, error);
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(sent.data() + sentBefore),
                static_cast<std::streamsize>(sent.size() - sentBefore));
      if (!out.flush()) {
        fail("the sent voice could not be written to " + file.string());
        return true;
      }
      sentFiles_.emplace(index, file);
      outputs_.print("VOICE SENT step=" + std::to_string(index + 1) + " bytes=" +
                     std::to_string(sent.size() - sentBefore) + " file=" + file.string());
      return true;
    };
  } else if (const auto* frontmost = std::get_if<scenario::Frontmost>(&action)) {
    const auto pid = static_cast<std::int32_t>(5000 + index);
    std::optional<std::string> name;
    for (const ScenarioApplication& application : prepared_.scenario.applications) {
      if (application.bundleIdentifier == frontmost->application) {
        name = application.name;
      }
    }
    devices_.workspace.launchApplication(
        lumaro::platform::RunningApplication{pid, frontmost->application, name});
    devices_.workspace.activateApplication(pid);
    line += " application=" + frontmost->application;
    field_.reset();
    if (frontmost->field) {
      line += " field=" + *frontmost->field;
      // An empty text field with the caret in it, focused.
      field_ = devices_.accessibility.addElement(
          pid, {{"AXRole", lumaro::platform::AccessibilityValue{std::string("AXTextArea")}},
                {"AXTitle", lumaro::platform::AccessibilityValue{*frontmost->field}},
                {"AXValue", lumaro::platform::AccessibilityValue{std::string()}},
                {"AXSelectedTextRange",
                 lumaro::platform::AccessibilityValue{lumaro::platform::text::Utf16Range{0, 0}}}});
      devices_.accessibility.focus(*field_);
    }
  } else if (const auto* expect = std::get_if<scenario::Expect>(&action)) {
    line += std::string(expect->source == scenario::ExpectSource::logLine ? " line="
                                                                          : " observation=") +
            expect->text + (expect->absent ? " absent" : "");
    if (expect->absent) {
      collectObservations();
      outputs_.print(line);
      check(!seen(*expect), describe(index) + " absent: " + expect->text);
      if (!finished_) {
        finishStep();
      }
      return;
    }
    deadline_ = queue_.clock().uptime() + expect->within;
    waiting_ = [this, expect = *expect, index] {
      if (seen(expect)) {
        check(true, describe(index) + " seen: " + expect.text);
        return true;
      }
      if (queue_.clock().uptime() >= deadline_) {
        check(false, describe(index) + " not seen within " +
                         std::to_string(lumaro::toSeconds(expect.within)) + " s: " + expect.text);
        return true;
      }
      return false;
    };
  } else if (std::holds_alternative<scenario::Quit>(action)) {
    outputs_.print(line);
    finished_ = true;
    pollTimer_.cancel();
    writePlayedVoice();
    writeReport();
    outputs_.print(std::string("SCENARIO ") + (passed() ? "PASSED" : "FAILED") + " checks=" +
                   std::to_string(checks_.size()) + " failures=" + std::to_string(failures_));
    outputs_.quit();
    return;
  }
  outputs_.print(line);
  if (!waiting_) {
    finishStep();
  }
}

void SimulationScenarioRunner::poll() {
  collectObservations();
  if (waiting_ && waiting_()) {
    waiting_ = nullptr;
    if (!finished_) {
      finishStep();
    }
  }
}

void SimulationScenarioRunner::finishStep() {
  if (current_ + 1 < prepared_.scenario.steps.size()) {
    scheduleStep(current_ + 1);
  }
}

void SimulationScenarioRunner::check(bool passed, const std::string& text) {
  checks_.push_back({current_ + 1, passed, text});
  outputs_.print(std::string("CHECK ") + (passed ? "passed " : "failed ") + text);
  if (!passed) {
    fail(text);
  }
}

// A failed step ends the run at once: what follows would only fail for the same reason.
void SimulationScenarioRunner::fail(const std::string& why) {
  ++failures_;
  outputs_.print("SCENARIO STEP FAILED " + describe(current_) + ": " + why);
  finished_ = true;
  waiting_ = nullptr;
  stepTimer_.cancel();
  pollTimer_.cancel();
  writePlayedVoice();
  writeReport();
  outputs_.print("SCENARIO FAILED checks=" + std::to_string(checks_.size()) +
                 " failures=" + std::to_string(failures_));
  outputs_.quit();
}

void SimulationScenarioRunner::collectObservations() {
  const auto delivered = devices_.input.deliveredEvents();
  for (; deliveredSeen_ < delivered.size(); ++deliveredSeen_) {
    observations_.push_back(observationOf(delivered[deliveredSeen_]));
  }
  const auto opens = devices_.workspace.openRequests();
  for (; opensSeen_ < opens.size(); ++opensSeen_) {
    const fs::path& location = opens[opensSeen_].location;
    std::string bundle = "unknown";
    for (const ScenarioApplication& application : prepared_.scenario.applications) {
      if (location == applicationLocation(application)) {
        bundle = application.bundleIdentifier;
      }
    }
    observations_.push_back("OPEN application=" + bundle + " location=" + location.string());
  }
}

bool SimulationScenarioRunner::seen(const scenario::Expect& expect) {
  const auto contains = [&](const std::string& line) {
    return line.find(expect.text) != std::string::npos;
  };
  if (expect.source == scenario::ExpectSource::observation) {
    return std::any_of(observations_.begin(), observations_.end(), contains);
  }
  std::lock_guard lock(linesLock_);
  return std::any_of(lines_.begin(), lines_.end(), contains);
}

void SimulationScenarioRunner::pressButton(AttachedRemote& remote, RemoteButton button, bool down) {
  if (const auto usage = hidUsage(button)) {
    pressUsage(remote, hidUsageCode(0x07, *usage), down);
  }
}

void SimulationScenarioRunner::pressUsage(AttachedRemote& remote, std::uint64_t usageCode,
                                          bool down) {
  const auto usage = static_cast<std::uint16_t>(usageCode & 0xFFFF);
  if (down) {
    remote.heldUsages.insert(usage);
  } else {
    remote.heldUsages.erase(usage);
  }
  // Report 1: the usages of the keys that are down, 16 bits each, little-endian.
  std::vector<std::uint8_t> report;
  for (const std::uint16_t held : remote.heldUsages) {
    report.push_back(static_cast<std::uint8_t>(held & 0xFF));
    report.push_back(static_cast<std::uint8_t>(held >> 8));
  }
  report.resize(std::max<std::size_t>(report.size(), 6), 0);
  devices_.hid.simulateReport(
      remote.device, kButtonReportID, std::move(report),
      static_cast<std::uint64_t>(lumaro::sinceOrigin(queue_.clock().uptime()).count()));
  injectNativeKey(remote, usageCode, down);
}

// The key the system itself makes of the remote's key, as the HID service's key mapping
// leaves it: a usage mapped to 0 makes none.
void SimulationScenarioRunner::injectNativeKey(AttachedRemote& remote, std::uint64_t usageCode,
                                               bool down) {
  const auto mappings =
      usageMappings(devices_.hidEvents.property(remote.service, "UserKeyMapping"));
  if (const auto mapped = firstWithSource(mappings, usageCode)) {
    usageCode = mapped->destination;
  }
  if ((usageCode >> 32) != 0x07) {
    return;
  }
  const auto found = usageMap().find(static_cast<std::uint16_t>(usageCode & 0xFFFF));
  if (found == usageMap().end()) {
    return;
  }
  const auto native = nativeEvent(found->second);
  const auto* key = native ? std::get_if<KeyboardNativeEvent>(&*native) : nullptr;
  if (!key) {
    return;
  }
  lumaro::platform::InputEvent event;
  event.type = down ? lumaro::platform::EventType::keyDown : lumaro::platform::EventType::keyUp;
  event.setIntegerValue(lumaro::platform::EventField::keyboardKeycode, key->keyCode);
  devices_.input.injectNativeEvent(event);
}

std::vector<float> SimulationScenarioRunner::playedVoice() const {
  const auto devices = devices_.audioHardware.devices();
  for (const auto device : devices.value_or(std::vector<lumaro::platform::AudioObjectId>{})) {
    if (devices_.audioHardware.deviceUID(device).value_or("") ==
        lumaro::platform::kDunsaloDeviceUID) {
      return devices_.audioOutput.played(device);
    }
  }
  return {};
}

// What the virtual device played from each voice step on, up to the next one, as 16 kHz WAV.
void SimulationScenarioRunner::writePlayedVoice() {
  const std::vector<float> played = playedVoice();
  for (auto step = playedFrom_.begin(); step != playedFrom_.end(); ++step) {
    const auto next = std::next(step);
    const std::size_t end = next == playedFrom_.end() ? played.size() : next->second;
    lumaro::platform::PcmAudio audio{lumaro::platform::kVoiceSampleRate, {}};
    for (std::size_t i = std::min(step->second, end); i < end; ++i) {
      audio.samples.push_back(static_cast<std::int16_t>(
          std::clamp(std::lround(played[i] * 32767.0F), -32768L, 32767L)));
    }
    const fs::path file =
        outputs_.reportFolder / ("played-step" + std::to_string(step->first + 1) + ".wav");
    std::error_code error;
    fs::create_directories(outputs_.reportFolder, error);
    const lumaro::Bytes bytes = lumaro::platform::encodeWav(audio);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      continue;
    }
    playedFiles_[step->first] = file;
    std::string level = "unknown";
    for (const auto device : devices_.audioHardware.devices().value_or(
             std::vector<lumaro::platform::AudioObjectId>{})) {
      if (devices_.audioHardware.deviceUID(device).value_or("") ==
          lumaro::platform::kDunsaloDeviceUID) {
        if (const auto volume =
                devices_.audioHardware.volumeScalar(device, lumaro::platform::AudioScope::output)) {
          level = std::to_string(std::lround(*volume * 100));
        }
      }
    }
    outputs_.print("VOICE PLAYED step=" + std::to_string(step->first + 1) +
                   " file=" + file.string() + " rate=16000 level=" + level +
                   " samples=" + std::to_string(audio.samples.size()));
  }
}

void SimulationScenarioRunner::writeReport() {
  Json report = Json::object();
  report["scenario"] = prepared_.file.string();
  report["passed"] = passed();
  Json checks = Json::array();
  for (const CheckResult& result : checks_) {
    checks.push_back({{"step", result.step}, {"passed", result.passed}, {"text", result.text}});
  }
  report["checks"] = std::move(checks);
  Json voices = Json::array();
  for (const auto& [index, file] : sentFiles_) {
    voices.push_back(
        {{"step", index + 1},
         {"wav", prepared_.wavFiles.at(index).string()},
         {"sent", file.string()},
         {"played", playedFiles_.contains(index) ? playedFiles_.at(index).string() : std::string()},
         {"frameBytes", 120},
         {"phrase",
          std::get<scenario::Voice>(prepared_.scenario.steps[index].action).phrase.value_or("")}});
  }
  report["voice"] = std::move(voices);
  report["observations"] = observations_;
  std::error_code error;
  fs::create_directories(outputs_.reportFolder, error);
  std::ofstream out(outputs_.reportFolder / "scenario-report.json", std::ios::trunc);
  out << report.dump(2) << "\n";
}

void ScenarioLogTee::write(std::string line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  {
    std::lock_guard guard(lock_);
    if (runner_) {
      runner_->logLine(line);
    } else {
      early_.push_back(line);
    }
  }
  next_.write(std::move(line));
}

void ScenarioLogTee::attach(SimulationScenarioRunner& runner) {
  std::lock_guard guard(lock_);
  for (const std::string& line : std::exchange(early_, {})) {
    runner.logLine(line);
  }
  runner_ = &runner;
}

void ScenarioLogTee::detach() {
  std::lock_guard guard(lock_);
  runner_ = nullptr;
}

}  // namespace kestrune
