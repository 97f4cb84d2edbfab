#include "Platform/bundle/BundleInformation.h"

#include <system_error>

#include "Foundation/files/Files.h"
#include "Platform/defaults/PropertyListXml.h"

namespace lumaro::platform {

namespace fs = std::filesystem;

BundleInformation BundleInformation::forExecutable(const fs::path& executable) {
  fs::path folder = executable.parent_path();
  PropertyListDictionary info;
  if (auto bytes = readFile(folder / "Info.plist")) {
    if (auto parsed = parsePropertyListXml(*bytes); parsed && parsed->isDictionary()) {
      info = *parsed->asDictionary();
    }
  }
  std::optional<fs::path> resources;
  std::error_code error;
  if (fs::is_directory(folder / "resources", error)) {
    resources = folder / "resources";
  }
  return BundleInformation(std::move(info), std::move(resources));
}

std::optional<fs::path> BundleInformation::currentExecutable() {
  std::error_code error;
  fs::path path = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    return std::nullopt;
  }
  return path;
}

std::optional<std::string> BundleInformation::text(std::string_view key) const {
  auto found = info_.find(key);
  if (found == info_.end() || !found->second.isString()) {
    return std::nullopt;
  }
  return found->second.asString();
}

std::optional<std::string> BundleInformation::bundleIdentifier() const {
  return text("CFBundleIdentifier");
}

std::optional<std::string> BundleInformation::shortVersion() const {
  return text("CFBundleShortVersionString");
}

std::optional<std::string> BundleInformation::build() const {
  return text("CFBundleVersion");
}

std::optional<std::string> BundleInformation::buildChannel() const {
  return text("LumaroBuildChannel");
}

std::optional<std::string> BundleInformation::sourceCommit() const {
  return text("LumaroSourceCommit");
}

std::optional<std::string> BundleInformation::privatePlatformVersion() const {
  return text("LumaroPrivatePlatformVersion");
}

std::optional<std::string> BundleInformation::diagnosticPublicKey() const {
  return text("LumaroDiagnosticPublicKey");
}

std::optional<bool> BundleInformation::sourceDirty() const {
  auto found = info_.find("LumaroSourceDirty");
  if (found == info_.end() || !found->second.isBoolean()) {
    return std::nullopt;
  }
  return found->second.asBoolean();
}

bool BundleInformation::hciCandidate() const {
  auto found = info_.find("K4T4THCICandidate");
  return found != info_.end() && found->second.isBoolean() && found->second.asBoolean();
}

std::string BundleInformation::identifierOrDefault() const {
  auto identifier = bundleIdentifier();
  return identifier && !identifier->empty() ? *identifier : kDefaultBundleIdentifier;
}

}  // namespace lumaro::platform
