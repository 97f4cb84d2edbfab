#pragma once

// The applications page's scroll-region editor: learning a profile's scroll region (the
// application opens, a click in it or a three-second countdown picks the point, and the scroll
// area under it is stored), the page and edge tests, and the reset. Each outcome is the
// profile's message, a string-table key, in the page's scrollRegionMessages; a running countdown
// is in scrollRegionCountdowns. While learning opens the application a global monitor listens
// for the user's first left click in another application; it is removed at the capture or on
// an open error. Open completions hop to the main queue; the countdown's ticks are main-queue
// items; the test scrolls block the desktop's test queue and hop back. A run goes on while the
// window is closed; destroying the role ends every run and removes every monitor. Writes re-read
// the profile by its id. Main queue only.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/keyboard/ScrollPageOutcome.h"

namespace lumaro {
class MainQueue;
}

namespace kestrune {

class ProfileBindingStore;
class SettingsWindowCoordinator;
struct CustomApplicationProfile;
struct ScrollRegionLearningSession;
struct SettingsApplicationDesktop;
struct SettingsApplicationsPage;

// A page test's message for the injector's result.
std::string_view scrollRegionPageTestMessage(const ScrollPageResult& result);
// An edge test's message: done only when the region reached that edge.
std::string_view scrollRegionEdgeTestMessage(ScrollEdge edge, ScrollPageOutcome outcome);

class SettingsScrollRegionEditor final {
 public:
  static constexpr int kCountdownSeconds = 3;
  static constexpr lumaro::Duration kCountdownTick = std::chrono::seconds(1);
  static constexpr lumaro::Duration kTestDelay = std::chrono::milliseconds(600);

  // Every reference outlives the role.
  struct Services {
    SettingsApplicationsPage& applications;
    ProfileBindingStore& profiles;
    SettingsWindowCoordinator& coordinator;
    lumaro::MainQueue& mainQueue;
    // None: no application can be located, and every learning and test fails.
    const SettingsApplicationDesktop* desktop = nullptr;
  };

  explicit SettingsScrollRegionEditor(Services services);
  // Ends every run and removes its monitor.
  ~SettingsScrollRegionEditor();
  SettingsScrollRegionEditor(const SettingsScrollRegionEditor&) = delete;
  SettingsScrollRegionEditor& operator=(const SettingsScrollRegionEditor&) = delete;

  // Without trust the coordinator asks for it and nothing else happens.
  void learnScrollRegion(const CustomApplicationProfile& profile);
  void testScrollRegion(const CustomApplicationProfile& profile, ScrollPageDirection direction);
  void testScrollEdge(const CustomApplicationProfile& profile, ScrollEdge edge);
  // The stored profile forgets its learned region, and its message goes.
  void resetScrollRegion(const CustomApplicationProfile& profile);

 private:
  using Session = std::shared_ptr<ScrollRegionLearningSession>;
  // The scroll a test runs on the work queue.
  using TestScroll = std::function<ScrollPageResult()>;
  using TestMessage = std::function<std::string_view(const ScrollPageResult&)>;

  void startScrollRegionCountdown(const CustomApplicationProfile& profile, const Session& session);
  void countdownTick(const CustomApplicationProfile& profile, const Session& session,
                     int secondsLeft);
  void capture(const CustomApplicationProfile& profile, const Session& session);
  void finish(const Session& session);
  void runTest(const CustomApplicationProfile& profile, std::string_view failedMessage,
               TestScroll scroll, TestMessage message);
  void setMessage(const lumaro::Uuid& profileID, std::string_view message);
  void removeMessage(const lumaro::Uuid& profileID);
  void setCountdown(const lumaro::Uuid& profileID, std::optional<int> secondsLeft);

  Services services_;
  // The runs whose monitor may still be installed.
  std::vector<Session> sessions_;
  // Last: what it queued for itself ends first.
  lumaro::MainQueueScope scope_{services_.mainQueue};
};

}  // namespace kestrune
