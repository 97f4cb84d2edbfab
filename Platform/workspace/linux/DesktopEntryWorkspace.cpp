#include "Platform/workspace/linux/DesktopEntryWorkspace.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <system_error>

#include "Foundation/dispatch/SerialQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Foundation/files/Files.h"
#include "Platform/defaults/PropertyListXml.h"
#include "Platform/workspace/linux/DesktopEntryFiles.h"
#include "Platform/workspace/linux/SettingsPanes.h"

namespace lumaro::platform {

namespace {

bool isPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// The text of a small regular file; none when it is missing, unreadable or larger than a key
// file of the desktop can sensibly be.
std::optional<std::string> smallFileText(const std::filesystem::path& file) {
  constexpr std::uintmax_t kLargestKeyFile = 1 << 20;
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error) ||
      std::filesystem::file_size(file, error) > kLargestKeyFile || error) {
    return std::nullopt;
  }
  auto bytes = readFile(file);
  if (!bytes) {
    return std::nullopt;
  }
  return std::string(bytes->begin(), bytes->end());
}

bool isExecutableFile(const std::filesystem::path& file) {
  using std::filesystem::perms;
  std::error_code error;
  const auto status = std::filesystem::status(file, error);
  return !error && std::filesystem::is_regular_file(status) &&
         (status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) !=
             perms::none;
}

}  // namespace

DesktopEntryWorkspace::DesktopEntryWorkspace(std::vector<std::filesystem::path> applicationFolders,
                                             ChildProcesses* processes,
                                             HandlerFolders handlerFolders,
                                             std::unique_ptr<DesktopWindows> windows,
                                             std::optional<Opening> opening)
    : folders_(std::move(applicationFolders)),
      processes_(processes),
      handlerFolders_(std::move(handlerFolders)),
      windows_(std::move(windows)),
      opening_(std::move(opening)) {}

DesktopEntryWorkspace::~DesktopEntryWorkspace() {
  if (!opening_) {
    return;
  }
  {
    std::lock_guard lock(opensMutex_);
    ending_ = true;
    for (const auto& [number, step] : openSteps_) {
      step.cancel();
    }
    openSteps_.clear();
  }
  // A step that already runs still reads the workspace: it ends before the members do.
  opening_->launches.sync([] {});
}

std::optional<std::filesystem::path> DesktopEntryWorkspace::urlForApplication(
    std::string_view bundleIdentifier) const {
  if (!isPlainFileName(bundleIdentifier)) {
    return std::nullopt;
  }
  const std::string fileName = std::string(bundleIdentifier) + ".desktop";
  for (const auto& folder : folders_) {
    std::filesystem::path entry = folder / fileName;
    std::error_code error;
    if (std::filesystem::is_regular_file(entry, error)) {
      return entry;
    }
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> DesktopEntryWorkspace::urlForApplicationToOpen(
    std::string_view address) const {
  if (isSettingsPaneAddress(address)) {
    return settingsPaneEntry(address);
  }
  const auto scheme = urlScheme(address);
  if (!scheme) {
    return std::nullopt;
  }
  const std::string mimeType = "x-scheme-handler/" + *scheme;
  for (const auto& folder : handlerFolders_.defaultApplicationLists) {
    const auto list = smallFileText(folder / "mimeapps.list");
    if (!list) {
      continue;
    }
    for (const auto& identifier : defaultApplicationsFor(*list, mimeType)) {
      if (auto entry = installedEntry(identifier)) {
        return entry;
      }
    }
  }
  for (const auto& folder : folders_) {
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      if (it->path().extension() == ".desktop") {
        entries.push_back(it->path());
      }
    }
    std::ranges::sort(entries);
    for (const auto& entry : entries) {
      const auto text = smallFileText(entry);
      if (!text) {
        continue;
      }
      const auto mimeTypes = readDesktopEntry(*text).mimeTypes;
      if (std::ranges::find(mimeTypes, mimeType) != mimeTypes.end()) {
        return entry;
      }
    }
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> DesktopEntryWorkspace::installedEntry(
    std::string_view desktopFileIdentifier) const {
  if (!isPlainFileName(desktopFileIdentifier) || !desktopFileIdentifier.ends_with(".desktop")) {
    return std::nullopt;
  }
  // The first folder holding the entry decides, as the desktop's own lookup does.
  for (const auto& folder : folders_) {
    std::filesystem::path entry = folder / desktopFileIdentifier;
    const auto text = smallFileText(entry);
    if (!text) {
      continue;
    }
    const auto exec = readDesktopEntry(*text).exec;
    const auto program = exec ? execProgram(*exec) : std::nullopt;
    if (program && isProgramFound(*program)) {
      return entry;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> DesktopEntryWorkspace::settingsPaneEntry(
    std::string_view address) const {
  const auto settings = desktopSettingsForPane(address);
  if (!settings || !opening_) {
    return std::nullopt;
  }
  for (const std::string_view identifier : desktopSettingsEntries(*settings)) {
    auto entry = installedEntry(identifier);
    const auto text = entry ? smallFileText(*entry) : std::nullopt;
    if (text && isShownOnDesktops(readDesktopEntry(*text), opening_->desktopNames)) {
      return entry;
    }
  }
  return std::nullopt;
}

bool DesktopEntryWorkspace::isProgramFound(const std::string& program) const {
  if (program.find('/') != std::string::npos) {
    // A program with a folder counts only where the folder is absolute: the workspace has no
    // working folder of its own to resolve a relative one against.
    return std::filesystem::path(program).is_absolute() && isExecutableFile(program);
  }
  return std::ranges::any_of(handlerFolders_.programs, [&](const std::filesystem::path& folder) {
    return isExecutableFile(folder / program);
  });
}

std::optional<ApplicationBundleInformation> DesktopEntryWorkspace::applicationBundleInformation(
    const std::filesystem::path& location) const {
  if (location.extension() == ".desktop") {
    const std::string identifier = location.stem().string();
    const auto text = isPlainFileName(identifier) ? smallFileText(location) : std::nullopt;
    return text ? desktopEntryBundleInformation(identifier, *text) : std::nullopt;
  }
  // An information list larger than this is no application's.
  constexpr std::uintmax_t kLargestInfoList = 1 << 20;
  std::error_code error;
  if (!std::filesystem::exists(location, error)) {
    return std::nullopt;
  }
  const std::filesystem::path info = location / "Contents" / "Info.plist";
  const auto size = std::filesystem::file_size(info, error);
  if (error || size > kLargestInfoList) {
    return std::nullopt;
  }
  auto bytes = readFile(info);
  if (!bytes) {
    return std::nullopt;
  }
  auto list = parsePropertyListXml(*bytes);
  if (!list) {
    return std::nullopt;
  }
  const auto* dictionary = list->dictionaryIfAny();
  if (!dictionary) {
    return std::nullopt;
  }
  const auto text = [&](std::string_view key) -> std::optional<std::string> {
    auto found = dictionary->find(std::string(key));
    if (found == dictionary->end() || !found->second.isString()) {
      return std::nullopt;
    }
    return found->second.asString();
  };
  return ApplicationBundleInformation{.identifier = text("CFBundleIdentifier"),
                                      .displayName = text("CFBundleDisplayName"),
                                      .name = text("CFBundleName")};
}

std::optional<ApplicationIcon> DesktopEntryWorkspace::iconForApplication(
    const std::filesystem::path& location) const {
  if (location.extension() != ".desktop") {
    return std::nullopt;
  }
  const auto text = smallFileText(location);
  return text ? desktopEntryIcon(*text) : std::nullopt;
}

std::optional<std::filesystem::path> DesktopEntryWorkspace::entryForWindow(
    const DesktopWindowOwner& owner) const {
  const auto sameName = [](std::string_view left, std::string_view right) {
    return std::ranges::equal(left, right, [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) ==
             std::tolower(static_cast<unsigned char>(b));
    });
  };
  struct Candidate {
    std::filesystem::path path;
    DesktopEntryKeys keys;
  };
  std::vector<Candidate> candidates;
  for (const auto& folder : folders_) {
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      if (it->path().extension() == ".desktop") {
        entries.push_back(it->path());
      }
    }
    std::ranges::sort(entries);
    for (auto& entry : entries) {
      if (const auto text = smallFileText(entry)) {
        candidates.push_back({std::move(entry), readDesktopEntry(*text)});
      }
    }
  }
  for (const auto& windowName : {owner.className, owner.instanceName}) {
    if (!windowName || windowName->empty()) {
      continue;
    }
    // The entry's own word for its windows counts first, then its file name, then its Name.
    for (const auto& candidate : candidates) {
      if (candidate.keys.startupWMClass && sameName(*candidate.keys.startupWMClass, *windowName)) {
        return candidate.path;
      }
    }
    for (const auto& candidate : candidates) {
      if (sameName(candidate.path.stem().string(), *windowName)) {
        return candidate.path;
      }
    }
    for (const auto& candidate : candidates) {
      if (candidate.keys.name && sameName(*candidate.keys.name, *windowName)) {
        return candidate.path;
      }
    }
  }
  return std::nullopt;
}

RunningApplication DesktopEntryWorkspace::applicationOf(
    const DesktopWindowOwner& owner, const std::optional<std::filesystem::path>& entry) const {
  RunningApplication application{owner.processIdentifier, std::nullopt,
                                 owner.className ? owner.className : owner.instanceName};
  if (entry) {
    application.bundleIdentifier = entry->stem().string();
    if (const auto text = smallFileText(*entry)) {
      if (auto name = readDesktopEntry(*text).name) {
        application.localizedName = std::move(name);
      }
    }
  }
  return application;
}

std::optional<RunningApplication> DesktopEntryWorkspace::frontmostApplication() const {
  const auto active = windows_ ? windows_->activeProcess() : std::nullopt;
  return active ? runningApplication(*active) : std::nullopt;
}

std::optional<RunningApplication> DesktopEntryWorkspace::runningApplication(
    std::int32_t processIdentifier) const {
  const auto owners = windows_ ? windows_->owners() : std::nullopt;
  if (!owners) {
    return std::nullopt;
  }
  for (const auto& owner : *owners) {
    if (owner.processIdentifier == processIdentifier) {
      return applicationOf(owner, entryForWindow(owner));
    }
  }
  return std::nullopt;
}

std::vector<RunningApplicationEntry> DesktopEntryWorkspace::runningApplications() const {
  const auto owners = windows_ ? windows_->owners() : std::nullopt;
  if (!owners) {
    return {};
  }
  const auto active = windows_->activeProcess();
  std::vector<RunningApplicationEntry> entries;
  for (const auto& owner : *owners) {
    auto listed = std::ranges::find_if(entries, [&](const RunningApplicationEntry& entry) {
      return entry.application.processIdentifier == owner.processIdentifier;
    });
    if (listed != entries.end()) {
      listed->isHidden = listed->isHidden && owner.hidden;
      continue;
    }
    const auto location = entryForWindow(owner);
    RunningApplicationEntry entry(applicationOf(owner, location));
    entry.isActive = active == owner.processIdentifier;
    entry.isHidden = owner.hidden;
    entry.bundleLocation = location;
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool DesktopEntryWorkspace::activate(std::int32_t processIdentifier, bool) const {
  return windows_ && windows_->activate(processIdentifier);
}

bool DesktopEntryWorkspace::openURL(std::string_view address) const {
  const bool controlCharacter = std::ranges::any_of(
      address, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  if (address.empty() || address.front() == '-' || controlCharacter) {
    return false;
  }
  if (isSettingsPaneAddress(address)) {
    const auto entry = settingsPaneEntry(address);
    return entry && opening_->launcher->launch(*entry).has_value();
  }
  if (processes_ == nullptr) {
    return false;
  }
  const ChildProcessResult result = processes_->run(
      std::filesystem::path(kOpenerPath), {std::string(address)}, std::chrono::seconds(5));
  return !result.didTimeOut && result.exitStatus == 0;
}

}  // namespace lumaro::platform
