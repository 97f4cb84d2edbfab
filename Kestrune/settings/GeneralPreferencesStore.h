#pragma once

// The general preferences of the settings store: the language, the icon and the windows, the
// custom mapping switch, the Siri Remote and Chromecast remote switches, and the phone
// identities the user trusts. It owns their keys and is their one writer. The settings store
// owns it, installs the values it loaded and then lets it observe its properties. Main queue
// only.

#include <set>
#include <string>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/localization/AppLanguage.h"
#include "Kestrune/settings/AppIconIdentifier.h"

namespace lumaro::platform {
class UserDefaults;
}  // namespace lumaro::platform

namespace kestrune {

class GeneralPreferencesStore final {
 public:
  // The defaults outlive the store.
  explicit GeneralPreferencesStore(lumaro::platform::UserDefaults& defaults);
  GeneralPreferencesStore(const GeneralPreferencesStore&) = delete;
  GeneralPreferencesStore& operator=(const GeneralPreferencesStore&) = delete;

  // Language, icon, windows.
  lumaro::Published<AppLanguage> applicationLanguage{AppLanguage::system};
  lumaro::Published<AppIconIdentifier> appIconIdentifier{AppIconIdentifier::facetedDuck()};
  lumaro::Published<bool> showDockIcon{true};
  lumaro::Published<bool> showStatusBarIcon{true};
  lumaro::Published<bool> openMainWindowAtLaunch{true};
  lumaro::Published<bool> customMappingEnabled{false};

  // Remote drivers.
  lumaro::Published<bool> chromecastAllowSystemReservedKeys{false};
  // Written as the members in ascending order joined by ",".
  lumaro::Published<std::set<std::string>> chromecastSystemReservedExceptions;
  lumaro::Published<bool> siriRemoteScrollArrowReversed{false};
  lumaro::Published<bool> siriRemoteEnabled{false};
  lumaro::Published<bool> siriRemoteNeedsUserAction{false};
  lumaro::Published<bool> chromecastEnabled{true};
  lumaro::Published<bool> chromecastHCIButtonsEnabled{false};

  // Phone identities the user allowed; written as a sorted array.
  lumaro::Published<std::set<std::string>> trustedPhoneIdentityFingerprints;
  // Adds a phone identity; an empty fingerprint changes and writes nothing.
  void trustPhoneIdentity(const std::string& fingerprint);

  // Loading, in the settings store's order, installed without writes: the custom mapping switch
  // (or the older name's until it is next assigned), the language, icon and windows, and the
  // trusted phones. The remote switches are installed with the voice settings they are stored
  // among.
  void installStoredCustomMapping();
  void installStoredInterface();
  void installStoredTrustedPhones();
  // From here on every assignment writes its key.
  void observeStoredProperties();
  // The values under the keys another process changed, read again and assigned where they
  // differ.
  void adoptStoredChanges(const std::vector<std::string>& keys);

  // Everything published, for the settings store's relay of changes.
  template <class Visit>
  void forEachPublished(Visit visit) {
    visit(applicationLanguage, appIconIdentifier, showDockIcon, showStatusBarIcon,
          openMainWindowAtLaunch, customMappingEnabled, chromecastAllowSystemReservedKeys,
          chromecastSystemReservedExceptions, siriRemoteScrollArrowReversed, siriRemoteEnabled,
          siriRemoteNeedsUserAction, chromecastEnabled, chromecastHCIButtonsEnabled,
          trustedPhoneIdentityFingerprints);
  }

 private:
  lumaro::platform::UserDefaults& defaults_;
  // The writes of the properties; declared last so that they end first.
  std::vector<lumaro::Subscription> observers_;
};

}  // namespace kestrune
