#pragma once

// What the companion remotes need of the rest of the coordinator: whether it runs; the voice
// road, which their voice starts, stops and audio go to and whose nearby voice keeps the nearby
// servers running; what the Siri and Chromecast remotes' roles know for the onboarding's control
// sources; and the button road, which carries out their buttons' actions. The coordinator hands
// the role an adapter over its other roles; tests a recording fake. Main queue only.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "Foundation/Uuid.h"

namespace lumaro_mac_remote_core {
enum class RemoteVoiceStartResult;
}  // namespace lumaro_mac_remote_core

namespace kestrune {

enum class ButtonAction;
enum class ButtonTrigger;
enum class MobileVoiceSource;
enum class RemoteButton;
struct ConfiguredButtonAction;

class CompanionRemotesPort {
 public:
  virtual ~CompanionRemotesPort() = default;

  // ---- What the other roles know ----

  // The coordinator has been started and not stopped since.
  virtual bool started() const = 0;
  // A nearby (phone or watch) voice runs or waits to start.
  virtual bool nearbyVoiceActive() const = 0;
  // A Siri Remote, or the Chromecast remote, is connected now.
  virtual bool siriRemoteConnected() const = 0;
  virtual bool chromecastRemoteConnected() const = 0;

  // ---- The voice road ----

  // A companion asks to start its voice; the answer comes once, at once or when the output is
  // ready. The web remote needs to know only whether it started.
  virtual void requestVoiceStart(
      MobileVoiceSource source,
      std::function<void(lumaro_mac_remote_core::RemoteVoiceStartResult)> completion) = 0;
  virtual void requestVoiceStart(MobileVoiceSource source,
                                 std::function<void(bool started)> completion) = 0;
  virtual void stopVoice(MobileVoiceSource source, std::string_view reason) = 0;
  virtual void receiveAudio(std::span<const std::int16_t> samples, MobileVoiceSource source) = 0;
  // The nearby servers stop: a nearby voice that runs stops with them.
  virtual void stopNearbyVoice() = 0;

  // ---- The button road ----

  virtual bool performButtonProfileBoundAction(const std::optional<lumaro::Uuid>& profileID,
                                               RemoteButton button, ButtonTrigger trigger,
                                               std::string_view source) = 0;
  virtual bool performInternalAction(ButtonAction action, std::string_view source) = 0;
  virtual bool performExternalConfiguredAction(const ConfiguredButtonAction& configured) = 0;
};

}  // namespace kestrune
