#pragma once

// What the Chromecast remote needs of the rest of the coordinator: whether it runs and the
// system's audio is suspended; the voice road, which its facade's voice reports go to and which
// may hold its voice; the audio path's closed-display input and output; the Bluetooth remotes'
// names, selection and cards; and the button road, which remaps its native keys, learns its
// gestures and carries out its buttons' actions. The coordinator hands the role an adapter over
// its other roles; tests a recording fake. Main queue only.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Uuid.h"
#include "Kestrune/model/PermissionRecords.h"

namespace kestrune {

enum class ButtonAction;
enum class ButtonTrigger;
enum class RemoteButton;
enum class RemoteButtonPhase;
struct ChromecastVoiceEndReason;
struct ConfiguredButtonAction;

class ChromecastRemotePort {
 public:
  // Carries out a recognised trigger's action; true when it was carried out.
  using ActionPerformer = std::function<bool(ButtonTrigger, const ConfiguredButtonAction&)>;

  virtual ~ChromecastRemotePort() = default;

  // ---- What the other roles know ----

  // The coordinator has been started and not stopped since.
  virtual bool started() const = 0;
  virtual bool systemSuspended() const = 0;
  // The remote's voice runs, stops or waits to start: the HCI channel must not start.
  virtual bool voiceBusy() const = 0;

  // ---- The voice road ----

  // What the facade reports of the remote's voice: its start, its samples, and its end, which
  // the role also asks for when the link goes away.
  virtual void voiceDidStart() = 0;
  virtual void voiceSamples(std::span<const std::int16_t> samples) = 0;
  virtual void endVoice(const ChromecastVoiceEndReason& reason) = 0;

  // ---- The audio path ----

  virtual void ensureOutputReady(std::string_view reason) = 0;
  // The closed-display remote input follows the link, and the declared capabilities.
  virtual void updateClosedDisplayRemoteInputMonitoring() = 0;
  virtual void reconcileClosedDisplayRemoteInput() = 0;

  // ---- The Bluetooth remotes ----

  virtual void publishSystemDeviceName(const lumaro::Uuid& profileID, std::string name) = 0;
  virtual void selectRemoteProfile(const lumaro::Uuid& profileID) = 0;
  virtual void refreshBluetoothPresentation() = 0;
  virtual void remoteCardsMayHaveChanged() = 0;

  // ---- The button road ----

  // The remote's native keys: remapped for the given sources, restored, and whether they are.
  virtual bool prepareNativeKeys(const std::vector<std::uint64_t>& sources) = 0;
  virtual void restoreNativeKeys() = 0;
  virtual bool nativeKeysPrepared() const = 0;
  virtual HIDPermissionSnapshot currentHIDPermissions() const = 0;
  virtual void markRemoteButtonsReady(const lumaro::Uuid& profileID) = 0;
  virtual void forgetRemoteButtonReadiness(const lumaro::Uuid& profileID) = 0;
  virtual void noteRemoteButtonPress(RemoteButton button) = 0;
  // The gesture learning: whose run is active, its cancellation, and an edge offered to it
  // (true when it consumed the edge).
  virtual std::optional<lumaro::Uuid> buttonGestureLearningProfileID() const = 0;
  virtual void cancelButtonGestureLearning(std::string_view reason) = 0;
  virtual bool handleButtonGestureLearning(RemoteButtonPhase phase, RemoteButton button,
                                           const lumaro::Uuid& profileID) = 0;
  // The configured interaction of a source, its cancellation, and the actions it carries out.
  virtual void handleConfiguredButtonInteraction(RemoteButtonPhase phase, RemoteButton button,
                                                 const lumaro::Uuid& profileID,
                                                 const std::string& source,
                                                 ActionPerformer perform) = 0;
  virtual void cancelConfiguredButtonInteractions(const std::string& source,
                                                  std::string_view reason) = 0;
  virtual bool performButtonProfileBoundAction(const lumaro::Uuid& profileID, RemoteButton button,
                                               ButtonTrigger trigger, std::string_view source) = 0;
  virtual bool performInternalAction(ButtonAction action, std::string_view source) = 0;
  virtual bool performExternalConfiguredAction(const ConfiguredButtonAction& configured) = 0;
};

}  // namespace kestrune
