#pragma once

// Which Bluetooth peripherals a Xiaomi bridge may take: the advertised names of the Xiaomi voice
// remotes, the names of other makers' voice remotes that are turned away, and the rule that
// adopts, ignores or rejects one candidate. Pure functions; any thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "Foundation/EnumTable.h"
#include "Foundation/Uuid.h"

namespace kestrune {

namespace XiaomiVoiceRemoteNameMatcher {

// The name trimmed and lower-cased when it is one the Xiaomi voice remotes advertise; inner
// spaces, hyphens and underscores count as they are.
std::optional<std::string> recognizedName(const std::optional<std::string>& name);

}  // namespace XiaomiVoiceRemoteNameMatcher

namespace ForeignVoiceRemoteProduct {

// The name trimmed, lower-cased, with "_" and "-" read as spaces and runs of spaces as one;
// absent when nothing is left.
std::optional<std::string> normalized(const std::optional<std::string>& name);
// Another maker's voice remote (a Chromecast remote, a G10), however its name is spelled.
bool isForeign(const std::optional<std::string>& name);

}  // namespace ForeignVoiceRemoteProduct

// Where a candidate was found, as log lines name it after "source=".
enum class CandidateSource {
  // The peripheral the central still knows under the bridge's target identifier.
  targetIdentifier,
  // A peripheral the system has connected that offers the ATVV voice service.
  connectedPeripheral,
  // An advertisement heard while scanning.
  scan,
  // A peripheral that has just connected (only the foreign-name check applies).
  didConnect,
};

enum class CandidateRejection { foreignProduct, unnamed, unrecognizedName };
enum class CandidateIgnoreReason { identifierMismatch, noVoiceService };

// What the rule decides about one candidate.
struct CandidateVerdict {
  struct Adopt {
    friend bool operator==(const Adopt&, const Adopt&) = default;
  };
  // Left alone, not remembered.
  struct Ignore {
    CandidateIgnoreReason reason;
    friend bool operator==(const Ignore&, const Ignore&) = default;
  };
  // Remembered as rejected for the bridge's life.
  struct Reject {
    CandidateRejection reason;
    friend bool operator==(const Reject&, const Reject&) = default;
  };

  std::variant<Adopt, Ignore, Reject> value;

  friend bool operator==(const CandidateVerdict&, const CandidateVerdict&) = default;
};

struct Candidate {
  lumaro::Uuid identifier;
  // The advertised name for a scan result, else the peripheral's name.
  std::optional<std::string> name;
  CandidateSource source = CandidateSource::scan;
  // The advertisement listed the ATVV voice service (read for scan results only).
  bool advertisesVoiceService = false;
};

// The candidate rule: another maker's remote is rejected; a bridge with a target takes only
// that identifier, and one without takes a known identifier or a recognised name; other scan
// results without the voice service are ignored, and the rest rejected as unnamed or
// unrecognised. `isKnown` says whether the identifier is a remembered remote's.
CandidateVerdict judgeCandidate(const Candidate& candidate,
                                const std::optional<lumaro::Uuid>& targetIdentifier, bool isKnown);

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::CandidateSource> {
  using S = kestrune::CandidateSource;
  static constexpr std::array entries{
      std::pair{S::targetIdentifier, std::string_view("target_identifier")},
      std::pair{S::connectedPeripheral, std::string_view("connected_peripheral")},
      std::pair{S::scan, std::string_view("scan")},
      std::pair{S::didConnect, std::string_view("did_connect")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::CandidateRejection> {
  using R = kestrune::CandidateRejection;
  static constexpr std::array entries{
      std::pair{R::foreignProduct, std::string_view("foreign_product")},
      std::pair{R::unnamed, std::string_view("unnamed")},
      std::pair{R::unrecognizedName, std::string_view("unrecognized_name")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::CandidateIgnoreReason> {
  using R = kestrune::CandidateIgnoreReason;
  static constexpr std::array entries{
      std::pair{R::identifierMismatch, std::string_view("identifier_mismatch")},
      std::pair{R::noVoiceService, std::string_view("no_voice_service")},
  };
};
