// How long an audio notification of a ready Xiaomi remote takes to reach the bridge's delegate
// as decoded samples: the simulated remote streams a long utterance (a 120-byte notification
// every 15 ms, 5 minutes of voice) to a profile bridge on the simulated host, with the stream's
// diagnostics and their probes running. Each sample is the time from handing the notification
// to the main queue until the delegate holds its samples, measured on the steady clock. Prints
// p50 and p99 and the p99 against the 1 ms budget a live stream allows one notification.
//
// The same through the whole coordinator: the application's object graph on the simulated host,
// the remote's stream accepted and its voice key down, each notification timed from handing it
// to the main queue until the main queue has run its work, which ends with the virtual output's
// enqueue taking the decoded samples. Printed against the same budget.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/app/Application.h"
#include "Kestrune/app/CoordinatorDependencies.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "Platform/audio/DunsaloDevice.h"
#include "Platform/audio/sim/SimAudioHardware.h"
#include "Platform/audio/sim/SimAudioOutputEngine.h"
#include "Platform/bluetooth/sim/SimBluetoothLowEnergy.h"
#include "Platform/bluetooth/sim/SimXiaomiVoiceRemote.h"
#include "Platform/crypto/RandomSource.h"
#include "bench/LatencyFigures.h"
#include "bench/SimCoordinatorRun.h"

namespace {

using Clock = std::chrono::steady_clock;
using kestrune::XiaomiBluetoothBridge;

constexpr int kNotifications = 20000;  // 15 ms each: 5 minutes of voice
constexpr double kBudgetMicroseconds = 1000;

// 64 notifications of 120 random ADPCM bytes, streamed over and over.
std::vector<lumaro::Bytes> audioNotifications() {
  std::mt19937 generator(31);
  std::vector<lumaro::Bytes> notifications(64, lumaro::Bytes(120));
  for (auto& notification : notifications) {
    std::generate(notification.begin(), notification.end(),
                  [&] { return static_cast<std::uint8_t>(generator()); });
  }
  return notifications;
}

// Notes when the samples of each notification arrive.
class ArrivalDelegate final : public kestrune::XiaomiBluetoothBridgeDelegate {
 public:
  void bluetoothBridgeDidChangeState(XiaomiBluetoothBridge&,
                                     const kestrune::BluetoothBridgeState&) override {}
  void bluetoothBridgeDeviceNameDidChange(XiaomiBluetoothBridge&) override {}
  void bluetoothBridgeDidStartVoice(XiaomiBluetoothBridge&) override {}
  void bluetoothBridgeDidStopVoice(XiaomiBluetoothBridge&) override {}
  void bluetoothBridgeDidDecode(XiaomiBluetoothBridge&,
                                std::span<const std::int16_t> samples) override {
    samplesSeen += samples.size();
    arrivedAt = Clock::now();
  }
  void bluetoothBridgeDidUpdateBatteryLevel(XiaomiBluetoothBridge&, std::optional<int>) override {}
  void bluetoothBridgeDidAdoptCandidate(XiaomiBluetoothBridge&, const lumaro::Uuid&) override {}
  void bluetoothBridgeDidIdentifyRemoteModel(XiaomiBluetoothBridge&,
                                             kestrune::XiaomiRemoteModel) override {}
  void bluetoothBridgeDidUpdatePowerState(XiaomiBluetoothBridge&,
                                          std::optional<kestrune::RemotePowerState>) override {}

  Clock::time_point arrivedAt;
  std::size_t samplesSeen = 0;
};

void notificationToDelegate(benchmark::State& state) {
  lumaro::VirtualMainQueue queue;
  lumaro::platform::SimBluetoothLowEnergy host(queue);
  lumaro::platform::SystemRandomSource random;
  kestrune::ATVVStreamCounter streams;
  kestrune::RemoteConnectionRecovery recovery;
  ArrivalDelegate delegate;
  const lumaro::Uuid identifier = *lumaro::Uuid::parse("5A1E0000-0000-4000-8000-0000000000B1");
  lumaro::platform::SimXiaomiVoiceRemote remote(host, {.identifier = identifier});
  XiaomiBluetoothBridge::Configuration configuration;
  configuration.targetIdentifier = identifier;
  XiaomiBluetoothBridge bridge({host, queue, random, streams}, delegate, std::move(configuration),
                               recovery);
  bridge.start(false);
  queue.advance(lumaro::fromSeconds(1));
  if (!bridge.state().is<kestrune::BluetoothBridgeState::Ready>()) {
    state.SkipWithError("the simulated remote did not become ready");
    return;
  }
  remote.startStream();
  queue.advance(lumaro::fromMilliseconds(1));

  const std::vector<lumaro::Bytes> notifications = audioNotifications();
  std::vector<double> latencies;
  latencies.reserve(kNotifications);
  std::size_t next = 0;
  for (auto _ : state) {
    queue.advance(lumaro::fromMilliseconds(15));  // the pace of a stream; probes run here
    remote.sendAudio(notifications[next++ % notifications.size()]);
    const Clock::time_point handedOver = Clock::now();
    queue.runDue();
    latencies.push_back(
        std::chrono::duration<double, std::micro>(delegate.arrivedAt - handedOver).count());
  }
  if (delegate.samplesSeen != latencies.size() * 240) {
    state.SkipWithError("notifications went undecoded");
    return;
  }
  lumaro::bench::recordLatencyFigures(state, latencies);
}

BENCHMARK(notificationToDelegate)->Iterations(kNotifications)->Unit(benchmark::kMicrosecond);

void notificationToOutput(benchmark::State& state) {
  lumaro::bench::SimCoordinatorRun coordinatorRun;
  lumaro::VirtualMainQueue& queue = coordinatorRun.queue;
  std::unique_ptr<kestrune::Host> host = coordinatorRun.makeHost();
  kestrune::Application application(std::move(host), lumaro::threadWorkQueues(), [] {});
  kestrune::AppSettings& settings = application.settings();
  settings.voiceAudio().voiceKeyMode = kestrune::VoiceKeyMode::rightOption;
  settings.voiceAudio().voiceFnTapModeEnabled = false;
  settings.voiceAudio().selectedAudioDeviceUID = std::string(lumaro::platform::kDunsaloDeviceUID);

  const lumaro::Uuid identifier = *lumaro::Uuid::parse("5A1E0000-0000-4000-8000-0000000000C3");
  lumaro::platform::SimXiaomiVoiceRemote remote(
      static_cast<lumaro::platform::SimBluetoothLowEnergy&>(*application.host().bluetooth),
      {.identifier = identifier, .modelNumber = "RC003"});
  auto model = std::make_unique<kestrune::BridgeAppModel>(kestrune::bridgeAppModelDependencies(
      application, coordinatorRun.workQueues.factory(), "bench-boot"));
  model->startIfNeeded();
  settings.profiles().registerBluetoothRemote(identifier);
  model->connectBluetoothIdentifier(identifier, false);
  coordinatorRun.run(lumaro::fromSeconds(2));
  remote.askToOpenMicrophone();
  coordinatorRun.run(lumaro::fromMilliseconds(100));
  if (!model->published().isStreaming.get()) {
    state.SkipWithError("the coordinator did not accept the remote's stream");
    return;
  }

  auto& engines = static_cast<lumaro::platform::SimAudioOutputEngineFactory&>(
      *application.host().audioOutputEngines);
  lumaro::platform::AudioObjectId dunsalo = 0;
  auto& hardware =
      static_cast<lumaro::platform::SimAudioHardware&>(*application.host().audioHardware);
  for (const auto device :
       hardware.devices().value_or(std::vector<lumaro::platform::AudioObjectId>{})) {
    if (hardware.deviceUID(device).value_or("") == lumaro::platform::kDunsaloDeviceUID) {
      dunsalo = device;
    }
  }
  const std::size_t playedBefore = engines.played(dunsalo).size();

  const std::vector<lumaro::Bytes> notifications = audioNotifications();
  std::vector<double> latencies;
  latencies.reserve(kNotifications);
  std::size_t next = 0;
  for (auto _ : state) {
    // The pace of a stream: the players and probes run here, off the clock.
    queue.advance(lumaro::fromMilliseconds(15));
    coordinatorRun.workQueues.runDue();
    queue.runDue();
    remote.sendAudio(notifications[next++ % notifications.size()]);
    const Clock::time_point handedOver = Clock::now();
    queue.runDue();
    latencies.push_back(
        std::chrono::duration<double, std::micro>(Clock::now() - handedOver).count());
  }
  coordinatorRun.run(lumaro::fromSeconds(1));
  if (engines.played(dunsalo).size() - playedBefore != latencies.size() * 240) {
    state.SkipWithError("notifications did not reach the output");
    return;
  }
  lumaro::bench::recordLatencyFigures(state, latencies);
  remote.stopStream();
  coordinatorRun.run(lumaro::fromSeconds(1));
  model.reset();
}

BENCHMARK(notificationToOutput)->Iterations(kNotifications)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  lumaro::bench::RepetitionReporter reporter;
  if (!lumaro::bench::runRepeated(argc, argv, reporter)) {
    return 1;
  }
  lumaro::bench::printLatencyFigures(reporter, "notificationToDelegate", "notification to delegate",
                                     kBudgetMicroseconds);
  lumaro::bench::printLatencyFigures(reporter, "notificationToOutput",
                                     "notification through the coordinator to the output",
                                     kBudgetMicroseconds);
  return 0;
}
