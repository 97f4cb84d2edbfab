#include "Kestrune/hid_monitor/HIDRemoteMonitorHooks.h"

#include <memory>
#include <system_error>

#include "Foundation/Log.h"
#include "Kestrune/keyboard_output/AppSwitcherHudReaders.h"
#include "Kestrune/keyboard_output/KeyboardKeyPosters.h"
#include "Kestrune/keyboard_output/WindowVisibility.h"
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

bool isKarabinerElementsInstalled(
    const std::optional<std::filesystem::path>& applicationURL,
    const std::function<bool(const std::filesystem::path&)>& fileExists) {
  if (applicationURL) {
    return true;
  }
  return fileExists("/Applications/Karabiner-Elements.app") ||
         fileExists("/Library/Application Support/org.pqrs.Karabiner-Elements");
}

HIDRemoteMonitorHooks makeDefaultHIDRemoteMonitorHooks(const HIDRemoteMonitorPlatform& platform) {
  const auto& hid = platform.hid;
  const auto& accessibility = platform.accessibility;
  const auto& workspace = platform.workspace;
  auto fileExists = platform.fileExists ? platform.fileExists : pathExistsOnDisk;

  HIDRemoteMonitorHooks hooks;
  hooks.runtimePermissions = [&hid, &accessibility] {
    return hid.checkListenAccess() && accessibility.isProcessTrusted();
  };
  hooks.frontmostBundleIdentifier = [&workspace]() -> std::optional<std::string> {
    auto application = workspace.frontmostApplication();
    return application ? application->bundleIdentifier : std::nullopt;
  };
  hooks.frontmostProcessIdentifier = [&workspace]() -> std::optional<std::int32_t> {
    auto application = workspace.frontmostApplication();
    if (!application) {
      return std::nullopt;
    }
    return application->processIdentifier;
  };
  hooks.diagnosticLogger = [](std::string line) { lumaro::writeLog(std::move(line)); };
  hooks.karabinerElementsInstalled = [&workspace, fileExists] {
    return isKarabinerElementsInstalled(
        workspace.urlForApplication(kKarabinerElementsBundleIdentifier), fileExists);
  };

  hooks.appSwitcherKeyStatePoster = [&events = platform.events](std::uint16_t keyCode, bool keyDown,
                                                                std::uint64_t flags) {
    return postKeyState(events, keyCode, keyDown, flags);
  };
  hooks.appSwitcherPause = platform.pause;

  hooks.runningBundleIdentifiers = [&workspace] {
    std::vector<std::string> identifiers;
    for (const auto& entry : workspace.runningApplications()) {
      if (entry.application.bundleIdentifier) {
        identifiers.push_back(*entry.application.bundleIdentifier);
      }
    }
    return identifiers;
  };

  // Shared by the hooks that use them: the hooks are copied freely, the readers hold no state.
  auto windows = std::make_shared<const WindowVisibility>(platform.accessibility, workspace,
                                                          platform.windowList);
  auto switcher =
      std::make_shared<const AppSwitcherHudReaders>(accessibility, workspace, platform.windowList);
  hooks.minimizedWindowRestorer = [windows](std::optional<std::string> frontmost,
                                            std::optional<std::string> origin) {
    return windows->restoreMinimizedWindowIfNeeded(frontmost, origin);
  };
  hooks.windowCounter = [windows](std::int32_t process) {
    return windows->standardWindowCount(process);
  };
  hooks.windowActivator = [windows](std::int32_t process) {
    return windows->restoreSingleWindow(process);
  };
  hooks.applicationActivator = [windows](std::int32_t process) {
    return windows->activateApplication(process);
  };
  hooks.appSwitcherSelectedApplication = [switcher] {
    return switcher->appSwitcherSelectedApplication();
  };
  hooks.appSwitcherSelectionOnScreen = [switcher] {
    return switcher->appSwitcherSelectedApplication();
  };
  hooks.appSwitcherHudState = [switcher] { return switcher->appSwitcherHudSelection().state; };
  hooks.appSwitcherHighlightedTitle = [switcher] {
    return switcher->appSwitcherHighlightedTitle();
  };
  hooks.appSwitcherDockWindowCount = [switcher] { return switcher->dockWindowCount(); };
  // Left, right and other mouse-downs anywhere; the remover removes exactly that monitor.
  hooks.appSwitcherDismissObserverInstaller =
      [&globalEvents = platform.globalEvents](
          std::function<void()> handler) -> std::optional<HIDRemoteMonitorHooks::Remover> {
    auto token = globalEvents.addMouseDownMonitor(std::move(handler));
    if (!token) {
      return std::nullopt;
    }
    return HIDRemoteMonitorHooks::Remover(
        [&globalEvents, token = *token] { globalEvents.removeMonitor(token); });
  };
  return hooks;
}

}  // namespace kestrune
