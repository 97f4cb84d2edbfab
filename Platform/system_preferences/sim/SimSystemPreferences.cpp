#include "Platform/system_preferences/sim/SimSystemPreferences.h"

namespace lumaro::platform {

std::vector<std::string> SimSystemPreferences::keys(std::string_view domain) {
  std::vector<std::string> names;
  for (const auto& [key, value] : lookUp(current_, domain)) {
    names.push_back(key);
  }
  return names;
}

void SimSystemPreferences::setValue(std::string_view domain, std::string_view key,
                                    PropertyList value) {
  current_[std::string(domain)].insert_or_assign(std::string(key), std::move(value));
}

void SimSystemPreferences::removeValue(std::string_view domain, std::string_view key) {
  if (auto found = current_.find(domain); found != current_.end()) {
    if (auto entry = found->second.find(key); entry != found->second.end()) {
      found->second.erase(entry);
    }
  }
}

bool SimSystemPreferences::synchronize(std::string_view domain) {
  if (refusing_) {
    return false;
  }
  stored_.insert_or_assign(std::string(domain), lookUp(current_, domain));
  return true;
}

PropertyListDictionary SimSystemPreferences::values(std::string_view domain) const {
  return lookUp(current_, domain);
}

PropertyListDictionary SimSystemPreferences::storedValues(std::string_view domain) const {
  return lookUp(stored_, domain);
}

PropertyListDictionary SimSystemPreferences::lookUp(const Domains& domains,
                                                    std::string_view domain) {
  auto found = domains.find(domain);
  return found != domains.end() ? found->second : PropertyListDictionary{};
}

}  // namespace lumaro::platform
