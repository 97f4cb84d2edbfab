#pragma once

// The application's object graph, Qt-free: the host and what is built over it in order (the
// diagnostic logger, installed as the process's log sink, a sweep of the throw-away settings
// suites that killed runs left (TemporaryUserDefaults.h), the settings store over the standard
// user defaults with its scroll-region targets, the texts in the chosen language and in the
// system's preferred languages, the notice centre over the standard defaults with the notices of
// the settings' storage failures, the feature hooks,
// the login item, the keyboard output's shared instances, the local stores, the permission poll and
// probe and the audio device catalogue). The application delegate (KestruneAppDelegate.h) builds
// the coordinator over it and runs the launch and termination. The process entry owns both and runs
// the event loop around them; main queue only. Every serial queue of the graph comes from the
// root's one work-queue factory: the application makes no thread itself.
//
// A later long-lived object joins as a member after the ones it needs, built in the
// constructor in that order (members are destroyed in reverse).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "Foundation/dispatch/WorkQueue.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/environment/ProcessEnvironment.h"

namespace lumaro {
class LogSink;
class MainQueue;
class NotificationCenter;
class ScopedLogSink;
class WorkQueue;
}  // namespace lumaro
namespace lumaro::platform {
class UserDefaults;
namespace text {
class NumericCollator;
}  // namespace text
}  // namespace lumaro::platform

namespace kestrune {

class AppLogger;
class AppSettings;
class CoreAudioDeviceCatalog;
class HIDRemoteMonitorHost;
class KeyboardActionOutput;
class KeyboardContext;
class KeyboardInjector;
class LocalFeatureSupport;
class LocalizationStore;
class LoginItemService;
class MacroFeatureIntegration;
class NoticeCenter;
class PermissionStatusProbe;
class PrivateFeatureIntegration;
class RecordingAssetStore;
class RuntimePermissionPoll;
class RuntimePermissionReader;
class SettingsStorageNotices;
class ThreadPause;
class TextLookup;
class TranscriptArchiveStore;
class ScrollRegionTargetStore;
struct Host;

// The process's diagnostic logger with its queue, installed as the log sink while it lives:
// made from the host's first step, before the process knows it runs as the application.
struct ApplicationLog {
  // Makes the sink the process's lines go to, over the logger; none: the logger itself.
  using SinkWrapper = std::function<std::unique_ptr<lumaro::LogSink>(lumaro::LogSink& logger)>;

  // The logger's queue comes from `workQueues`.
  ApplicationLog(const Host& host, const lumaro::WorkQueueFactory& workQueues,
                 const SinkWrapper& wrap = {});
  ~ApplicationLog();
  ApplicationLog(const ApplicationLog&) = delete;
  ApplicationLog& operator=(const ApplicationLog&) = delete;

  // The logger's own queue, made here and outliving the logger.
  std::unique_ptr<lumaro::WorkQueue> queue;
  std::unique_ptr<AppLogger> logger;
  std::unique_ptr<lumaro::LogSink> wrapper;
  std::unique_ptr<lumaro::ScopedLogSink> sink;
};

// Where a run keeps its state apart from the user's: the defaults of the application's domain
// and the roots of the transcript archive and the recording store. Each default is the user's
// own (the standard defaults named by the bundle identifier, the stores' default roots in the
// support folder).
struct ApplicationOptions {
  // Stands for the application's domain; outlives the application.
  lumaro::platform::UserDefaults* defaults = nullptr;
  std::optional<std::filesystem::path> transcriptArchiveRoot;
  std::optional<std::filesystem::path> recordingAssetsRoot;
};

class Application final {
 public:
  // Builds the object graph over the host, whose main queue is attached, and its log, with its
  // serial queues from `workQueues` (the root's). `quitEventLoop` asks the event loop to return.
  Application(std::unique_ptr<Host> host, std::unique_ptr<ApplicationLog> log,
              const lumaro::WorkQueueFactory& workQueues, std::function<void()> quitEventLoop,
              ApplicationOptions options = {});
  // The same with a log made here.
  Application(std::unique_ptr<Host> host, const lumaro::WorkQueueFactory& workQueues,
              std::function<void()> quitEventLoop);
  // Flushes the log, then tears the graph down in reverse order, the host last.
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Asks the event loop to return.
  void quitEventLoop() { quitEventLoop_(); }

  const Host& host() const { return *host_; }
  AppLogger& logger() { return *logger_; }
  // The defaults of the application's domain: the standard defaults, or the ones the options
  // gave.
  lumaro::platform::UserDefaults& standardDefaults() { return *standardDefaults_; }
  AppSettings& settings() { return *settings_; }
  LocalizationStore& localization() { return *localization_; }
  // The texts in the system's preferred languages, whatever language the user chose.
  const TextLookup& preferredLanguageTexts() const { return *preferredLanguageTexts_; }
  // The one notice centre, keeping its seen-once keys in the standard defaults.
  NoticeCenter& notices() { return *notices_; }
  // The process's in-process notifications (the settings window's search focus, ...).
  lumaro::NotificationCenter& notificationCenter() { return *notificationCenter_; }
  PrivateFeatureIntegration& privateFeature() { return *privateFeature_; }
  MacroFeatureIntegration& macroFeature() { return *macroFeature_; }
  LocalFeatureSupport& localFeatures() { return *localFeatures_; }
  LoginItemService& loginItemService() { return *loginItemService_; }
  // The order of names shown in lists: device names, the history's applications.
  const lumaro::platform::text::NumericCollator& nameCollator() const {
    return *deviceNameCollator_;
  }
  KeyboardContext& keyboard() { return *keyboard_; }
  ThreadPause& threadPause() { return *threadPause_; }
  // Performs the buttons' actions: keys, shortcuts, scrolls and the opening of applications.
  KeyboardInjector& keyboardInjector();
  // The instances the injector is built over, for the settings window's application editors.
  KeyboardActionOutput& keyboardActionOutput() { return *actionOutput_; }
  // Where the settings window's scroll tests block.
  lumaro::WorkQueue& scrollTestQueue() { return *scrollTestQueue_; }
  TranscriptArchiveStore& transcriptArchive() { return *transcriptArchive_; }
  RecordingAssetStore& recordingAssets() { return *recordingAssets_; }
  RuntimePermissionPoll& permissionPoll() { return *permissionPoll_; }
  // The host's side of every HID remote monitor the coordinator builds.
  HIDRemoteMonitorHost& hidMonitorHost() { return *hidMonitorHost_; }
  // The one probe of the three permissions the onboarding and the launch read.
  PermissionStatusProbe& permissionStatusProbe() { return *permissionStatusProbe_; }
  CoreAudioDeviceCatalog& audioDevices() { return *audioDevices_; }
  // Runs the HCI trace helper client's time-outs and renewals.
  lumaro::WorkQueue& hciHelperQueue() { return *hciHelperQueue_; }

 private:
  std::unique_ptr<Host> host_;
  std::function<void()> quitEventLoop_;
  std::unique_ptr<ApplicationLog> log_;
  AppLogger* logger_;
  // The application's own domain, named by the bundle identifier, unless the options gave one.
  std::unique_ptr<lumaro::platform::UserDefaults> ownDefaults_;
  lumaro::platform::UserDefaults* standardDefaults_;
  std::unique_ptr<ScrollRegionTargetStore> scrollRegionTargets_;
  std::unique_ptr<AppSettings> settings_;
  std::unique_ptr<LocalizationStore> localization_;
  std::unique_ptr<TextLookup> preferredLanguageTexts_;
  std::unique_ptr<NoticeCenter> notices_;
  // Tells the user when the settings were reset or could not be saved.
  std::unique_ptr<SettingsStorageNotices> settingsStorageNotices_;
  std::unique_ptr<lumaro::NotificationCenter> notificationCenter_;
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
  std::unique_ptr<lumaro::WorkQueue> scrollTestQueue_;
  // The local stores' queues, made here and outliving the stores.
  std::unique_ptr<lumaro::WorkQueue> transcriptArchiveQueue_;
  std::unique_ptr<lumaro::WorkQueue> recordingAssetsQueue_;
  std::unique_ptr<TranscriptArchiveStore> transcriptArchive_;
  std::unique_ptr<RecordingAssetStore> recordingAssets_;
  // The one poll of the HID permissions, asking on its own queue.
  std::unique_ptr<lumaro::WorkQueue> permissionQueue_;
  std::unique_ptr<RuntimePermissionReader> permissionReader_;
  std::unique_ptr<RuntimePermissionPoll> permissionPoll_;
  std::unique_ptr<HIDRemoteMonitorHost> hidMonitorHost_;
  std::unique_ptr<lumaro::WorkQueue> permissionProbeQueue_;
  std::unique_ptr<PermissionStatusProbe> permissionStatusProbe_;
  // The audio devices of the host, ordered by name as the user's language sorts.
  std::unique_ptr<lumaro::platform::text::NumericCollator> deviceNameCollator_;
  std::unique_ptr<CoreAudioDeviceCatalog> audioDevices_;
  // The HCI trace helper client's queue, made here and outliving the coordinator's clients.
  std::unique_ptr<lumaro::WorkQueue> hciHelperQueue_;
};

}  // namespace kestrune
