#pragma once

// Names of remotes: the normal form of a system name, the custom name derived from it (dropping
// the names a maker gives every unit), and the titles, order and de-duplication of the remote
// cards. Remote-supplied names are plain data here: never markup, never a format. Pure
// functions of their arguments; any thread.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Uuid.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"

namespace kestrune::RemoteDeviceNamePolicy {

using ModelNameFunction = std::function<std::string(const RemoteDeviceProfile&)>;
using SystemNameFunction = std::function<std::optional<std::string>(const RemoteDeviceProfile&)>;
using ConnectedFunction = std::function<bool(const RemoteDeviceProfile&)>;

// Line breaks and tabs become one space each, the ends are trimmed, the result is in NFC.
std::string normalizedName(std::string_view name);

// The custom name a system name gives a profile of the model: absent when there is nothing to
// apply; the empty text for a factory name, or for a Siri Remote whose system name is its
// serial number; otherwise the normalised name.
std::optional<std::string> customName(const std::optional<std::string>& systemName,
                                      XiaomiRemoteModel model,
                                      const std::optional<std::string>& serialNumber);

// The card title: the custom name (or, for an unnamed profile, the default name), followed by
// " <n>" when other profiles of the list share it.
std::string displayName(const RemoteDeviceProfile& profile,
                        std::span<const RemoteDeviceProfile> among, std::string_view defaultName);

// Model rank, model display name, system name (empty last), then the lower-case identifier.
std::vector<RemoteDeviceProfile> sortedForCards(std::span<const RemoteDeviceProfile> profiles,
                                                const ModelNameFunction& modelName,
                                                const SystemNameFunction& systemName);

// One card per remote serial number, where the first profile with that serial stands, showing
// the first connected one; every profile sharing the selected profile's serial keeps its card.
std::vector<RemoteDeviceProfile> cardsWithoutRepeatedSerial(
    std::span<const RemoteDeviceProfile> profiles, std::optional<lumaro::Uuid> selectedProfileID,
    const ConnectedFunction& isConnected, const SystemNameFunction& systemName);

// The locale-independent key by which card names are ordered: transliterated to Latin, without
// diacritics, folded in case and width, white space runs made single spaces.
std::string cardSortKey(const std::optional<std::string>& name);

}  // namespace kestrune::RemoteDeviceNamePolicy
