// How long an audio notification of a ready Xiaomi remote takes to reach the bridge's delegate
// as decoded samples: the simulated remote streams a long utterance (a 120-byte notification
// every 15 ms, 5 minutes of voice) to a profile bridge on the simulated host, with the stream's
// diagnostics and their probes running. Each sample is the time from handing the notification
// to the main queue until the delegate holds its samples, measured on the steady clock. Prints
// p50 and p99 and the p99 against the 1 ms budget a live stream allows one notification.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <span>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"
#include "Platform/bluetooth/sim/SimBluetoothLowEnergy.h"
#include "Platform/bluetooth/sim/SimXiaomiVoiceRemote.h"
#include "Platform/crypto/RandomSource.h"
#include "bench/LatencyFigures.h"

namespace {

using Clock = std::chrono::steady_clock;
using kestrune::XiaomiBluetoothBridge;

constexpr int kNotifications = 20000;  // 15 ms each: 5 minutes of voice
constexpr double kBudgetMicroseconds = 1000;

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
  XiaomiBluetoothBridge bridge({host, queue, random, streams}, &delegate, std::move(configuration),
                               recovery);
  bridge.start(false);
  queue.advance(lumaro::fromSeconds(1));
  if (!bridge.state().is<kestrune::BluetoothBridgeState::Ready>()) {
    state.SkipWithError("the simulated remote did not become ready");
    return;
  }
  remote.startStream();
  queue.advance(lumaro::fromMilliseconds(1));

  std::mt19937 generator(31);
  std::vector<lumaro::Bytes> notifications(64, lumaro::Bytes(120));
  for (auto& notification : notifications) {
    std::generate(notification.begin(), notification.end(),
                  [&] { return static_cast<std::uint8_t>(generator()); });
  }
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

}  // namespace

int main(int argc, char** argv) {
  lumaro::bench::RepetitionReporter reporter;
  if (!lumaro::bench::runRepeated(argc, argv, reporter)) {
    return 1;
  }
  lumaro::bench::printLatencyFigures(reporter, "notificationToDelegate", "notification to delegate",
                                     kBudgetMicroseconds);
  return 0;
}
