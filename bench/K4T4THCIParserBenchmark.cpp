// What one button notification record costs the HCI trace parser: a bound parser reads
// notifications on the button attribute whose usage changes every record (up, down, released in
// turn), so each is checked, reassembled, mapped and turns into edges. The trace carries up to
// 20,000 records a second, which leaves 50 us a record; prints p50 and p99 against that.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "AppleRemoteAudioCore/AppleRemotePacketLoggerRecord.h"
#include "Foundation/Bytes.h"
#include "Foundation/Time.h"
#include "Kestrune/chromecast_driver/K4T4THCIParser.h"
#include "bench/LatencyFigures.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRecords = 50000;
constexpr double kBudgetMicroseconds = 50;

// An inbound record of one whole notification on connection 0x040, attribute 0x002B.
lumaro::Bytes notificationRecord(std::uint16_t usage) {
  const lumaro::Bytes acl = {0x40,
                             0x20,
                             0x09,
                             0x00,
                             0x05,
                             0x00,
                             0x04,
                             0x00,
                             0x1B,
                             0x2B,
                             0x00,
                             static_cast<std::uint8_t>(usage & 0xFF),
                             static_cast<std::uint8_t>(usage >> 8)};
  return lumaro::remoteaudio::packetLoggerRecord(lumaro::remoteaudio::kRecordTypeACLReceived, acl);
}

void notificationRecordCost(benchmark::State& state) {
  const lumaro::Bytes serial = lumaro::bytesOf("G0ABC12345");
  kestrune::K4T4THCIParser parser;
  parser.identify(serial);
  const lumaro::MonotonicTime start = lumaro::uptimeAt(std::chrono::seconds(100));
  parser.beginIdentityWindow(start);
  parser.consume(lumaro::fromHex("0000001400000000000000000240000700030004000a2a00").value(),
                 start);
  lumaro::Bytes response = lumaro::fromHex("0000001c00000000000000000340200f000b0004000b").value();
  response.insert(response.end(), serial.begin(), serial.end());
  parser.consume(response, start);
  if (parser.handle() != 0x040) {
    state.SkipWithError("the parser did not bind");
    return;
  }
  const std::array<lumaro::Bytes, 3> records = {notificationRecord(0x42), notificationRecord(0x43),
                                                notificationRecord(0)};
  std::vector<double> costs;
  costs.reserve(kRecords);
  std::size_t edges = 0;
  std::size_t next = 0;
  lumaro::MonotonicTime now = start;
  for (auto _ : state) {
    now += std::chrono::microseconds(50);
    const lumaro::Bytes& record = records[next++ % records.size()];
    const Clock::time_point begin = Clock::now();
    edges += parser.consume(record, now).size();
    costs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
  }
  benchmark::DoNotOptimize(edges);
  if (edges == 0) {
    state.SkipWithError("no edges");
    return;
  }
  lumaro::bench::recordLatencyFigures(state, costs);
}

BENCHMARK(notificationRecordCost)->Iterations(kRecords)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  lumaro::bench::RepetitionReporter reporter;
  if (!lumaro::bench::runRepeated(argc, argv, reporter)) {
    return 1;
  }
  lumaro::bench::printLatencyFigures(reporter, "notificationRecordCost",
                                     "HCI parser cost of a notification record",
                                     kBudgetMicroseconds);
  return 0;
}
