#pragma once

// The rules by which the settings store folds remote profiles that stand for one remote: the
// mappings a new remote starts with, the merge of two profiles, which of two duplicates
// survives, the fold of a whole list by identity key, and whether the Bluetooth side and the
// HID side of one model may be the same remote. Pure functions of their arguments; any thread.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Uuid.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"

namespace kestrune {

// The outcome of folding a list of profiles by identity.
struct RemoteProfileDeduplicationResult {
  // One profile per identity key, where the first profile of that key stood.
  std::vector<RemoteDeviceProfile> profiles;
  // The selection given, moved to the absorbing profile when its own profile was absorbed.
  std::optional<lumaro::Uuid> selectedProfileID;
  // Each absorbed profile's identifier, mapped to the identifier of the profile that absorbed
  // it. Entries can chain (a to b, then b to c): follow them until an identifier that is no
  // key. Never a cycle, and no identifier maps to itself.
  std::map<lumaro::Uuid, lumaro::Uuid> replacements;
};

// The default single-click actions and nothing else, without interaction settings.
RemoteDeviceMappings defaultRemoteMappings();

// Whether mappings act as the default ones: the default single-click actions exactly, no
// shortcut, application, secondary binding or rapid-press entry for a known button, and either
// no interaction settings or the initial ones. Entries under texts that name no button count
// for nothing.
bool isDefaultRemoteMappings(const RemoteDeviceMappings& mappings);

// The primary, keeping its identifier and everything it has, completed from the secondary: a
// known model for an unknown one, the names and handles it lacks, a custom name when its own is
// blank (never a serial-like one, which would change its identity), and the secondary's
// mappings when its own are the defaults and the secondary's are not.
RemoteDeviceProfile mergingRemoteProfile(RemoteDeviceProfile primary,
                                         const RemoteDeviceProfile& secondary);

// 0 to 5: a known model counts 2, a non-blank custom name 1, mappings of its own 2.
int remoteProfileScore(const RemoteDeviceProfile& profile);

// Whether `candidate` survives over `other`, the first rule that decides: the one whose id
// alone is preferred, the selected one, the higher score, the candidate on a tie.
bool shouldKeepRemoteProfile(const RemoteDeviceProfile& candidate, const RemoteDeviceProfile& other,
                             const std::optional<lumaro::Uuid>& selectedProfileID,
                             const std::set<lumaro::Uuid>& preferredProfileIDs);

// Folds the profiles that share an identity key (RemoteDeviceIdentity::key) into one, in list
// order: each later profile is weighed against the entry merged so far, and the survivor,
// completed from the absorbed one, takes the entry's place.
RemoteProfileDeduplicationResult deduplicateRemoteProfiles(
    std::vector<RemoteDeviceProfile> profiles, std::optional<lumaro::Uuid> selectedProfileID,
    const std::set<lumaro::Uuid>& preferredProfileIDs);

// Whether a HID-side and a Bluetooth-side profile may describe one remote: no two different
// identity tokens, no two different non-blank system names, and equal custom names when both
// have one. Exact comparisons; a missing or blank value never conflicts.
bool complementaryProfilesMayDescribeTheSameRemote(const RemoteDeviceProfile& hidSide,
                                                   const RemoteDeviceProfile& bluetoothSide);

// "SETTINGS REMOTE_PROFILES phase=completed result=deduplicated removed=<n> remaining=<m>".
std::string deduplicatedLogLine(const RemoteProfileDeduplicationResult& result);

}  // namespace kestrune
