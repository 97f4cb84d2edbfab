#include "Kestrune/app/Application.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/agent_configuration/TemporaryUserDefaults.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/app/KeyboardActionOutput.h"
#include "Kestrune/app/SettingsStorageNotices.h"
#include "Kestrune/audio/CoreAudioDeviceCatalog.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Kestrune/hid/RuntimePermissionPoll.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitorHost.h"
#include "Kestrune/keyboard/ScrollRegionTargetStore.h"
#include "Kestrune/keyboard_output/KeyboardContext.h"
#include "Kestrune/keyboard_output/ThreadPause.h"
#include "Kestrune/localization/KestruneResourceBundle.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/localization/PreferredLanguagesTextLookup.h"
#include "Kestrune/notices/NoticeCenter.h"
#include "Kestrune/onboarding/PermissionStatusProbe.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/LocalFeatureSupport.h"
#include "Kestrune/settings/LoginItemService.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings/PrivateFeatureIntegration.h"
#include "Kestrune/siri_remote/AppleRemoteHCIConfigurationClient.h"
#include "Kestrune/voice_session/LocalStoreFileManager.h"
#include "Kestrune/voice_session/RecordingAssetStore.h"
#include "Kestrune/voice_session/TranscriptArchiveStore.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/text/NumericCollator.h"

namespace kestrune {

ApplicationLog::ApplicationLog(const Host& host, const lumaro::WorkQueueFactory& workQueues,
                               const SinkWrapper& wrap)
    : queue(workQueues(AppLogger::queueLabel)),
      logger(AppLogger::makeShared(
          host.process, host.bundle, host.paths,
          {*queue, host.clock, *host.random, *host.failureReporter, host.trash.get()})),
      wrapper(wrap ? wrap(*logger) : nullptr),
      sink(std::make_unique<lumaro::ScopedLogSink>(wrapper ? *wrapper : *logger)) {}

ApplicationLog::~ApplicationLog() {
  sink.reset();
  logger->flush();
}

Application::Application(std::unique_ptr<Host> host, const lumaro::WorkQueueFactory& workQueues,
                         std::function<void()> quitEventLoop)
    : Application(std::move(host), nullptr, workQueues, std::move(quitEventLoop)) {}

Application::Application(std::unique_ptr<Host> host, std::unique_ptr<ApplicationLog> log,
                         const lumaro::WorkQueueFactory& workQueues,
                         std::function<void()> quitEventLoop, ApplicationOptions options)
    : host_(std::move(host)),
      quitEventLoop_(std::move(quitEventLoop)),
      log_(log ? std::move(log) : std::make_unique<ApplicationLog>(*host_, workQueues)),
      logger_(log_->logger.get()) {
  // What killed runs of the agent configuration command and of the screenshot modes left beside
  // the settings. A screenshot mode builds its application over a suite it has just made, which
  // is young and stays.
  TemporaryUserDefaults::removeStaleSuites(host_->paths.preferences,
                                           host_->bundle.identifierOrDefault(), host_->clock);
  if (options.defaults != nullptr) {
    standardDefaults_ = options.defaults;
  } else {
    ownDefaults_ = std::make_unique<lumaro::platform::UserDefaults>(
        *host_->defaults, host_->bundle.identifierOrDefault());
    standardDefaults_ = ownDefaults_.get();
  }
  scrollRegionTargets_ = std::make_unique<ScrollRegionTargetStore>();
  settings_ = std::make_unique<AppSettings>(
      AppSettings::Services{*standardDefaults_, *scrollRegionTargets_, *logger_, *host_->random,
                            host_->clock, *host_->workspace, &host_->mainQueue()});
  // The string tables of the bundle, or of the development resources when it has none.
  std::error_code noWorkingDirectory;
  const lumaro::platform::ResourceBundle resources = KestruneResourceBundle::mainOrDevelopment(
      KestruneResourceBundle::mainBundle(host_->bundle), host_->process,
      std::filesystem::current_path(noWorkingDirectory));
  localization_ = std::make_unique<LocalizationStore>(
      *settings_, resources, [languages = host_->process.preferredLanguages] { return languages; });
  preferredLanguageTexts_ = std::make_unique<PreferredLanguagesTextLookup>(
      resources, [languages = host_->process.preferredLanguages] { return languages; });
  notices_ = std::make_unique<NoticeCenter>(*standardDefaults_, host_->mainQueue());
  settingsStorageNotices_ =
      std::make_unique<SettingsStorageNotices>(SettingsStorageNotices::Dependencies{
          *host_->defaults, *standardDefaults_, *notices_, *preferredLanguageTexts_, *host_->random,
          host_->mainQueue()});
  notificationCenter_ = std::make_unique<lumaro::NotificationCenter>();
  const std::string localeIdentifier = localization_->locale().identifier;
  privateFeature_ = std::make_unique<PrivateFeatureIntegration>(localeIdentifier);
  macroFeature_ = std::make_unique<MacroFeatureIntegration>(localeIdentifier);
  localFeatures_ = std::make_unique<LocalFeatureSupport>(localeIdentifier);
  loginItemService_ = std::make_unique<LoginItemService>(*host_->loginItem);
  focusQueue_ = workQueues(KeyboardContext::kFocusQueueName);
  holdQueue_ = workQueues(KeyboardContext::kHoldQueueName);
  pageScrollQueue_ = workQueues(KeyboardContext::kPageScrollQueueName);
  keyboard_ = std::make_unique<KeyboardContext>(KeyboardContext::Dependencies{
      .events = *host_->inputEvents,
      .clock = host_->clock,
      .newOperationID = [random =
                             host_->random.get()] { return lumaro::platform::randomUuid(*random); },
      .focusQueue = *focusQueue_,
      .holdQueue = *holdQueue_,
      .pageScrollQueue = *pageScrollQueue_});
  threadPause_ = std::make_unique<SleepingThreadPause>();
  // The folder of the executable is this application's bundle, as its information is read.
  std::optional<std::filesystem::path> ownBundle;
  if (!host_->process.arguments.empty()) {
    ownBundle = std::filesystem::path(host_->process.arguments.front()).parent_path();
  }
  actionOutput_ = std::make_unique<KeyboardActionOutput>(KeyboardActionOutput::Dependencies{
      .accessibility = *host_->accessibility,
      .workspace = *host_->workspace,
      .events = *host_->inputEvents,
      .windowList = *host_->windowList,
      .processes = *host_->childProcesses,
      .process = host_->process,
      .mainQueue = host_->mainQueue(),
      .keyboard = *keyboard_,
      .scrollTargets = *scrollRegionTargets_,
      .pause = *threadPause_,
      .ownProcessIdentifier = static_cast<std::int32_t>(::getpid()),
      .ownBundleURL = std::move(ownBundle),
  });
  scrollTestQueue_ = workQueues("Kestrune.settings-scroll-test");
  // One transcript archive and one recording store serve the whole run, over the user's
  // support folder unless the options name their roots, deleting into the user's trash.
  auto localStoreFiles = std::make_shared<LocalStoreFileManager>(host_->trash.get());
  transcriptArchiveQueue_ = workQueues(TranscriptArchiveStore::queueLabel);
  recordingAssetsQueue_ = workQueues(RecordingAssetStore::queueLabel);
  transcriptArchive_ = std::make_unique<TranscriptArchiveStore>(
      TranscriptArchiveStore::Options{
          options.transcriptArchiveRoot
              ? options.transcriptArchiveRoot
              : TranscriptArchiveStore::defaultRootDirectoryURL(host_->paths),
          localStoreFiles,
          {}},
      *transcriptArchiveQueue_);
  recordingAssets_ = std::make_unique<RecordingAssetStore>(
      RecordingAssetStore::Options{options.recordingAssetsRoot
                                       ? options.recordingAssetsRoot
                                       : RecordingAssetStore::defaultRootDirectoryURL(host_->paths),
                                   localStoreFiles,
                                   {}},
      *recordingAssetsQueue_, *host_->random);
  permissionQueue_ = workQueues(RuntimePermissionReader::queueLabel);
  permissionReader_ = RuntimePermissionReader::system(*permissionQueue_, host_->mainQueue(),
                                                      *host_->hidManagers, *host_->accessibility);
  permissionPoll_ = std::make_unique<RuntimePermissionPoll>(
      host_->mainQueue(),
      [reader = permissionReader_.get()](
          bool needsAccessibility, std::function<void(RuntimePermissionSnapshot)> completion) {
        reader->query(needsAccessibility, std::move(completion));
      });
  hidMonitorHost_ = std::make_unique<HIDRemoteMonitorHost>(HIDRemoteMonitorPlatform{
      .hid = *host_->hidManagers,
      .accessibility = *host_->accessibility,
      .workspace = *host_->workspace,
      .windowList = *host_->windowList,
      .events = *host_->inputEvents,
      .fileExists = {},
      .globalEvents = *host_->globalEvents,
      .pause = *threadPause_,
  });
  permissionProbeQueue_ = workQueues(PermissionStatusProbe::queueLabel);
  permissionStatusProbe_ = std::make_unique<PermissionStatusProbe>(
      *permissionProbeQueue_, host_->mainQueue(),
      PermissionStatusProbe::systemQuery(*host_->bluetooth, *host_->hidManagers,
                                         *host_->accessibility));
  deviceNameCollator_ =
      std::make_unique<lumaro::platform::text::NumericCollator>(host_->process.preferredLanguages);
  audioDevices_ =
      std::make_unique<CoreAudioDeviceCatalog>(*host_->audioHardware, *deviceNameCollator_);
  hciHelperQueue_ = workQueues(AppleRemoteHCIConfigurationClient::utilityQueueLabel);
}

KeyboardInjector& Application::keyboardInjector() {
  return actionOutput_->injector();
}

Application::~Application() {
  logger_->flush();
}

}  // namespace kestrune
