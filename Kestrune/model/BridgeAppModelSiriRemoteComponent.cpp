// The separately installed Siri Remote component as the coordinator sees it: which of its files
// are present, the log of its state with the Siri Remote settings, and the install request,
// which this build can only log.

#include <string>

#include "Foundation/Log.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/RemoteTelemetryState.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/onboarding/SiriRemoteComponentDiagnosticState.h"
#include "Kestrune/settings/AppSettings.h"

namespace kestrune {

namespace {

constexpr std::string_view kSiriRemoteHelperTool =
    "/Library/PrivilegedHelperTools/com.pw271x.Lumaro.AppleRemoteHCIService";
constexpr std::string_view kSiriRemoteLaunchDaemon =
    "/Library/LaunchDaemons/com.pw271x.Lumaro.AppleRemoteHCIService.plist";

}  // namespace

SiriRemoteComponentDiagnosticState BridgeAppModel::siriRemoteComponentDiagnosticState() const {
  return SiriRemoteComponentDiagnosticState{
      .buildSupported = false,
      .installerReceiptPresent = fixedSystemPathExists(kSiriRemoteComponentReceipt),
      .helperPresent = fixedSystemPathExists(kSiriRemoteHelperTool),
      .launchDaemonPresent = fixedSystemPathExists(kSiriRemoteLaunchDaemon),
  };
}

void BridgeAppModel::logSiriRemoteComponentState(std::string_view trigger, bool force) {
  const std::string fields = siriRemoteComponentDiagnosticState().logFields();
  const std::string enabled(logtext::flag(settings().siriRemoteEnabled.get()));
  const std::string needsUserAction(logtext::flag(settings().siriRemoteNeedsUserAction.get()));
  const std::string& audioStatus = published_->siriRemoteAudioStatus.get();
  std::string fingerprint = fields + "|" + enabled + "|" + needsUserAction + "|" + audioStatus;

  auto& lastLogged = telemetry_->lastLoggedSiriRemoteComponentState;
  if (!force && lastLogged == fingerprint) {
    return;
  }
  lastLogged = std::move(fingerprint);
  lumaro::writeLog("SIRI REMOTE COMPONENT state trigger=" + std::string(trigger) + " " + fields +
                   " enabled=" + enabled + " needs_user_action=" + needsUserAction +
                   " audio_status=" + audioStatus);
}

void BridgeAppModel::installSiriRemoteComponent(std::string_view source) {
  const std::string fields = siriRemoteComponentDiagnosticState().logFields();
  logSiriRemoteComponentState("install_requested", true);

  const auto& installedFixture = telemetry_->screenshotSiriComponentInstalled;
  const bool siriRemoteVoiceRuns =
      activePhysicalVoiceControlSource() == OnboardingControlSource::siriRemote &&
      installedFixture.value_or(true);
  if (published_->isStreaming.get() || siriRemoteVoiceRuns) {
    lumaro::writeLog(
        "APPLE REMOTE COMPONENT_INSTALL phase=skipped result=deferred reason=voice_session_active "
        "source=" +
        std::string(source) + " " + fields);
    return;
  }
  lumaro::writeLog("APPLE REMOTE COMPONENT_INSTALL phase=requested action=install source=" +
                   std::string(source) + " " + fields);
  lumaro::writeLog(
      "APPLE REMOTE COMPONENT_INSTALL phase=failed result=unsupported "
      "reason=build_without_siri_remote " +
      fields);
}

}  // namespace kestrune
