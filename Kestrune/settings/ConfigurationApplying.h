#pragma once

// What the configuration import and the snapshot restore assign alike. Used by the settings
// store's own files only; main queue, as the store.

namespace kestrune {

class AppSettings;
struct ConfigurationInterfacePreferences;

// Assigns the language, icon, window and voice-key preferences in this order, each absent
// optional one left as it is; every assignment publishes and writes its key.
void applyInterfacePreferences(AppSettings& settings,
                               const ConfigurationInterfacePreferences& preferences);

}  // namespace kestrune
