#pragma once

// System preference domains in memory: what each domain holds now and what it held at its last
// synchronisation, with a synchronise that can be made to refuse. One thread at a time.

#include <map>

#include "Platform/system_preferences/SystemPreferences.h"

namespace lumaro::platform {

class SimSystemPreferences final : public SystemPreferences {
 public:
  std::vector<std::string> keys(std::string_view domain) override;
  void setValue(std::string_view domain, std::string_view key, PropertyList value) override;
  void removeValue(std::string_view domain, std::string_view key) override;
  bool synchronize(std::string_view domain) override;

  // Every synchronisation from now on is refused (true) or accepted again (false).
  void refuseSynchronize(bool refusing) { refusing_ = refusing; }
  // The domain as it stands in memory, and as the last accepted synchronisation stored it.
  PropertyListDictionary values(std::string_view domain) const;
  PropertyListDictionary storedValues(std::string_view domain) const;

 private:
  using Domains = std::map<std::string, PropertyListDictionary, std::less<>>;
  static PropertyListDictionary lookUp(const Domains& domains, std::string_view domain);

  Domains current_;
  Domains stored_;
  bool refusing_ = false;
};

}  // namespace lumaro::platform
