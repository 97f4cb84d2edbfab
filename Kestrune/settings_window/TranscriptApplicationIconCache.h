#pragma once

// Where the applications of the transcript history lie and their icons, by bundle identifier:
// the workspace is asked once for each application it finds, and asked again on every lookup of
// one it does not find, so that an application installed later shows without a restart. An
// application moved afterwards keeps its first location for the life of the cache. The
// composition root makes one and hands it to the history; any thread.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/workspace/ApplicationBundle.h"

namespace lumaro::platform {
class Workspace;
}  // namespace lumaro::platform

namespace kestrune {

class TranscriptApplicationIconCache final {
 public:
  // The workspace outlives the cache.
  explicit TranscriptApplicationIconCache(const lumaro::platform::Workspace& workspace)
      : workspace_(workspace) {}
  TranscriptApplicationIconCache(const TranscriptApplicationIconCache&) = delete;
  TranscriptApplicationIconCache& operator=(const TranscriptApplicationIconCache&) = delete;

  // The location of the installed application; none for an empty identifier, which asks nothing.
  std::optional<std::filesystem::path> applicationURL(std::string_view bundleIdentifier) const;
  // The icon of the installed application; none when it is not installed or has none.
  std::optional<lumaro::platform::ApplicationIcon> icon(std::string_view bundleIdentifier) const;
  // What the installed application's bundle reports, read anew on every call; none when it is
  // not installed or its bundle cannot be read.
  std::optional<lumaro::platform::ApplicationBundleInformation> bundleInformation(
      std::string_view bundleIdentifier) const;

 private:
  const lumaro::platform::Workspace& workspace_;
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::filesystem::path, std::less<>> locations_;
  mutable std::map<std::string, lumaro::platform::ApplicationIcon, std::less<>> icons_;
};

}  // namespace kestrune
