#pragma once

// System preference domains as files, as the platform's preferences daemon keeps them: each
// domain is "<domain>.plist" in one folder, read on first use (a missing or unreadable file
// holds nothing) and written whole, in the binary form with mode 0644, at each synchronisation.
// One thread at a time.

#include <filesystem>
#include <map>

#include "Foundation/files/Files.h"
#include "Platform/system_preferences/SystemPreferences.h"

namespace lumaro::platform {

class PlistFileSystemPreferences final : public SystemPreferences {
 public:
  // The folder must exist; `writer` outlives this object.
  PlistFileSystemPreferences(std::filesystem::path folder, FileWriter& writer);

  std::vector<std::string> keys(std::string_view domain) override;
  void setValue(std::string_view domain, std::string_view key, PropertyList value) override;
  void removeValue(std::string_view domain, std::string_view key) override;
  bool synchronize(std::string_view domain) override;

  std::filesystem::path domainFile(std::string_view domain) const;

 private:
  PropertyListDictionary& loaded(std::string_view domain);

  std::filesystem::path folder_;
  FileWriter& writer_;
  std::map<std::string, PropertyListDictionary, std::less<>> domains_;
};

}  // namespace lumaro::platform
