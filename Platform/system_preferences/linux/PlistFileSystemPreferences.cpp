#include "Platform/system_preferences/linux/PlistFileSystemPreferences.h"

#include "Foundation/files/HeldFolder.h"
#include "Platform/defaults/PropertyListXml.h"

namespace lumaro::platform {

PlistFileSystemPreferences::PlistFileSystemPreferences(std::filesystem::path folder,
                                                       const HeldFolders& folders,
                                                       FileWriter& writer)
    : folder_(std::move(folder)), folders_(folders), writer_(writer) {}

std::filesystem::path PlistFileSystemPreferences::domainFile(std::string_view domain) const {
  return folder_ / (std::string(domain) + ".plist");
}

PropertyListDictionary& PlistFileSystemPreferences::loaded(std::string_view domain) {
  if (auto found = domains_.find(domain); found != domains_.end()) {
    return found->second;
  }
  PropertyListDictionary values;
  auto bytes = folders_.folder(folder_).and_then([&](const HeldFolder& folder) {
    return folder.readRegularFile(domainFile(domain).filename().native(), kMaximumDomainFileBytes);
  });
  if (bytes) {
    if (auto parsed = parsePropertyList(*bytes); parsed && parsed->isDictionary()) {
      values = *parsed->dictionaryIfAny();
    }
  }
  return domains_.emplace(std::string(domain), std::move(values)).first->second;
}

std::vector<std::string> PlistFileSystemPreferences::keys(std::string_view domain) {
  std::vector<std::string> names;
  for (const auto& [key, value] : loaded(domain)) {
    names.push_back(key);
  }
  return names;
}

void PlistFileSystemPreferences::setValue(std::string_view domain, std::string_view key,
                                          PropertyList value) {
  loaded(domain).insert_or_assign(std::string(key), std::move(value));
}

void PlistFileSystemPreferences::removeValue(std::string_view domain, std::string_view key) {
  auto& values = loaded(domain);
  if (auto found = values.find(key); found != values.end()) {
    values.erase(found);
  }
}

bool PlistFileSystemPreferences::synchronize(std::string_view domain) {
  Bytes bytes = propertyListBinary(PropertyList(loaded(domain)));
  return writer_.writeAtomically(domainFile(domain), bytes, 0644).has_value();
}

}  // namespace lumaro::platform
