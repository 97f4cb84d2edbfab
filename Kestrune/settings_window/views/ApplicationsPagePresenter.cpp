#include "Kestrune/settings_window/views/ApplicationsPagePresenter.h"

#include <cstdint>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/remote_profiles/views/RemoteMappingCanvasPresenter.h"
#include "Kestrune/settings_window/ports/ApplicationsPageRecords.h"
#include "Kestrune/settings_window/views/ApplicationTargetPickerPresenter.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

namespace {

std::string_view shortFocusKey(CustomApplicationFocusStrategy strategy) {
  switch (strategy) {
    case CustomApplicationFocusStrategy::none:
      return "custom_application.focus.short.none";
    case CustomApplicationFocusStrategy::keyboardShortcut:
      return "custom_application.focus.short.shortcut";
    case CustomApplicationFocusStrategy::recordedAccessibility:
      return "custom_application.focus.short.recorded";
  }
  return "custom_application.focus.short.none";
}

}  // namespace

std::filesystem::path applicationIconLocation(const CustomApplicationProfile& profile,
                                              const lumaro::platform::Workspace& workspace,
                                              const FileExistence& fileExists) {
  const std::filesystem::path stored = profile.applicationPath;
  if (!stored.empty() && fileExists(stored)) {
    return stored;
  }
  if (auto installed = workspace.urlForApplication(profile.bundleIdentifier)) {
    return *installed;
  }
  return stored;
}

std::optional<lumaro::platform::ApplicationIcon> applicationIcon(
    const CustomApplicationProfile& profile, const lumaro::platform::Workspace& workspace,
    const FileExistence& fileExists) {
  return workspace.iconForApplication(applicationIconLocation(profile, workspace, fileExists));
}

std::string applicationCompactStatus(const CustomApplicationProfile& profile,
                                     const LocalizationStore& texts) {
  return texts.formatted("custom_application.status.compact",
                         {texts.text(shortFocusKey(profile.focusStrategy)),
                          applicationScrollStatusText(profile, texts)});
}

std::string applicationBindingTitle(const ApplicationBindingRef& binding, const TextLookup& texts) {
  return displayName(binding.button, texts) + " · " + texts.text(triggerTitleKey(binding.trigger));
}

std::optional<std::string> applicationRemoveBlockedText(std::size_t bindingCount,
                                                        const LocalizationStore& texts) {
  if (bindingCount == 0) {
    return std::nullopt;
  }
  return texts.formatted("custom_application.remove_blocked",
                         {static_cast<std::int64_t>(bindingCount)});
}

ApplicationFocusCardPlaces applicationFocusCardPlaces(const CustomApplicationProfile& profile) {
  const bool recorded =
      profile.focusStrategy == CustomApplicationFocusStrategy::recordedAccessibility;
  return {
      .inputTargetLearning = recorded,
      .learnHint = recorded && !profile.accessibilityTarget,
      .shortcutEditor = profile.focusStrategy == CustomApplicationFocusStrategy::keyboardShortcut,
  };
}

std::string applicationRemoveConfirmTitle(const CustomApplicationProfile& profile,
                                          const LocalizationStore& texts) {
  return texts.formatted("custom_application.remove_confirm_title", {profile.displayName});
}

}  // namespace kestrune
