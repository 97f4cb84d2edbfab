#pragma once

// The application bundle's information property list, read at run time, with typed reads of
// the values the system uses, and the bundle's resource folder (string tables, images). The
// build writes "Info.plist" and links "resources" beside the executable; a missing or
// unreadable list gives no values. A plain value, read once at start-up.

#include <filesystem>
#include <optional>
#include <string>

#include "Platform/defaults/PropertyList.h"

namespace lumaro::platform {

// The identifier used when the bundle names none.
inline constexpr const char* kDefaultBundleIdentifier = "com.fernwick.k4t4t";

class BundleInformation {
 public:
  BundleInformation() = default;
  explicit BundleInformation(PropertyListDictionary info,
                             std::optional<std::filesystem::path> resourceFolder = std::nullopt)
      : info_(std::move(info)), resourceFolder_(std::move(resourceFolder)) {}

  // The bundle of the executable at `executable`: "Info.plist" and "resources" in its folder.
  static BundleInformation forExecutable(const std::filesystem::path& executable);
  // This process's executable (/proc/self/exe), if it can be found.
  static std::optional<std::filesystem::path> currentExecutable();

  // The whole information dictionary (empty when there is none).
  const PropertyListDictionary& infoDictionary() const { return info_; }
  const std::optional<std::filesystem::path>& resourceFolder() const { return resourceFolder_; }

  // Texts, present only when the key holds a string.
  std::optional<std::string> bundleIdentifier() const;        // "CFBundleIdentifier"
  std::optional<std::string> shortVersion() const;            // "CFBundleShortVersionString"
  std::optional<std::string> build() const;                   // "CFBundleVersion"
  std::optional<std::string> buildChannel() const;            // "LumaroBuildChannel"
  std::optional<std::string> sourceCommit() const;            // "LumaroSourceCommit"
  std::optional<std::string> privatePlatformVersion() const;  // "LumaroPrivatePlatformVersion"
  std::optional<std::string> diagnosticPublicKey() const;     // "LumaroDiagnosticPublicKey"
  // "LumaroSourceDirty", present only when it holds a Boolean.
  std::optional<bool> sourceDirty() const;
  // "K4T4THCICandidate" when it holds a Boolean, else false.
  bool hciCandidate() const;

  // The bundle identifier, or kDefaultBundleIdentifier when there is none.
  std::string identifierOrDefault() const;

  std::optional<std::string> text(std::string_view key) const;

 private:
  PropertyListDictionary info_;
  std::optional<std::filesystem::path> resourceFolder_;
};

}  // namespace lumaro::platform
