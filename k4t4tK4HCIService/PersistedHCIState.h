#pragma once

// The helper's journal record: whether a lease changed the system and what stood before it, kept
// as a binary property list whose keys are the field names (optional fields only when present).

#include <optional>
#include <span>

#include "Foundation/Bytes.h"

namespace lumaro::hci {

struct PersistedHCIState {
  // A lease changed the system and it has not been restored yet.
  bool active = false;
  // The preferences file existed before the lease, and its exact bytes.
  bool originalPlistPresent = false;
  std::optional<Bytes> originalPlistData = std::nullopt;
  // Whether the right existed before the lease (absent: a restore leaves the right alone), and
  // its definition then as a binary property list.
  std::optional<bool> originalAuthorizationRightPresent = std::nullopt;
  std::optional<Bytes> originalAuthorizationRightData = std::nullopt;
  // The original right has already been put back (after a seal).
  std::optional<bool> authorizationRestored = std::nullopt;

  friend bool operator==(const PersistedHCIState&, const PersistedHCIState&) = default;
};

Bytes encodePersistedHCIState(const PersistedHCIState& state);
// Absent for bytes that are not a property list of this record: the two Booleans present, every
// present field of its kind (a Boolean is a property-list Boolean only).
std::optional<PersistedHCIState> decodePersistedHCIState(std::span<const std::uint8_t> bytes);

}  // namespace lumaro::hci
