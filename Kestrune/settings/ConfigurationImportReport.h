#pragma once

// What a personalised configuration import dropped or neutralised, as the settings store's
// import reports it for the settings window's notice. Plain value; any thread.

#include <string>
#include <vector>

namespace kestrune {

// Both lists ascending; the keys without duplicates.
struct ConfigurationImportReport {
  std::vector<std::string> rejectedEntryStorageKeys;
  std::vector<std::string> applicationsMissingOnThisMac;
  friend bool operator==(const ConfigurationImportReport&,
                         const ConfigurationImportReport&) = default;
};

}  // namespace kestrune
