#pragma once

// The lifecycle of the one companion or Mac-microphone voice session: which source runs, which
// one's stop drains the output, a restart asked for meanwhile, and the number of the current
// stop, which a drain completion must present. Plain values; main queue only.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "Foundation/EnumTable.h"

namespace kestrune {

// Where a voice session that no remote sends comes from; its raw value is the token log lines
// use.
enum class MobileVoiceSource {
  nearbyPhone,
  nearbyWatch,
  web,
  macMicrophone,
};

// The source's token, or "none" for no source.
std::string_view logToken(std::optional<MobileVoiceSource> source);

// The answer of beginStop.
struct MobileVoiceStopDisposition {
  // A stop of the source began; the generation is its number.
  struct Begin {
    std::uint64_t generation = 0;
    friend bool operator==(const Begin&, const Begin&) = default;
  };
  // The source's stop is already draining; true when this call dropped a pending restart.
  struct AlreadyStopping {
    bool cancelledRestart = false;
    friend bool operator==(const AlreadyStopping&, const AlreadyStopping&) = default;
  };
  // No session of the source runs.
  struct NotActive {
    friend bool operator==(const NotActive&, const NotActive&) = default;
  };

  using Value = std::variant<Begin, AlreadyStopping, NotActive>;

  template <class Case>
  requires std::is_constructible_v<Value, Case> MobileVoiceStopDisposition(Case disposition)
      : value(std::move(disposition)) {}

  Value value;

  friend bool operator==(const MobileVoiceStopDisposition&,
                         const MobileVoiceStopDisposition&) = default;
};

// The answer of completeStop.
struct MobileVoiceStopCompletion {
  // The stop is complete and a restart of the source was pending: the caller starts it again.
  struct Restart {
    MobileVoiceSource source = MobileVoiceSource::nearbyPhone;
    friend bool operator==(const Restart&, const Restart&) = default;
  };
  struct Finished {
    friend bool operator==(const Finished&, const Finished&) = default;
  };
  // The completion belongs to no current stop; nothing changed.
  struct Stale {
    friend bool operator==(const Stale&, const Stale&) = default;
  };

  using Value = std::variant<Restart, Finished, Stale>;

  template <class Case>
  requires std::is_constructible_v<Value, Case> MobileVoiceStopCompletion(Case completion)
      : value(std::move(completion)) {}

  Value value;

  friend bool operator==(const MobileVoiceStopCompletion&,
                         const MobileVoiceStopCompletion&) = default;
};

struct MobileVoiceLifecycleState {
  // Set by the voice road when a session of the source starts.
  std::optional<MobileVoiceSource> activeSource;
  // The source whose stop began and whose output drain has not completed.
  std::optional<MobileVoiceSource> stoppingSource;
  // A new start of the stopping source, asked for while its stop drains.
  std::optional<MobileVoiceSource> pendingRestartSource;
  // Counts begun stops, wrapping around.
  std::uint64_t stopGeneration = 0;

  MobileVoiceStopDisposition beginStop(MobileVoiceSource source);
  // `generation` is the one beginStop gave the stop that now completes.
  MobileVoiceStopCompletion completeStop(MobileVoiceSource source, std::uint64_t generation);

  friend bool operator==(const MobileVoiceLifecycleState&,
                         const MobileVoiceLifecycleState&) = default;
};

// The failures a finished mobile voice session counts: its refused and misrouted batches, and
// one more for a drain cut short by its deadline, except when the source starts again at once.
std::int64_t mobileVoiceSessionFailureCount(std::int64_t enqueueFailures,
                                            std::int64_t sourceMismatches, bool drainForced,
                                            bool restarting);

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::MobileVoiceSource> {
  using S = kestrune::MobileVoiceSource;
  static constexpr std::array entries{
      std::pair{S::nearbyPhone, std::string_view("iphone")},
      std::pair{S::nearbyWatch, std::string_view("watch")},
      std::pair{S::web, std::string_view("web")},
      std::pair{S::macMicrophone, std::string_view("mac_microphone")},
  };
};
