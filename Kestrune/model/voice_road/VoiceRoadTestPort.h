#pragma once

// What the coordinator's tests reach of the voice road beyond its operations and queries: its
// state, for the cases that start where no operation leads (a press still waiting, a latch with no
// key held, an assigned delivery generation), and the inner steps that the voice-session tests take
// one at a time. The voice road implements it with private members, so that the coordinator and
// the other roles, which hold the road itself, cannot call them; a test converts the road to this
// port. Main queue only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/Time.h"
#include "Kestrune/voice_session/VoiceFunctionKeyLatch.h"

namespace kestrune {

class ATVVAudioDiagnostics;
class VoicePreroll;
class XiaomiBluetoothBridge;
enum class MobileVoiceSource;
enum class UsageEventSource;
enum class VirtualAudioDrainOutcome;
enum class VoiceAudioDeliveryRoute;
enum class VoiceKeyMode;
enum class VoiceTargetActivityInterruption;
enum class XiaomiRemoteModel;
struct BluetoothVoiceState;
struct ChromecastVoiceEndReason;
struct ChromecastVoiceState;
struct CompanionVoiceState;
struct SiriRemoteState;
class VoiceFnTapOperations;
struct VoiceInputDestinationState;
struct VoiceKeySessionState;

class VoiceRoadTestPort {
 public:
  VoiceRoadTestPort(const VoiceRoadTestPort&) = delete;
  VoiceRoadTestPort& operator=(const VoiceRoadTestPort&) = delete;

  // ---- The state ----

  virtual VoiceKeySessionState& voiceKeyState() = 0;
  virtual CompanionVoiceState& companionState() = 0;
  virtual BluetoothVoiceState& bluetoothVoiceState() = 0;
  virtual SiriRemoteState& siriRemoteState() = 0;
  virtual ChromecastVoiceState& chromecastState() = 0;
  virtual VoicePreroll& voicePreroll() = 0;

  // ---- The inner steps ----

  virtual bool updateVoiceKeyState(bool streaming, bool forceSoftware,
                                   VoiceFunctionKeyLatch::Owner owner,
                                   std::shared_ptr<ATVVAudioDiagnostics> audioDiagnostic) = 0;
  virtual void forceHardwareVoiceKeyRelease(
      VoiceKeyMode mode, std::shared_ptr<ATVVAudioDiagnostics> audioDiagnostic) = 0;
  virtual void beginVoiceSessionIfNeeded(
      std::optional<std::uint64_t> audioDiagnosticOperationID) = 0;
  virtual void endVoiceSessionIfNeeded(bool flushAudio) = 0;
  virtual void startVoiceSessionWarningTracking(XiaomiRemoteModel model) = 0;
  virtual UsageEventSource currentVoiceUsageSource() const = 0;
  virtual void recordVoiceAudioReceipt(std::size_t samples, VoiceAudioDeliveryRoute route) = 0;
  virtual void recordVoiceSessionCompletion(std::string operationID, std::string source,
                                            std::optional<std::string> remoteModelFamily,
                                            std::optional<lumaro::Date> startedAt,
                                            std::int64_t receivedSamples, std::int64_t failureCount,
                                            std::string stopReason) = 0;
  virtual VoiceFnTapOperations& voiceFnTapOperations() = 0;
  virtual void handleVoiceInputDestinationState(const VoiceInputDestinationState& state) = 0;
  virtual void handleVoiceTargetInterruption(VoiceTargetActivityInterruption interruption) = 0;
  virtual void flushPendingCommandVoiceAudio(XiaomiBluetoothBridge& bridge) = 0;
  virtual void finishMobileVoiceConfiguration(MobileVoiceSource source, bool success) = 0;
  virtual void completeChromecastVoiceStop(std::uint64_t operation, std::int64_t deliveryGeneration,
                                           const ChromecastVoiceEndReason& reason,
                                           VirtualAudioDrainOutcome outcome) = 0;

 protected:
  VoiceRoadTestPort() = default;
  ~VoiceRoadTestPort() = default;
};

}  // namespace kestrune
