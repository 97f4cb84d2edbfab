#pragma once

// The system-wide preference domains that daemons read (for any user and any host): a domain's
// keys, setting and removing a value, and synchronising the domain to its storage. Backends:
// SimSystemPreferences (in memory, with a refusing synchronise) and PlistFileSystemPreferences
// (one binary property-list file per domain in a folder). One thread at a time.

#include <string>
#include <string_view>
#include <vector>

#include "Platform/defaults/PropertyList.h"

namespace lumaro::platform {

class SystemPreferences {
 public:
  virtual ~SystemPreferences() = default;

  // Every operation takes a domain name that passes isUsableDomainName(); callers check.

  // The domain's keys, in key order; none for a domain that holds nothing.
  virtual std::vector<std::string> keys(std::string_view domain) = 0;
  // Changes the domain in memory; the change reaches storage at synchronize().
  virtual void setValue(std::string_view domain, std::string_view key, PropertyList value) = 0;
  virtual void removeValue(std::string_view domain, std::string_view key) = 0;
  // Writes the domain to its storage; false when that was refused.
  virtual bool synchronize(std::string_view domain) = 0;
};

}  // namespace lumaro::platform
