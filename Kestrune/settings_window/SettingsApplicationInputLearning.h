#pragma once

// The applications page's recording and test of the text input a profile focuses. Recording
// opens the profile's application, waits three seconds for the user to click into the input,
// captures the focused text input of that application, stores it on the profile with the
// recorded-input strategy, confirms a target brought from another computer, and brings this
// application back to the front. The test opens the application and focuses the recorded input
// as a button would. The progress of both is the page's customApplicationLearningStates. Writes
// re-read the profile by its id. Open completions and the test's answer arrive off the main queue
// and hop to it before anything is written; the wait is a main-queue item. A run goes on while
// the window is closed; destroying the role ends every run. Main queue only.

#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/MainQueueScope.h"

namespace lumaro {
class MainQueue;
}

namespace kestrune {

class ProfileBindingStore;
class SettingsWindowCoordinator;
struct CustomApplicationProfile;
struct SettingsApplicationDesktop;
struct SettingsApplicationsPage;

class SettingsApplicationInputLearning final {
 public:
  static constexpr lumaro::Duration kCaptureDelay = std::chrono::seconds(3);

  // Every reference outlives the role.
  struct Services {
    SettingsApplicationsPage& applications;
    ProfileBindingStore& profiles;
    SettingsWindowCoordinator& coordinator;
    lumaro::MainQueue& mainQueue;
    // None: no application can be located.
    const SettingsApplicationDesktop* desktop = nullptr;
  };

  explicit SettingsApplicationInputLearning(Services services) : services_(services) {}
  ~SettingsApplicationInputLearning() { scope_.end(); }
  SettingsApplicationInputLearning(const SettingsApplicationInputLearning&) = delete;
  SettingsApplicationInputLearning& operator=(const SettingsApplicationInputLearning&) = delete;

  // Without trust the coordinator asks for it and nothing else happens; a profile no longer
  // stored records nothing. Otherwise the profile records; the outcome arrives later.
  void recordCustomApplicationInput(const lumaro::Uuid& profileID);
  // Tests the profile's recorded input as shown; the outcome arrives later.
  void testCustomApplicationInput(const CustomApplicationProfile& profile);

  // The ids of the profiles whose target came from another computer and awaits confirmation.
  std::vector<std::string> pendingVerification() const;

 private:
  void captureInput(const lumaro::Uuid& profileID, const std::string& bundleIdentifier);
  void testAnswered(const lumaro::Uuid& profileID, bool focused);

  Services services_;
  // Last: what it queued for itself ends first.
  lumaro::MainQueueScope scope_{services_.mainQueue};
};

}  // namespace kestrune
