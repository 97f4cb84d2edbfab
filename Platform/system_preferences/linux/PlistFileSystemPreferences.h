#pragma once

// System preference domains as files, as the platform's preferences daemon keeps them: each
// domain is "<domain>.plist" in one folder, read on first use (a missing or unreadable file, or
// one that is no regular file or larger than kMaximumDomainFileBytes, holds nothing) and written
// whole, in the binary form with mode 0644, at each synchronisation. The folder is reached
// through held folders, so a link put in its place or above it since they were checked is never
// followed. One thread at a time.

#include <filesystem>
#include <map>

#include "Foundation/files/Files.h"
#include "Platform/system_preferences/SystemPreferences.h"

namespace lumaro {
class HeldFolders;
}  // namespace lumaro

namespace lumaro::platform {

class PlistFileSystemPreferences final : public SystemPreferences {
 public:
  static constexpr std::size_t kMaximumDomainFileBytes = 16 * 1024 * 1024;

  // The folder must lie at or beneath one of `folders`; both they and `writer` outlive this
  // object.
  PlistFileSystemPreferences(std::filesystem::path folder, const HeldFolders& folders,
                             FileWriter& writer);

  std::vector<std::string> keys(std::string_view domain) override;
  void setValue(std::string_view domain, std::string_view key, PropertyList value) override;
  void removeValue(std::string_view domain, std::string_view key) override;
  bool synchronize(std::string_view domain) override;

  std::filesystem::path domainFile(std::string_view domain) const;

 private:
  PropertyListDictionary& loaded(std::string_view domain);

  std::filesystem::path folder_;
  const HeldFolders& folders_;
  FileWriter& writer_;
  std::map<std::string, PropertyListDictionary, std::less<>> domains_;
};

}  // namespace lumaro::platform
