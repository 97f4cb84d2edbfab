#pragma once

// The voice sources that hold the voice key down, so that the key is pressed once when the first
// source starts streaming and released once when the last one stops. The coordinator owns the
// application's one latch and posts the key on the transitions it returns. Plain value; main
// queue only.

#include <optional>
#include <set>

namespace kestrune {

// What a change of the latch asks its owner to post.
enum class VoiceFunctionKeyTransition {
  press,    // the voice key down
  release,  // the voice key up
};

struct VoiceFunctionKeyLatch {
  enum class Owner {
    bluetooth,  // a Xiaomi voice remote
    appleRemote,
    chromecast,
    mobile,  // phone, watch and web remotes
  };

  std::set<Owner> owners;

  // The owner starts (`streaming`) or stops streaming voice. Asks for a press only when the owner
  // is the first to hold the key, and for a release only when the last holder stops; a repeated
  // start or the stop of an owner that holds nothing changes nothing and asks for nothing. When
  // posting the key fails, the caller undoes the change itself.
  std::optional<VoiceFunctionKeyTransition> transition(bool streaming, Owner owner);

  friend bool operator==(const VoiceFunctionKeyLatch&, const VoiceFunctionKeyLatch&) = default;
};

}  // namespace kestrune
