#include "Kestrune/hid_monitor/HIDRemoteMonitorHost.h"

#include <system_error>
#include <utility>

#include "Kestrune/keyboard_output/KeyboardKeyPosters.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/events/GlobalEventMonitor.h"
#include "Platform/hid_manager/HidManager.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

namespace {

bool pathExistsOnDisk(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

}  // namespace

std::vector<std::string> runningBundleIdentifiers(const lumaro::platform::Workspace& workspace) {
  std::vector<std::string> identifiers;
  for (const auto& entry : workspace.runningApplications()) {
    if (entry.application.bundleIdentifier) {
      identifiers.push_back(*entry.application.bundleIdentifier);
    }
  }
  return identifiers;
}

bool isKarabinerElementsInstalled(
    const std::optional<std::filesystem::path>& applicationURL,
    const std::function<bool(const std::filesystem::path&)>& fileExists) {
  if (applicationURL) {
    return true;
  }
  return fileExists("/Applications/Karabiner-Elements.app") ||
         fileExists("/Library/Application Support/org.pqrs.Karabiner-Elements");
}

// ---- System readers ----

HostMonitorSystemReaders::HostMonitorSystemReaders(const HIDRemoteMonitorPlatform& platform)
    : hid_(platform.hid),
      accessibility_(platform.accessibility),
      workspace_(platform.workspace),
      fileExists_(platform.fileExists ? platform.fileExists : pathExistsOnDisk) {}

bool HostMonitorSystemReaders::runtimePermissions() const {
  return hid_.checkListenAccess() && accessibility_.isProcessTrusted();
}

std::optional<std::string> HostMonitorSystemReaders::frontmostBundleIdentifier() const {
  auto application = workspace_.frontmostApplication();
  return application ? application->bundleIdentifier : std::nullopt;
}

std::optional<std::int32_t> HostMonitorSystemReaders::frontmostProcessIdentifier() const {
  auto application = workspace_.frontmostApplication();
  if (!application) {
    return std::nullopt;
  }
  return application->processIdentifier;
}

std::vector<std::string> HostMonitorSystemReaders::runningBundleIdentifiers() const {
  return kestrune::runningBundleIdentifiers(workspace_);
}

bool HostMonitorSystemReaders::karabinerElementsInstalled() const {
  return isKarabinerElementsInstalled(
      workspace_.urlForApplication(kKarabinerElementsBundleIdentifier), fileExists_);
}

// ---- Switcher keys ----

HostMonitorSwitcherKeys::HostMonitorSwitcherKeys(const HIDRemoteMonitorPlatform& platform)
    : events_(platform.events), pause_(platform.pause) {}

bool HostMonitorSwitcherKeys::postKeyState(std::uint16_t keyCode, bool keyDown,
                                           std::uint64_t flags) {
  return kestrune::postKeyState(events_, keyCode, keyDown, flags);
}

void HostMonitorSwitcherKeys::pause(lumaro::Duration duration) {
  pause_.pause(duration);
}

// ---- Switcher windows ----

HostMonitorSwitcherWindows::HostMonitorSwitcherWindows(const HIDRemoteMonitorPlatform& platform)
    : windows_(platform.accessibility, platform.workspace, platform.windowList) {}

MinimizedWindowRestoreResult HostMonitorSwitcherWindows::restoreMinimizedWindow(
    std::optional<std::string> frontmostBundleIdentifier,
    std::optional<std::string> originBundleIdentifier) {
  return windows_.restoreMinimizedWindowIfNeeded(frontmostBundleIdentifier, originBundleIdentifier);
}

std::optional<int> HostMonitorSwitcherWindows::standardWindowCount(
    std::int32_t processIdentifier) const {
  return windows_.standardWindowCount(processIdentifier);
}

bool HostMonitorSwitcherWindows::activateWindow(std::int32_t processIdentifier) {
  return windows_.restoreSingleWindow(processIdentifier);
}

bool HostMonitorSwitcherWindows::activateApplication(std::int32_t processIdentifier) {
  return windows_.activateApplication(processIdentifier);
}

// ---- Switcher readers ----

HostMonitorSwitcherReaders::HostMonitorSwitcherReaders(const HIDRemoteMonitorPlatform& platform)
    : readers_(platform.accessibility, platform.workspace, platform.windowList) {}

std::optional<AppSwitcherSelection> HostMonitorSwitcherReaders::selectedApplication() const {
  return readers_.appSwitcherSelectedApplication();
}

std::optional<AppSwitcherSelection> HostMonitorSwitcherReaders::selectionOnScreen() const {
  return readers_.appSwitcherSelectedApplication();
}

AppSwitcherHudState HostMonitorSwitcherReaders::hudState() const {
  return readers_.appSwitcherHudSelection().state;
}

std::optional<std::string> HostMonitorSwitcherReaders::highlightedTitle() const {
  return readers_.appSwitcherHighlightedTitle();
}

int HostMonitorSwitcherReaders::dockWindowCount() const {
  return readers_.dockWindowCount();
}

// ---- Switcher dismiss observer ----

HostMonitorSwitcherDismissObserver::HostMonitorSwitcherDismissObserver(
    const HIDRemoteMonitorPlatform& platform)
    : globalEvents_(platform.globalEvents) {}

std::optional<HIDMonitorSwitcherDismissObserver::Remover>
HostMonitorSwitcherDismissObserver::install(std::function<void()> handler) {
  auto token = globalEvents_.addMouseDownMonitor(std::move(handler));
  if (!token) {
    return std::nullopt;
  }
  return Remover(
      [&globalEvents = globalEvents_, token = *token] { globalEvents.removeMonitor(token); });
}

// ---- The host's services ----

HIDRemoteMonitorHost::HIDRemoteMonitorHost(const HIDRemoteMonitorPlatform& platform)
    : system_(platform),
      switcherKeys_(platform),
      switcherWindows_(platform),
      switcherReaders_(platform),
      switcherDismissObserver_(platform) {}

HIDRemoteMonitorServices HIDRemoteMonitorHost::services(HIDMonitorActionHandlers& actions,
                                                        HIDMonitorNativeKeys& nativeKeys) {
  return HIDRemoteMonitorServices{.actions = actions,
                                  .nativeKeys = nativeKeys,
                                  .system = system_,
                                  .switcherKeys = switcherKeys_,
                                  .switcherWindows = switcherWindows_,
                                  .switcherReaders = switcherReaders_,
                                  .switcherDismissObserver = switcherDismissObserver_};
}

}  // namespace kestrune
