#include "Kestrune/app/CoordinatorDependencies.h"

#include <memory>
#include <utility>

#include "Foundation/Log.h"
#include "Kestrune/app/Application.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/chromecast_driver/K4T4TChromecastFeature.h"
#include "Kestrune/siri_remote/SiriRemoteFeatureIntegration.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

std::unique_ptr<ChromecastFeatureIntegration> makeChromecastFeature(
    Application& application, const lumaro::WorkQueueFactory& workQueues,
    ChromecastNativeInput& nativeInput) {
  const Host& host = application.host();
  return std::make_unique<K4T4TChromecastFeature>(K4T4TChromecastFeature::Environment{
      .bluetooth = *host.bluetooth,
      .defaults = application.standardDefaults(),
      .hid = *host.hidManagers,
      .nativeInput = nativeInput,
      .hciCandidate = host.bundle.hciCandidate(),
      .hci =
          K4T4THCIController::Environment{
              .main = host.mainQueue(),
              .queues = workQueues,
              .utility = application.hciHelperQueue(),
              .helperConnector = *host.serviceConnector,
              .signing = *host.codeSigning,
              .packetLogger = *host.packetLogger,
              .rights = *host.authorization,
              .identity = {host.bundle.bundleIdentifier(), host.process.effectiveUserId},
          },
  });
}

BridgeAppModelDependencies bridgeAppModelDependencies(Application& application,
                                                      lumaro::WorkQueueFactory workQueues,
                                                      std::optional<std::string> bootSession) {
  const Host& host = application.host();
  return BridgeAppModelDependencies{
      .platform =
          BridgeAppModelPlatform{
              .hidEventSystem = *host.hidEventSystem,
              .hidManagers = *host.hidManagers,
              .inputEvents = *host.inputEvents,
              .globalEvents = *host.globalEvents,
              .inputSources = *host.inputSources,
              .accessibility = *host.accessibility,
              .hotKeys = *host.hotKeys,
              .workspace = *host.workspace,
              .windowList = *host.windowList,
              .bluetooth = *host.bluetooth,
              .alerts = *host.alerts,
              .audioHardware = *host.audioHardware,
              .audioOutputEngines = *host.audioOutputEngines,
              .audioInputEngines = *host.audioInputEngines,
              .audioCapture = *host.audioCapture,
              .microphoneAuthorization = *host.microphoneAuthorization,
              .audioFiles = *host.audioFiles,
              .audioPlayers = *host.audioPlayers,
              .trash = host.trash.get(),
              .standardDefaults = application.standardDefaults(),
              .hidDevices = *host.hidDevices,
              .pairedBluetoothDevices = *host.pairedBluetoothDevices,
          },
      .mainQueue = host.mainQueue(),
      .settings = application.settings(),
      .privateFeature = application.privateFeature(),
      .macroFeature = application.macroFeature(),
      .localFeatures = application.localFeatures(),
      .loginItemService = application.loginItemService(),
      .transcriptArchiveStore = application.transcriptArchive(),
      .recordingAssetStore = application.recordingAssets(),
      .keyboard = application.keyboard(),
      .keyboardInjector = application.keyboardInjector(),
      .permissionPoll = application.permissionPoll(),
      .hidMonitorHost = application.hidMonitorHost(),
      .hidReportThreadHooks = {},
      .events = application.logger(),
      .texts = application.localization(),
      .localization = application.localization(),
      .preferredLanguageTexts = application.preferredLanguageTexts(),
      .notices = application.notices(),
      .audioDevices = application.audioDevices(),
      .pause = application.threadPause(),
      .random = *host.random,
      .process = host.process,
      .bundle = host.bundle,
      .systemRoot = host.systemRoot,
      .bootSession = std::move(bootSession),
      .externalActionSender = std::nullopt,
      .customApplicationURLResolver =
          [&workspace = *host.workspace](const std::string& bundleIdentifier) {
            return workspace.urlForApplication(bundleIdentifier);
          },
      .initialAudioDevices = {},
      .makeChromecastFeature = [&application, workQueues](ChromecastNativeInput& nativeInput)
          -> std::unique_ptr<ChromecastFeatureIntegration> {
        return makeChromecastFeature(application, workQueues, nativeInput);
      },
      .makeSiriRemoteFeature =
          [] {
            return std::make_unique<SiriRemoteFeatureIntegration>(
                decliningSiriRemoteFeatureListener());
          },
      .makeWorkQueue = std::move(workQueues),
  };
}

}  // namespace kestrune
