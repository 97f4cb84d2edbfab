#include "Kestrune/keyboard_output/ApplicationLauncher.h"

#include <utility>

#include "Kestrune/keyboard_output/ApplicationOpening.h"

namespace kestrune {

WorkspaceApplicationLauncher::WorkspaceApplicationLauncher(
    const lumaro::platform::Workspace& workspace, const ApplicationOpening& opening,
    std::optional<URL> ownBundleURL)
    : workspace_(workspace), opening_(opening), ownBundleURL_(std::move(ownBundleURL)) {}

std::optional<ApplicationLauncher::URL> WorkspaceApplicationLauncher::presetApplicationURL(
    std::string_view bundleIdentifier) {
  if (bundleIdentifier == kestrune::bundleIdentifier(PresetApplication::kestrune) &&
      ownBundleURL_) {
    return ownBundleURL_;
  }
  return workspace_.urlForApplication(bundleIdentifier);
}

void WorkspaceApplicationLauncher::openPresetApplication(const URL& url, PresetApplication,
                                                         OpenCompletion completion) {
  opening_.openApplication(url, std::move(completion));
}

std::optional<ApplicationLauncher::URL> WorkspaceApplicationLauncher::customApplicationURL(
    const CustomApplicationProfile& profile) {
  return opening_.resolveCustomApplicationURL(profile);
}

void WorkspaceApplicationLauncher::openCustomApplication(const URL& url,
                                                         const CustomApplicationProfile&,
                                                         OpenCompletion completion) {
  opening_.openApplication(url, std::move(completion));
}

std::optional<lumaro::platform::RunningApplication>
WorkspaceApplicationLauncher::frontmostApplication() {
  return workspace_.frontmostApplication();
}

}  // namespace kestrune
