// The one voice session every voice source ends in: opened with a new identifier, delivery
// generation, usage count, transcript capture and recording when the first source starts, closed
// when the last one is idle; the count of delivered audio; and the warnings of a long session.

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/BridgeAppModelDependencies.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "Kestrune/model/VoiceSessionTiming.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/BluetoothVoiceState.h"
#include "Kestrune/model/voice_road/ChromecastVoiceState.h"
#include "Kestrune/model/voice_road/CompanionVoiceState.h"
#include "Kestrune/model/voice_road/SiriRemoteState.h"
#include "Kestrune/model/voice_road/VoiceKeySessionState.h"
#include "Kestrune/model/voice_road/VoicePreroll.h"
#include "Kestrune/model/voice_road/VoiceRoad.h"
#include "Kestrune/model/voice_road/VoiceRoadPort.h"
#include "Kestrune/model/voice_road/VoiceStartDecision.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings/LocalUsageLedger.h"
#include "Kestrune/settings/UsageStatistics.h"
#include "Kestrune/settings/UsageStatisticsStore.h"
#include "Kestrune/voice_session/CapturedTranscript.h"
#include "Kestrune/voice_session/RecordingAssetCoordinator.h"
#include "Kestrune/voice_session/TranscriptCaptureCoordinator.h"
#include "Kestrune/voice_session/VoiceTargetActivityMonitor.h"
#include "Platform/alerts/Alerts.h"
#include "Platform/calendar/Calendar.h"
#include "Platform/crypto/RandomSource.h"

namespace kestrune {

namespace {

// The most sessions kept linked to the stream diagnostics that started them.
constexpr std::size_t kMaximumTranscriptDiagnosticOperations = 32;

// When each warning is due after the session began.
constexpr std::pair<std::chrono::milliseconds, VoiceSessionWarningLevel> kVoiceWarningDelays[] = {
    {std::chrono::milliseconds(53000), VoiceSessionWarningLevel::warning},
    {std::chrono::milliseconds(57000), VoiceSessionWarningLevel::critical},
};

}  // namespace

UsageEventSource VoiceRoad::currentVoiceUsageSource() const {
  const ChromecastVoiceState& chromecast = *chromecast_;
  if (voiceKey_->bluetoothVoiceActive || !siriRemote_->appleRemoteVoiceDevices.empty() ||
      siriRemote_->appleRemoteVoiceStopping || chromecast.chromecastVoiceActive ||
      chromecast.chromecastVoiceStopping) {
    return UsageEventSource::bluetoothRemote;
  }
  switch (
      companion_->mobileVoiceLifecycle.activeSource.value_or(MobileVoiceSource::macMicrophone)) {
    case MobileVoiceSource::nearbyPhone:
    case MobileVoiceSource::nearbyWatch:
      return UsageEventSource::nearbyPhone;
    case MobileVoiceSource::web:
      return UsageEventSource::webRemote;
    case MobileVoiceSource::macMicrophone:
      break;
  }
  return UsageEventSource::unknown;
}

void VoiceRoad::beginVoiceSessionIfNeeded(std::optional<std::uint64_t> audioDiagnosticOperationID) {
  if (published_.isStreaming.get()) {
    return;
  }
  port_.cancelTestToneIfNeeded(LocalizedMessage{"audio.test_tone.blocked_voice_active", {}},
                               "voice_start");
  VoiceKeySessionState& voiceKey = *voiceKey_;
  const lumaro::Date now = clock_.now();
  const UsageEventSource source = currentVoiceUsageSource();
  const lumaro::Uuid sessionID = lumaro::platform::randomUuid(dependencies_.random);

  const int generation = ++voiceKey.voiceAudioDeliveryGeneration;
  const VirtualAudioOutputDiagnosticSnapshot snapshot =
      port_.output().diagnosticSnapshot(generation);
  voiceKey.voiceAudioDeliveryDiagnostic = VoiceAudioDeliveryDiagnostic{
      .generation = generation,
      .source = std::string(lumaro::toRaw(source)),
      .route = VoiceAudioDeliveryRoute::none,
      .sessionEnded = false,
      .receivedBatches = 0,
      .receivedSamples = 0,
      .enqueueFailures = 0,
      .outputAtStart = snapshot,
      .outputAtObservation = snapshot,
      .countersAtStart = snapshot.counters,
  };
  writes_.activeVoiceSource = source;

  const lumaro::platform::Calendar calendar = lumaro::platform::Calendar::current();
  stores_.usage.recordButtonPress(UsageControl{VoiceUsageControl{}}, source, now, calendar);
  voiceKey.voiceSessionStartedAt = now;
  stores_.usage.localUsageLedger().beginVoice(now);
  voiceKey.voiceSessionID = sessionID;
  if (audioDiagnosticOperationID) {
    auto& operations = bluetoothVoice_->transcriptDiagnosticOperations;
    operations.emplace_back(sessionID, *audioDiagnosticOperationID);
    if (operations.size() > kMaximumTranscriptDiagnosticOperations) {
      operations.erase(operations.begin());
    }
  }
  voiceKey.voiceSessionUsageSource = source;

  const std::optional<FrontmostApplicationMetadata> metadata =
      FrontmostApplicationMetadata::current(dependencies_.platform.workspace);
  voiceKey.voiceSessionApplicationName =
      metadata ? std::optional<std::string>(metadata->name) : std::nullopt;
  port_.recording().start(sessionID, now, source, metadata, audioDiagnosticOperationID);
  if (!metadata) {
    lumaro::writeLog("RECORDING ASSET application_fallback unavailable");
  } else {
    // Another application's identifier: only its plain characters reach the log.
    lumaro::writeLog("RECORDING ASSET application_fallback name_present=" +
                     std::string(logtext::flag(!metadata->name.empty())) +
                     " bundle=" + logtext::stableToken(metadata->bundleIdentifier));
  }
  port_.transcriptCapture().startSession(sessionID, now, source);
  writes_.isStreaming = true;

  const std::optional<MobileVoiceSource> mobile = companion_->mobileVoiceLifecycle.activeSource;
  if (mobile && *mobile != MobileVoiceSource::macMicrophone) {
    voiceTargetActivityMonitor().start();
  }
}

void VoiceRoad::endVoiceSessionIfNeeded(bool flushAudio) {
  const ChromecastVoiceState& chromecast = *chromecast_;
  if (voiceKey_->bluetoothVoiceActive || !siriRemote_->appleRemoteVoiceDevices.empty() ||
      siriRemote_->appleRemoteVoiceStopping || chromecast.chromecastVoiceActive ||
      chromecast.chromecastVoiceStopping || companion_->mobileVoiceLifecycle.activeSource ||
      !published_.isStreaming.get()) {
    return;
  }
  if (voiceTargetActivityMonitor_) {
    voiceTargetActivityMonitor_->stop();
  }
  VoiceKeySessionState& voiceKey = *voiceKey_;
  const lumaro::Date now = clock_.now();
  if (voiceKey.voiceSessionStartedAt) {
    stores_.usage.recordVoiceDuration(
        now.secondsSince(*voiceKey.voiceSessionStartedAt), voiceKey.voiceSessionStartedAt,
        voiceKey.voiceSessionUsageSource.value_or(UsageEventSource::unknown),
        voiceKey.voiceSessionApplicationName, now, lumaro::platform::Calendar::current());
    voiceKey.voiceSessionStartedAt.reset();
  }
  voiceKey.voiceSessionUsageSource.reset();
  voiceKey.voiceSessionApplicationName.reset();
  const std::optional<lumaro::Uuid> sessionID =
      std::exchange(voiceKey.voiceSessionID, std::nullopt);

  VoiceAudioDeliveryDiagnostic& delivery = voiceKey.voiceAudioDeliveryDiagnostic;
  delivery.sessionEnded = true;
  delivery.outputAtObservation = port_.output().diagnosticSnapshot(delivery.generation);
  writes_.isStreaming = false;
  writes_.activeVoiceSource = std::nullopt;
  if (flushAudio) {
    port_.output().flushPlayer();
  }
  port_.transcriptCapture().finishSession(now);
  if (sessionID) {
    port_.recording().finish(now, "session_end");
  }
  // Whatever the session's source, the Chromecast remote's own voice session is let go of and
  // its timers armed again.
  ChromecastVoiceSession& chromecastVoice = port_.chromecastFeature().voiceSession();
  chromecastVoice.cancel("host_stop", clock_.uptime(), 0);
  chromecastVoice.armIdleTimeout();
  chromecastVoice.armTailDrain();
  port_.refreshK4HCIAvailability();
}

void VoiceRoad::rollBackVoiceStart(VoiceStartSource source, bool armedWait,
                                   std::string_view cause) {
  VoicePreroll::Road road = VoicePreroll::Road::companion;
  switch (source) {
    case VoiceStartSource::bluetooth:
      road = VoicePreroll::Road::bluetooth;
      cancelVoiceSessionWarningTracking();
      voiceKey_->bluetoothVoiceActive = false;
      bluetoothVoice_->activeBluetoothVoiceDeviceIdentifier.reset();
      break;
    case VoiceStartSource::chromecast: {
      road = VoicePreroll::Road::chromecast;
      ChromecastVoiceState& remote = *chromecast_;
      remote.chromecastVoiceActive = false;
      writes_.isChromecastVoiceActive = false;
      remote.activeChromecastVoiceOperationID.reset();
      remote.activeChromecastVoiceStartedAt.reset();
      break;
    }
    case VoiceStartSource::companion:
    case VoiceStartSource::macMicrophone:
      // A companion start marks its source running only once it has started.
      break;
  }
  if (armedWait) {
    preroll_->cancel(road, cause);
  }
}

void VoiceRoad::recordVoiceAudioReceipt(std::size_t samples, VoiceAudioDeliveryRoute route) {
  VoiceAudioDeliveryDiagnostic& delivery = voiceKey_->voiceAudioDeliveryDiagnostic;
  if (samples == 0 || delivery.generation == 0) {
    return;
  }
  const auto count = static_cast<std::int64_t>(samples);
  stores_.usage.localUsageLedger().recordSamples(count, clock_.now());
  delivery.route = route;
  delivery.receivedBatches += 1;
  delivery.receivedSamples += count;
  delivery.outputAtObservation = port_.output().diagnosticSnapshot(delivery.generation);
}

void VoiceRoad::startVoiceSessionWarningTracking(XiaomiRemoteModel model) {
  cancelVoiceSessionWarningTracking();
  if (model != XiaomiRemoteModel::rc001 && model != XiaomiRemoteModel::rc003) {
    return;
  }
  VoiceKeySessionState& voiceKey = *voiceKey_;
  const std::uint64_t generation = ++voiceKey.voiceSessionWarningGeneration;
  const lumaro::Date start = clock_.now();
  for (const auto& [delay, level] : kVoiceWarningDelays) {
    voiceKey.voiceSessionWarningTasks.push_back(mainQueue_.postAfter(
        delay, [this, generation, model] { runVoiceSessionWarningTick(generation, model); }));
  }
  voiceKey.voiceSessionWarningStartedAt = start;
}

void VoiceRoad::runVoiceSessionWarningTick(std::uint64_t generation, XiaomiRemoteModel model) {
  const VoiceKeySessionState& voiceKey = *voiceKey_;
  if (generation != voiceKey.voiceSessionWarningGeneration ||
      !voiceKey.voiceSessionWarningStartedAt) {
    return;
  }
  const VoiceSessionWarningLevel level = resolveVoiceSessionWarningLevel(
      clock_.now().secondsSince(*voiceKey.voiceSessionWarningStartedAt), model);
  if (level == VoiceSessionWarningLevel::none ||
      level == published_.voiceSessionWarningLevel.get()) {
    return;
  }
  writes_.voiceSessionWarningLevel = level;
  const std::string fields =
      " model=" + std::string(lumaro::toRaw(model)) + " level=" + std::string(lumaro::toRaw(level));
  if (level == VoiceSessionWarningLevel::warning) {
    dependencies_.platform.alerts.playAlertSound();
    lumaro::writeLog("UI VOICE_WARNING phase=completed result=system_alert_sound" + fields);
  }
  lumaro::writeLog("UI VOICE_WARNING phase=completed result=applied" + fields);
}

// A companion remote or the Mac microphone is never the answer.
std::optional<OnboardingControlSource> VoiceRoad::activePhysicalVoiceControlSource() const {
  if (voiceKey_->bluetoothVoiceActive) {
    return OnboardingControlSource::xiaomiRemote;
  }
  if (!siriRemote_->appleRemoteVoiceDevices.empty() || siriRemote_->appleRemoteVoiceStopping) {
    return OnboardingControlSource::siriRemote;
  }
  if (chromecast_->chromecastVoiceActive || chromecast_->chromecastVoiceStopping) {
    return OnboardingControlSource::chromecastRemote;
  }
  return std::nullopt;
}

}  // namespace kestrune
