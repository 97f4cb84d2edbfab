#include "Kestrune/keyboard_output/AppSwitcherHudReaders.h"

#include "Kestrune/keyboard_output/AccessibilityReaders.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/window_list/WindowList.h"

namespace kestrune {

namespace {

std::optional<std::int32_t> firstDockProcess(const lumaro::platform::Workspace& workspace) {
  for (const auto& entry : workspace.runningApplications()) {
    if (entry.application.bundleIdentifier == kDockBundleIdentifier) {
      return entry.application.processIdentifier;
    }
  }
  return std::nullopt;
}

}  // namespace

AppSwitcherHudReaders::AppSwitcherHudReaders(const lumaro::platform::Accessibility& accessibility,
                                             const lumaro::platform::Workspace& workspace,
                                             const lumaro::platform::WindowList& windowList)
    : accessibility_(accessibility), workspace_(workspace), windowList_(windowList) {}

AppSwitcherHudReaders::HighlightedTitle AppSwitcherHudReaders::readHighlightedTitle() const {
  if (!accessibility_.isProcessTrusted()) {
    return {AppSwitcherHudUnreadable{}, std::nullopt};
  }
  const auto dock = firstDockProcess(workspace_);
  if (!dock) {
    return {AppSwitcherHudUnreadable{}, std::nullopt};
  }
  const auto application = accessibility_.applicationElement(*dock);
  auto children = accessibility_.attributeValue(application, "AXChildren");
  if (!children || !*children || !(*children)->array()) {
    return {AppSwitcherHudUnreadable{}, std::nullopt};
  }
  std::optional<AccessibilityElement> switcherList;
  for (const auto& child : *(*children)->array()) {
    const auto* element = child.element();
    if (!element) {
      return {AppSwitcherHudUnreadable{}, std::nullopt};
    }
    if (!switcherList &&
        axString(accessibility_, *element, "AXSubrole") == "AXProcessSwitcherList") {
      switcherList = *element;
    }
  }
  if (!switcherList) {
    return {AppSwitcherHudAbsent{}, std::nullopt};
  }
  const auto selected = axElements(accessibility_, *switcherList, "AXSelectedChildren");
  if (selected.empty()) {
    return {AppSwitcherHudVisible{}, std::nullopt};
  }
  auto title = axString(accessibility_, selected.front(), "AXTitle");
  if (title.empty()) {
    return {AppSwitcherHudVisible{}, std::nullopt};
  }
  return {AppSwitcherHudVisible{}, std::move(title)};
}

AppSwitcherHudReading AppSwitcherHudReaders::appSwitcherHudSelection() const {
  auto read = readHighlightedTitle();
  if (!read.title) {
    return {read.stoppedAt, std::nullopt};
  }
  std::optional<lumaro::platform::RunningApplication> firstCandidate;
  std::optional<lumaro::platform::RunningApplication> chosen;
  for (const auto& entry : workspace_.runningApplications()) {
    if (entry.isTerminated ||
        entry.activationPolicy != lumaro::platform::ApplicationActivationPolicy::regular ||
        entry.application.localizedName != read.title) {
      continue;
    }
    if (!firstCandidate) {
      firstCandidate = entry.application;
    }
    if (!entry.isActive) {
      chosen = entry.application;
      break;
    }
  }
  if (!chosen) {
    chosen = std::move(firstCandidate);
  }
  if (!chosen) {
    return {AppSwitcherHudVisible{}, std::nullopt};
  }
  return {AppSwitcherHudVisible{chosen->bundleIdentifier}, std::move(chosen)};
}

std::optional<AppSwitcherSelection> AppSwitcherHudReaders::appSwitcherSelectedApplication() const {
  auto reading = appSwitcherHudSelection();
  if (!reading.application) {
    return std::nullopt;
  }
  return AppSwitcherSelection{reading.application->processIdentifier,
                              reading.application->bundleIdentifier};
}

std::optional<std::string> AppSwitcherHudReaders::appSwitcherHighlightedTitle() const {
  return readHighlightedTitle().title;
}

int AppSwitcherHudReaders::dockWindowCount() const {
  const std::int32_t dock = firstDockProcess(workspace_).value_or(0);
  const auto list = windowList_.copyWindowInfo({});
  if (!list) {
    return 0;
  }
  int count = 0;
  for (const auto& entry : *list) {
    auto owner = entry.find(lumaro::platform::kWindowOwnerPIDKey);
    if (owner != entry.end() && owner->second.number() &&
        *owner->second.number() == static_cast<double>(dock)) {
      ++count;
    }
  }
  return count;
}

}  // namespace kestrune
