#pragma once

// The application between launch and exit, Qt-free: the host and the object graph built over
// it in order (for now the diagnostic logger, installed as the process's log sink, the
// settings store over the standard user defaults with its scroll-region targets, the texts in
// the chosen language and in the system's preferred languages, the notice centre over the
// standard defaults, the feature hooks, the login item, the keyboard output's shared
// instances, the local stores, the permission poll and the audio device catalogue), the launch
// log, and the orderly termination that SIGTERM and SIGINT start. The process entry owns it
// and runs the event loop around it; main queue only.
//
// A later long-lived object joins as a member after the ones it needs, built in the
// constructor in that order (members are destroyed in reverse); its stop goes into
// terminate() before the log is flushed.

#include <functional>
#include <memory>
#include <string_view>

#include "Platform/bundle/BundleInformation.h"
#include "Platform/environment/ProcessEnvironment.h"

namespace lumaro {
class MainQueue;
class ScopedLogSink;
class WorkQueue;
}  // namespace lumaro
namespace lumaro::platform {
class SignalSources;
class UserDefaults;
namespace text {
class NumericCollator;
}  // namespace text
}  // namespace lumaro::platform

namespace kestrune {

class AppLogger;
class AppSettings;
class CoreAudioDeviceCatalog;
class KeyboardActionOutput;
class KeyboardContext;
class KeyboardInjector;
class LocalFeatureSupport;
class LocalizationStore;
class LoginItemService;
class MacroFeatureIntegration;
class NoticeCenter;
class PrivateFeatureIntegration;
class RecordingAssetStore;
class RuntimePermissionPoll;
class RuntimePermissionReader;
class ThreadPause;
class TextLookup;
class TranscriptArchiveStore;
class ScrollRegionTargetStore;
struct Host;

class Application final {
 public:
  // Builds the object graph over the host. `quitEventLoop` asks the event loop to return.
  Application(std::unique_ptr<Host> host, std::function<void()> quitEventLoop);
  // Flushes the log, then tears the graph down in reverse order, the host last.
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Starts turning SIGTERM and SIGINT into terminate(), then logs the backend of each family.
  void launch();
  // The orderly termination, once: logs "APP TERMINATE reason=<reason>", stops watching the
  // signals, flushes the log and asks the event loop to quit. Later calls do nothing.
  void terminate(std::string_view reason);

  const Host& host() const { return *host_; }
  AppLogger& logger() { return *logger_; }
  lumaro::platform::UserDefaults& standardDefaults() { return *standardDefaults_; }
  AppSettings& settings() { return *settings_; }
  LocalizationStore& localization() { return *localization_; }
  // The texts in the system's preferred languages, whatever language the user chose.
  const TextLookup& preferredLanguageTexts() const { return *preferredLanguageTexts_; }
  // The one notice centre, keeping its seen-once keys in the standard defaults.
  NoticeCenter& notices() { return *notices_; }
  PrivateFeatureIntegration& privateFeature() { return *privateFeature_; }
  MacroFeatureIntegration& macroFeature() { return *macroFeature_; }
  LocalFeatureSupport& localFeatures() { return *localFeatures_; }
  LoginItemService& loginItemService() { return *loginItemService_; }
  KeyboardContext& keyboard() { return *keyboard_; }
  ThreadPause& threadPause() { return *threadPause_; }
  // Performs the buttons' actions: keys, shortcuts, scrolls and the opening of applications.
  KeyboardInjector& keyboardInjector();
  TranscriptArchiveStore& transcriptArchive() { return *transcriptArchive_; }
  RecordingAssetStore& recordingAssets() { return *recordingAssets_; }
  RuntimePermissionPoll& permissionPoll() { return *permissionPoll_; }
  CoreAudioDeviceCatalog& audioDevices() { return *audioDevices_; }
  // Runs the HCI trace helper client's time-outs and renewals.
  lumaro::WorkQueue& hciHelperQueue() { return *hciHelperQueue_; }

 private:
  std::unique_ptr<Host> host_;
  std::function<void()> quitEventLoop_;
  // The logger's own queue, made here and outliving the logger.
  std::unique_ptr<lumaro::WorkQueue> loggerQueue_;
  std::unique_ptr<AppLogger> logger_;
  std::unique_ptr<lumaro::ScopedLogSink> logSink_;
  // The application's own domain, named by the bundle identifier.
  std::unique_ptr<lumaro::platform::UserDefaults> standardDefaults_;
  std::unique_ptr<ScrollRegionTargetStore> scrollRegionTargets_;
  std::unique_ptr<AppSettings> settings_;
  std::unique_ptr<LocalizationStore> localization_;
  std::unique_ptr<TextLookup> preferredLanguageTexts_;
  std::unique_ptr<NoticeCenter> notices_;
  // The feature hooks, made for the locale of the chosen language.
  std::unique_ptr<PrivateFeatureIntegration> privateFeature_;
  std::unique_ptr<MacroFeatureIntegration> macroFeature_;
  std::unique_ptr<LocalFeatureSupport> localFeatures_;
  std::unique_ptr<LoginItemService> loginItemService_;
  // The keyboard output's queues, made here and outliving the context.
  std::unique_ptr<lumaro::WorkQueue> focusQueue_;
  std::unique_ptr<lumaro::WorkQueue> holdQueue_;
  std::unique_ptr<lumaro::WorkQueue> pageScrollQueue_;
  std::unique_ptr<KeyboardContext> keyboard_;
  // The real pause between the edges of posted keys.
  std::unique_ptr<ThreadPause> threadPause_;
  std::unique_ptr<KeyboardActionOutput> actionOutput_;
  // The local stores' queues, made here and outliving the stores.
  std::unique_ptr<lumaro::WorkQueue> transcriptArchiveQueue_;
  std::unique_ptr<lumaro::WorkQueue> recordingAssetsQueue_;
  std::unique_ptr<TranscriptArchiveStore> transcriptArchive_;
  std::unique_ptr<RecordingAssetStore> recordingAssets_;
  // The one poll of the HID permissions, asking on its own queue.
  std::unique_ptr<lumaro::WorkQueue> permissionQueue_;
  std::unique_ptr<RuntimePermissionReader> permissionReader_;
  std::unique_ptr<RuntimePermissionPoll> permissionPoll_;
  // The audio devices of the host, ordered by name as the user's language sorts.
  std::unique_ptr<lumaro::platform::text::NumericCollator> deviceNameCollator_;
  std::unique_ptr<CoreAudioDeviceCatalog> audioDevices_;
  // The HCI trace helper client's queue, made here and outliving the coordinator's clients.
  std::unique_ptr<lumaro::WorkQueue> hciHelperQueue_;
  std::unique_ptr<lumaro::platform::SignalSources> terminationSignals_;
  bool terminating_ = false;
};

// The event loop the application runs on: its main queue, a call that runs the loop until it
// is asked to quit and gives the exit status, and the call that asks it to quit.
struct EventLoop {
  lumaro::MainQueue& mainQueue;
  std::function<int()> run;
  std::function<void()> quit;
};

// The process entry's work around its event loop: makes the host the environment asks for
// (Host.h, makeHost), the application over it, launches it and runs the loop. Returns the
// loop's status, or 1 after a one-line message on standard error when no host can be made.
int runApplication(lumaro::platform::ProcessEnvironment process,
                   lumaro::platform::BundleInformation bundle, const EventLoop& loop);

}  // namespace kestrune
