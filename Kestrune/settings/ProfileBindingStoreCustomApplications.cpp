// The applications the user added for the open-application action; the scroll regions follow
// the list. Entries brought from another computer stay in the pending-transfer list until their
// accessibility target is recorded again here.

#include <algorithm>
#include <set>
#include <utility>

#include "Kestrune/keyboard/ScrollRegionTargetStore.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings/SettingsJson.h"
#include "Kestrune/settings/StoredJsonWriter.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace key = settings_key;
using lumaro::Uuid;

namespace {

// Writes the pending list without the id, sorted and without duplicates; entries of another
// spelling stay as they are.
void storePendingWithout(lumaro::platform::UserDefaults& defaults,
                         const std::vector<std::string>& pending, const Uuid& id) {
  std::set<std::string> kept(pending.begin(), pending.end());
  kept.erase(id.uuidString());
  defaults.set(key::portableTransferPendingApplications,
               std::vector<std::string>(kept.begin(), kept.end()));
}

}  // namespace

void ProfileBindingStore::observeCustomApplicationProfiles() {
  observe(customApplicationProfiles, [this](const std::vector<CustomApplicationProfile>& profiles) {
    services_.json.storeJson(key::customApplicationProfiles, encodedJson(profiles));
    services_.scrollRegionTargets.replace(scrollRegionTargets(profiles));
  });
}

std::optional<CustomApplicationProfile> ProfileBindingStore::customApplicationProfile(
    const std::optional<Uuid>& id) const {
  if (!id) {
    return std::nullopt;
  }
  const auto& profiles = customApplicationProfiles.get();
  auto found = std::ranges::find(profiles, *id, &CustomApplicationProfile::id);
  return found == profiles.end() ? std::nullopt : std::optional(*found);
}

Uuid ProfileBindingStore::addCustomApplicationProfile(const CustomApplicationProfile& profile) {
  auto profiles = customApplicationProfiles.get();
  profiles.push_back(profile);
  customApplicationProfiles = std::move(profiles);
  return profile.id;
}

void ProfileBindingStore::updateCustomApplicationProfile(const CustomApplicationProfile& profile) {
  auto profiles = customApplicationProfiles.get();
  auto found = std::ranges::find(profiles, profile.id, &CustomApplicationProfile::id);
  if (found == profiles.end()) {
    return;
  }
  const auto previousTarget = std::exchange(*found, profile).accessibilityTarget;
  customApplicationProfiles = std::move(profiles);
  // A target recorded here (new, or other than the one it had) ends a pending transfer.
  if (profile.accessibilityTarget && profile.accessibilityTarget != previousTarget) {
    markPortableApplicationVerified(profile.id);
  }
}

void ProfileBindingStore::removeCustomApplicationProfile(const Uuid& id) {
  auto profiles = customApplicationProfiles.get();
  if (std::erase_if(profiles, [&](const auto& profile) { return profile.id == id; }) == 0) {
    return;
  }
  customApplicationProfiles = std::move(profiles);
  // The list is rewritten only when it holds the id's exact upper-case text.
  const auto pending = portableTransferPendingApplications();
  if (std::ranges::find(pending, id.uuidString()) != pending.end()) {
    storePendingWithout(services_.defaults, pending, id);
  }
  portableTransferPendingChanged.emit();
}

void ProfileBindingStore::markPortableApplicationVerified(const Uuid& id) {
  // Written even when the id was not pending.
  storePendingWithout(services_.defaults, portableTransferPendingApplications(), id);
  portableTransferPendingChanged.emit();
}

std::vector<std::string> ProfileBindingStore::portableTransferPendingApplications() const {
  return services_.defaults.stringArray(key::portableTransferPendingApplications)
      .value_or(std::vector<std::string>{});
}

void ProfileBindingStore::restorePortableTransferPendingApplications(
    const std::vector<std::string>& pending) {
  services_.defaults.set(key::portableTransferPendingApplications, pending);
}

}  // namespace kestrune
