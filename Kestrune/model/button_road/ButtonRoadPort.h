#pragma once

// What the button road needs of the rest of the coordinator: whether it runs, what the Bluetooth
// remotes and the voice road know (the ready bridges and the selected one, the connected Siri
// Remotes, whose voice runs, whether the voice key is held), the voice road's steps the HID
// settings bring in line (the voice key and its tap session, the input-source monitor, the
// status lines of the voice key's mapping, the voice destination's target switch), and the steps
// of the other remotes' roles that a setting, a cancellation or the common phrases set off. The
// coordinator hands the role an adapter over its other roles; tests a recording fake. Main queue
// only.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Foundation/Uuid.h"
#include "Kestrune/model/PermissionRecords.h"

namespace kestrune {

class XiaomiBluetoothBridge;
struct ConfiguredButtonAction;
struct CustomApplicationProfile;

class ButtonRoadPort {
 public:
  virtual ~ButtonRoadPort() = default;

  // ---- What the other roles know ----

  // The coordinator has been started and not stopped since.
  virtual bool started() const = 0;
  virtual int readyBluetoothBridgeCount() const = 0;
  // The bridge of the selected remote; null when none is kept.
  virtual XiaomiBluetoothBridge* selectedBluetoothBridge() const = 0;
  // The Siri Remotes connected now.
  virtual std::set<lumaro::Uuid> connectedSiriRemoteProfileIDs() const = 0;
  // Whether a Xiaomi remote's or a companion remote's voice runs.
  virtual bool bluetoothVoiceActive() const = 0;
  virtual bool mobileVoiceActive() const = 0;
  // Some voice source holds the voice key.
  virtual bool voiceKeyHeld() const = 0;

  // ---- The Bluetooth remotes ----

  // Starts the bridge of a remote whose HID device says it is connected.
  virtual void connectBluetoothIdentifier(const lumaro::Uuid& identifier) = 0;
  virtual void selectRemoteProfile(const lumaro::Uuid& profileID) = 0;
  // A remote's button readiness changed: the cards log what changed.
  virtual void remoteButtonReadinessDidChange() = 0;
  virtual void openPrivacyPane(std::string_view anchor) = 0;

  // ---- The audio path and the Mac microphone ----

  // The output played into again after the configuration changed.
  virtual void applyAudioSettings(std::string reason) = 0;
  // The virtual output: whether it is ready, one found ready since taken up (true when so), its
  // state as a log line shows it, and its configuration, which answers once whether it ended
  // ready.
  virtual bool audioOutputReady() const = 0;
  virtual bool adoptReadyAudioOutput() = 0;
  virtual std::string audioOutputDiagnosticState() const = 0;
  virtual void configureAudioOutput(std::string reason,
                                    std::function<void(bool ready)> completion) = 0;
  // The HID settings are about to be applied: a Mac-microphone monitor armed with another key or
  // gesture stops.
  virtual void voiceKeySettingsWillApply() = 0;

  // ---- The voice road ----

  // Lets go of the voice key; true when afterwards no key is held or waiting.
  virtual bool releaseVoiceKey() = 0;
  virtual void finishExplicitVoiceInputSourceSession() = 0;
  // The input-source monitor runs while the permission allows it; a stop keeps the session a
  // held voice key needs.
  virtual void startInputSourceMonitor() = 0;
  virtual void stopInputSourceMonitor() = 0;
  // The tap session of the voice key: whether a session runs or holds the key, and its switch;
  // a disable answers once the current session has ended.
  virtual bool voiceFnTapSessionBusy() const = 0;
  virtual void enableVoiceFnTapSession() = 0;
  virtual void disableVoiceFnTapSession(std::function<void()> completion) = 0;
  // The status lines of the voice key: whether its mapping is in place, and a status key.
  virtual void showVoiceKeyMapping(bool mapped) = 0;
  virtual void showVoiceShortcutStatus(std::string key) = 0;
  // The voice destination follows an action that brings another target to the front; the
  // switch's number, none when the action names no target.
  virtual std::optional<std::uint64_t> beginVoiceTargetSwitch(
      const ConfiguredButtonAction& configured,
      const std::optional<CustomApplicationProfile>& profile) = 0;
  virtual void failVoiceTargetSwitch(std::uint64_t operation) = 0;

  // ---- The Chromecast and companion remotes ----

  virtual void syncChromecastRuntime() = 0;
  virtual void refreshK4HCIAvailability(const HIDPermissionSnapshot& permissions) = 0;
  // The mapping interactions of a device were cancelled: the companion remotes' gestures (when
  // asked) and the Chromecast remote's buttons, when it is that device, start afresh.
  virtual void remoteButtonInteractionsCancelled(const std::optional<lumaro::Uuid>& device,
                                                 bool companionSources,
                                                 std::string_view reason) = 0;
  // The common phrases opened: the companion and Chromecast remotes drop their pending steps.
  virtual void cancelPendingGestureSteps() = 0;
};

}  // namespace kestrune
