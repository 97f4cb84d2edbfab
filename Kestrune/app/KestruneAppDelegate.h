#pragma once

// The application delegate: builds the coordinator over the application's object graph, runs
// the launch sequence once launching has finished, follows the coordinator into the status item
// and menus, forwards the desktop's sleep, wake and session notices to it, and runs the orderly
// termination that SIGTERM, SIGINT and Quit share. The process entry owns it beside the
// application it is built over; main queue only. What it observes ends with it:
// its subscriptions end in its destructor and what it queued for itself ends with its scope.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/app_links/ButtonProfileImportRequestStore.h"
#include "Kestrune/app_links/LumaroDeepLinkRequest.h"
#include "Kestrune/hid/HIDReportRunLoop.h"

namespace lumaro::platform {
class SignalSources;
}  // namespace lumaro::platform

namespace kestrune {

class Application;
class ApplicationShell;
class BridgeAppModel;

class KestruneAppDelegate final {
 public:
  // Makes the coordinator with queues from `workQueues`, the system's boot session and its HID
  // monitors' report thread started as `hidReportThreads` say (none: as the system gives it);
  // starts nothing. `application` and `shell` outlive the delegate.
  KestruneAppDelegate(Application& application, ApplicationShell& shell,
                      lumaro::WorkQueueFactory workQueues, std::optional<std::string> bootSession,
                      HIDReportRunLoop::ThreadHooks hidReportThreads = {});
  // Stops watching the signals and the desktop; the coordinator ends before the application.
  ~KestruneAppDelegate();
  KestruneAppDelegate(const KestruneAppDelegate&) = delete;
  KestruneAppDelegate& operator=(const KestruneAppDelegate&) = delete;

  // The launch sequence, once the event loop runs: the build line, the environment event, the
  // signal handlers, menus and status item, the subscriptions and desktop observers, the
  // deferral of the permission prompts, the coordinator's start, the entry window and the
  // startup permission check.
  void applicationDidFinishLaunching();
  // The application came to the front (its window was focused).
  void applicationDidBecomeActive();
  // Another launch of the application asked this one to come forward, with its addresses and
  // files: a bare activation is the user asking for the window.
  void handleActivation(const std::vector<std::string>& items);
  // Addresses and files handed to the application, in order: the first button-profile file
  // becomes the pending import (logged as waiting while onboarding is not completed, as the
  // settings content that takes it is not shown before), the first valid launch deep link is
  // logged and announced; each brings the settings window forward.
  void openURLs(const std::vector<std::string>& urls);
  // The user asked for the running application again (a later launch without arguments): the
  // settings window comes forward. Always true.
  bool applicationShouldHandleReopen();
  // The orderly termination, once: "APP TERMINATE reason=<reason>", the termination order, then
  // the event loop is asked to quit. Later calls do nothing.
  void terminate(std::string_view reason);
  // The termination order on its own (the event loop ending by itself runs it too), once: the
  // coordinator's stop, the unverified voice trial rolled back, the signal sources, shortcuts
  // and desktop observers removed, "SYSTEM AUDIO observers_stopped", and the log flushed.
  void applicationWillTerminate();

  BridgeAppModel& model() { return *model_; }
  // The pending button-profile import, for the settings window.
  ButtonProfileImportRequestStore& buttonProfileImportRequests() { return importRequests_; }
  // Each valid launch deep link, once, when it arrives (the onboarding listens).
  lumaro::Signal<LumaroDeepLinkRequest>& deepLinkReceived() { return deepLinkReceived_; }

 private:
  void observeAppIconPreference();
  void installTerminationSignalHandlers();
  void observeModel();
  void observeLocalization();
  void observePhoneRemoteButtonTitles();
  void installWorkspaceAudioLifecycleObservers();
  void refreshStatusItemPresentation();

  Application& application_;
  ApplicationShell& shell_;
  std::unique_ptr<BridgeAppModel> model_;
  ButtonProfileImportRequestStore importRequests_;
  lumaro::Signal<LumaroDeepLinkRequest> deepLinkReceived_;
  std::optional<int> lastPresentation_;
  std::vector<lumaro::Subscription> subscriptions_;
  std::unique_ptr<lumaro::platform::SignalSources> terminationSignalSources_;
  std::vector<lumaro::Subscription> workspaceAudioLifecycleObservers_;
  bool terminating_ = false;
  bool terminated_ = false;
  // Last: what the delegate queued for itself ends first.
  lumaro::MainQueueScope scope_;
};

}  // namespace kestrune
