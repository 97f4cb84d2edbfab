#include "Platform/workspace/linux/DesktopEntryWorkspace.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>

#include "Foundation/dispatch/SerialQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Foundation/files/Files.h"
#include "Platform/defaults/PropertyListXml.h"
#include "Platform/workspace/linux/DesktopEntryFiles.h"
#include "Platform/workspace/linux/DesktopEntryIndex.h"
#include "Platform/workspace/linux/SettingsPanes.h"

namespace lumaro::platform {

namespace {

bool isPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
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
      index_(std::make_unique<DesktopEntryIndex>(folders_)),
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
  // A step that already runs still reads the workspace: it ends before the members do, at once
  // when it waits on a launch.
  opening_->launcher->abandonLaunches();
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
  const auto entries = index_->entries();
  for (const auto& folder : handlerFolders_.defaultApplicationLists) {
    const auto list = readKeyFileText(folder / "mimeapps.list");
    if (!list) {
      continue;
    }
    for (const auto& identifier : defaultApplicationsFor(*list, mimeType)) {
      if (const auto* entry = installedEntry(*entries, identifier)) {
        return entry->path;
      }
    }
  }
  for (const auto& entry : *entries) {
    if (std::ranges::find(entry.keys.mimeTypes, mimeType) == entry.keys.mimeTypes.end()) {
      continue;
    }
    // A hidden entry is deleted, and so is its identifier in every later folder.
    const auto* deciding = firstEntryWithIdentifier(*entries, entry.identifier);
    if (!deciding->keys.hidden) {
      return entry.path;
    }
  }
  return std::nullopt;
}

const DesktopEntryIndex::Entry* DesktopEntryWorkspace::installedEntry(
    const DesktopEntryIndex::Entries& entries, std::string_view desktopFileIdentifier) const {
  constexpr std::string_view kSuffix = ".desktop";
  if (!isPlainFileName(desktopFileIdentifier) || !desktopFileIdentifier.ends_with(kSuffix)) {
    return nullptr;
  }
  // The first folder holding the entry decides, as the desktop's own lookup does; a hidden entry
  // there deletes the application.
  const auto* entry = firstEntryWithIdentifier(
      entries, desktopFileIdentifier.substr(0, desktopFileIdentifier.size() - kSuffix.size()));
  if (entry == nullptr || entry->keys.hidden) {
    return nullptr;
  }
  const auto program = entry->keys.exec ? execProgram(*entry->keys.exec) : std::nullopt;
  return program && isProgramFound(*program) ? entry : nullptr;
}

std::optional<std::filesystem::path> DesktopEntryWorkspace::settingsPaneEntry(
    std::string_view address) const {
  const auto settings = desktopSettingsForPane(address);
  if (!settings || !opening_) {
    return std::nullopt;
  }
  const auto entries = index_->entries();
  for (const std::string_view identifier : desktopSettingsEntries(*settings)) {
    const auto* entry = installedEntry(*entries, identifier);
    if (entry && isShownOnDesktops(entry->keys, opening_->desktopNames)) {
      return entry->path;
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
    const auto text = isPlainFileName(identifier) ? readKeyFileText(location) : std::nullopt;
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
  const auto text = readKeyFileText(location);
  return text ? desktopEntryIcon(*text) : std::nullopt;
}

RunningApplication DesktopEntryWorkspace::applicationOf(const DesktopWindowOwner& owner,
                                                        const DesktopEntryIndex::Entry* entry) {
  RunningApplication application{owner.processIdentifier, std::nullopt,
                                 owner.className ? owner.className : owner.instanceName};
  if (entry != nullptr) {
    application.bundleIdentifier = entry->identifier;
    if (entry->keys.name) {
      application.localizedName = entry->keys.name;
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
      const auto entries = index_->entries();
      return applicationOf(owner,
                           entryForWindowNames(*entries, owner.className, owner.instanceName));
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
  const auto desktopEntries = index_->entries();
  std::vector<RunningApplicationEntry> entries;
  for (const auto& owner : *owners) {
    auto listed = std::ranges::find_if(entries, [&](const RunningApplicationEntry& entry) {
      return entry.application.processIdentifier == owner.processIdentifier;
    });
    if (listed != entries.end()) {
      listed->isHidden = listed->isHidden && owner.hidden;
      continue;
    }
    const auto* desktopEntry =
        entryForWindowNames(*desktopEntries, owner.className, owner.instanceName);
    RunningApplicationEntry entry(applicationOf(owner, desktopEntry));
    entry.isActive = active == owner.processIdentifier;
    entry.isHidden = owner.hidden;
    if (desktopEntry != nullptr) {
      entry.bundleLocation = desktopEntry->path;
    }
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
