#pragma once

// The switched state of the preferred input source monitor: the voice tool's input source made
// current for a voice session, the source to put back afterwards, and who still holds the switch.
// Plain value; main queue only, like its monitor.

#include <optional>
#include <set>
#include <string>

namespace kestrune {

struct ManagedInputSourceSession {
  enum class Owner {
    // The Fn key is down.
    functionKey,
    // A remote's voice session whose voice key is a modifier other than Fn.
    explicitVoice,
  };

  // The source current before the switch; none when it could not be read.
  std::optional<std::string> previousInputSourceID;
  // The voice tool's input source.
  std::string targetInputSourceID;
  // Never empty while the session exists.
  std::set<Owner> owners;
  // An explicit session whose target is not yet confirmed current.
  bool activationPending = false;

  friend bool operator==(const ManagedInputSourceSession&,
                         const ManagedInputSourceSession&) = default;
};

}  // namespace kestrune
