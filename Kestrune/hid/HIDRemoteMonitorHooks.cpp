#include "Kestrune/hid/HIDRemoteMonitorHooks.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "Foundation/Log.h"
#include "Foundation/Time.h"
#include "Kestrune/keyboard/KeyboardKeyPosters.h"
#include "Platform/accessibility/Accessibility.h"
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
  const auto& clock = platform.clock;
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
  hooks.monotonicNow = [&clock] {
    return static_cast<std::uint64_t>(std::max(clock.uptime().count(), std::int64_t{0}));
  };
  hooks.karabinerElementsInstalled = [&workspace, fileExists] {
    return isKarabinerElementsInstalled(
        workspace.urlForApplication(kKarabinerElementsBundleIdentifier), fileExists);
  };

  hooks.appSwitcherKeyStatePoster = [&events = platform.events](std::uint16_t keyCode, bool keyDown,
                                                                std::uint64_t flags) {
    return postKeyState(events, keyCode, keyDown, flags);
  };

  // Inert until the switcher's readers exist.
  hooks.minimizedWindowRestorer = [](std::optional<std::string>, std::optional<std::string>) {
    return MinimizedWindowRestoreResult::noMinimizedWindow;
  };
  hooks.windowCounter = [](std::int32_t) -> std::optional<int> { return std::nullopt; };
  hooks.windowActivator = [](std::int32_t) { return false; };
  hooks.applicationActivator = [](std::int32_t) { return false; };
  hooks.appSwitcherSelectedApplication = []() -> std::optional<AppSwitcherSelection> {
    return std::nullopt;
  };
  hooks.appSwitcherHudState = []() -> AppSwitcherHudState { return AppSwitcherHudAbsent{}; };
  hooks.appSwitcherHighlightedTitle = []() -> std::optional<std::string> { return std::nullopt; };
  hooks.appSwitcherDockWindowCount = [] { return 0; };
  hooks.appSwitcherDismissObserverInstaller =
      [](std::function<void()>) -> std::optional<HIDRemoteMonitorHooks::Remover> {
    return std::nullopt;
  };
  return hooks;
}

}  // namespace kestrune
