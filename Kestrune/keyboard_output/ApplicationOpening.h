#pragma once

// Opening a preset or custom application for a button, and bringing its input forward after:
// the composer or cmux terminal of the presets that have one, and the custom applications' focus
// strategies (a keyboard shortcut or the recorded input field) with bounded retries. Also the
// settings window's test of a recorded input field. Opening starts on the caller's thread; open
// completions arrive on the workspace's callback queue and only log and schedule; every attempt
// runs on the focus queue and first checks that its request is still the gate's newest. Owned
// through a shared pointer: attempts hold it weakly and do nothing once it is gone. Any thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Time.h"
#include "Kestrune/keyboard_output/ApplicationLauncher.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Platform/workspace/Workspace.h"

namespace lumaro {
class MainQueue;
class WorkQueue;
}  // namespace lumaro
namespace lumaro::platform {
class Accessibility;
}

namespace kestrune {

class AccessibilityFocusing;
class ApplicationFocusRequestGate;
class ComposerFocusRequests;

// Whether opening the preset is followed by focusing its composer or terminal.
bool focusesAfterOpen(PresetApplication application);

class ApplicationOpening final : public ApplicationFocuser,
                                 public std::enable_shared_from_this<ApplicationOpening> {
  struct Passkey {};

 public:
  using URL = std::filesystem::path;
  using OpenCompletion = lumaro::platform::Workspace::OpenCompletion;

  static constexpr int kCustomFocusAttempts = 8;
  static constexpr lumaro::Duration kCustomFocusRetryDelay = std::chrono::milliseconds(200);
  static constexpr lumaro::Duration kInputTestDelay = std::chrono::milliseconds(500);

  // Everything here outlives the instance and every attempt it schedules.
  struct Dependencies {
    lumaro::platform::Accessibility& accessibility;
    const lumaro::platform::Workspace& workspace;
    ApplicationFocusRequestGate& focusRequests;
    AccessibilityFocusing& focusing;
    ComposerFocusRequests& composerFocus;
    // Where every attempt runs, one at a time.
    lumaro::WorkQueue& focusQueue;
    lumaro::MainQueue& mainQueue;
    // Posts a marked key press with the flags (the default key poster).
    std::function<void(std::uint16_t keyCode, std::uint64_t flags)> keyPoster;
  };

  static std::shared_ptr<ApplicationOpening> create(Dependencies dependencies);
  ApplicationOpening(Passkey, Dependencies dependencies);
  ApplicationOpening(const ApplicationOpening&) = delete;
  ApplicationOpening& operator=(const ApplicationOpening&) = delete;

  // Opens the preset through the launcher for the request, or focuses it through the focuser
  // when it is in front already. The launcher serves the call only; the focuser is kept for the
  // open's completion, which calls it only while this instance lives: it outlives this instance
  // or is this instance.
  void open(PresetApplication application, std::uint64_t focusRequestID,
            ApplicationLauncher& launcher, ApplicationFocuser& focuser);
  // The same for a custom application; without `focusAllowed` no focus strategy runs.
  void open(const CustomApplicationProfile& application, std::uint64_t focusRequestID,
            ApplicationLauncher& launcher, ApplicationFocuser& focuser, bool focusAllowed);

  // Opens the application at the location, activated and never as a new instance.
  void openApplication(const URL& url, OpenCompletion completion) const;
  // Starts the composer or terminal focus of a preset that has one, for a current request.
  void focusApplication(const URL& url, PresetApplication application,
                        std::int32_t processIdentifier, std::uint64_t requestID) override;
  // The profile's path when the bundle there has the profile's identifier; else the installed
  // application of that identifier; none when neither.
  std::optional<URL> resolveCustomApplicationURL(const CustomApplicationProfile& profile) const;
  // Starts the profile's strategy at once (attempt 0).
  void focusCustomApplication(const CustomApplicationProfile& profile,
                              std::int32_t processIdentifier, std::uint64_t requestID) override;
  // Attempt `attempt` of the profile's strategy on the focus queue: at once for the first,
  // 200 ms after the previous one otherwise.
  void scheduleCustomApplicationFocus(const CustomApplicationProfile& profile,
                                      std::int32_t processIdentifier, std::uint64_t requestID,
                                      int attempt);
  // Opens the application and, 500 ms later, tries its recorded input field; the result on the
  // main queue (early failures on the calling or callback thread).
  void testCustomApplicationInput(const CustomApplicationProfile& profile,
                                  std::function<void(bool)> completion);
  void logCustomApplicationFocusSkipped(const CustomApplicationProfile& profile);

 private:
  void runCustomFocusAttempt(const CustomApplicationProfile& profile,
                             std::int32_t processIdentifier, std::uint64_t requestID, int attempt);
  // "APP ACTION <rest>" / "APP FOCUS <rest>" with the bundle identifier as a stable token.
  void logAction(std::string_view verb, std::string_view bundleIdentifier,
                 std::string_view rest = {});
  void logFocus(std::string_view verb, std::string_view bundleIdentifier, std::string_view rest);

  lumaro::platform::Accessibility& accessibility_;
  const lumaro::platform::Workspace& workspace_;
  ApplicationFocusRequestGate& focusRequests_;
  AccessibilityFocusing& focusing_;
  ComposerFocusRequests& composerFocus_;
  lumaro::WorkQueue& focusQueue_;
  lumaro::MainQueue& mainQueue_;
  std::function<void(std::uint16_t, std::uint64_t)> keyPoster_;
};

}  // namespace kestrune
