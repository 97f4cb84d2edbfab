#pragma once

// The settings screenshot mode over Qt: each page in a frameless window of the screenshot's size,
// drawn and written as PNG, or one review window over the event loop; and the developer modes of
// the executable with both screenshot modes filled in. Main thread only.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kestrune/app/DeveloperModeRunner.h"
#include "Kestrune/app/ProcessEntry.h"
#include "Kestrune/app/SettingsScreenshotMode.h"
#include "Kestrune/app/qt/QtAppIcons.h"
#include "Kestrune/app/qt/ScreenshotSession.h"

namespace kestrune {

class QtMainQueue;

class QtSettingsScreenshotSurface final
    : public SettingsScreenshotRenderer::SettingsScreenshotSurface {
 public:
  // `mainQueue` runs while each page settles; the icons come from `resourceFolder`.
  QtSettingsScreenshotSurface(QtMainQueue& mainQueue, const std::filesystem::path& resourceFolder);
  ~QtSettingsScreenshotSurface() override;

  void applyApplicationIcon(const AppIconIdentifier& identifier) override;
  void setAppearance(SettingsScreenshotRenderer::ScreenshotAppearance appearance) override;
  void restoreAppearance() override;
  lumaro::Expected<void, SettingsScreenshotRenderer::RenderingError> capture(
      const SettingsScreenshotRenderer::ScreenshotPage& page) override;
  // Closing the window leaves the loop running; the Quit shortcut and SIGTERM or SIGINT
  // end it.
  void review(const SettingsScreenshotRenderer::ScreenshotPage& page) override;

  // The review window while the loop runs; null otherwise.
  QWidget* reviewWindow() const { return reviewWindow_; }

 private:
  QtMainQueue& mainQueue_;
  std::unique_ptr<QtAppIconController> icons_;
  ScreenshotAppearance appearance_;
  QWidget* reviewWindow_ = nullptr;
};

// The executable's developer modes: the settings and onboarding screenshots drawn here, the
// agent configuration command as the Qt-free runner has it.
class QtDeveloperModes final : public DeveloperModes {
 public:
  // `clock` is the process entry's and outlives the modes.
  QtDeveloperModes(const lumaro::Clock& clock, lumaro::platform::ProcessEnvironment process,
                   lumaro::platform::BundleInformation bundle);

  int runAgentConfiguration(const std::vector<std::string>& arguments) override;
  lumaro::Expected<void, std::string> renderSettingsScreenshots(
      const std::filesystem::path& folder, std::optional<std::string> size,
      std::optional<std::string> appearance, std::optional<std::string> language) override;
  lumaro::Expected<void, std::string> renderOnboardingScreenshots(
      const std::filesystem::path& folder, std::optional<std::string> appearance) override;

 private:
  const lumaro::Clock& clock_;
  lumaro::platform::ProcessEnvironment process_;
  lumaro::platform::BundleInformation bundle_;
  DeveloperModeRunner runner_;
};

}  // namespace kestrune
