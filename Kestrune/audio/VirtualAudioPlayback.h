#pragma once

// What the virtual audio output reports of the voice it plays: counters of buffers and samples,
// how a drain ended, the timing of one delivery's playback, and a snapshot of the output for
// diagnostics. Plain values; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Time.h"
#include "Kestrune/audio/AudioDeviceInfo.h"

namespace kestrune {

// Buffers and samples by what became of them. Every accepted buffer is scheduled, then played,
// interrupted (discarded by a stop or flush) or still pending, so scheduled = played +
// interrupted + pending.
struct VirtualAudioPlaybackCounters {
  std::int64_t scheduledBuffers = 0;
  std::int64_t scheduledSamples = 0;
  std::int64_t playedBuffers = 0;
  std::int64_t playedSamples = 0;
  std::int64_t interruptedBuffers = 0;
  std::int64_t interruptedSamples = 0;

  friend bool operator==(const VirtualAudioPlaybackCounters&,
                         const VirtualAudioPlaybackCounters&) = default;
};

// How a drain ended: its audio played (`normal`), or it was cut short (`forced`).
enum class VirtualAudioDrainOutcome {
  normal,
  forced,
};

// The playback of one delivery generation, as uptimes.
struct ATVVPlaybackTiming {
  // When its first and its latest buffer had played.
  std::optional<lumaro::MonotonicTime> firstPlayedAt;
  std::optional<lumaro::MonotonicTime> lastPlayedAt;
  // The longest wait of one of its batches between acceptance and scheduling on the engine.
  std::int64_t maxQueueWaitMilliseconds = 0;

  friend bool operator==(const ATVVPlaybackTiming&, const ATVVPlaybackTiming&) = default;
};

struct VirtualAudioOutputDiagnosticSnapshot {
  VirtualAudioDeviceDiagnosticKind selectedDeviceKind =
      VirtualAudioDeviceDiagnosticKind::unavailable;
  VirtualAudioDeviceDiagnosticKind actualDeviceKind = VirtualAudioDeviceDiagnosticKind::unavailable;
  bool engineRunning = false;
  bool playerPlaying = false;
  // Whether the output plays to the selected device; absent unless both devices are known.
  std::optional<bool> boundToSelectedDevice;
  // Of all deliveries, or of the one asked for.
  std::int64_t pendingBuffers = 0;
  std::int64_t pendingSamples = 0;
  VirtualAudioPlaybackCounters counters;

  friend bool operator==(const VirtualAudioOutputDiagnosticSnapshot&,
                         const VirtualAudioOutputDiagnosticSnapshot&) = default;
};

// Names one drain request, so that its maker can call off that request alone.
struct VirtualAudioDrainHandle {
  std::uint64_t value = 0;

  friend bool operator==(const VirtualAudioDrainHandle&, const VirtualAudioDrainHandle&) = default;
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::VirtualAudioDrainOutcome> {
  using K = kestrune::VirtualAudioDrainOutcome;
  static constexpr std::array entries{
      std::pair{K::normal, std::string_view("normal")},
      std::pair{K::forced, std::string_view("forced")},
  };
};
