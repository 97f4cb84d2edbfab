#pragma once

// What the Bluetooth remotes need of the rest of the coordinator: whether it runs and the
// system's audio is suspended, what the other roles know of a remote (the Chromecast remote's
// connection, the HID monitors and permissions, the voice key's remapping, whose voice runs),
// and the steps of other roles that a bridge's reports, a selection and a merge of profiles set
// off. A bridge's voice stream goes to the voice road through it. The coordinator hands the
// role an adapter over its other roles; tests a recording fake. Main queue only.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "Foundation/Uuid.h"
#include "Kestrune/model/PermissionRecords.h"

namespace kestrune {

class XiaomiBluetoothBridge;
enum class OnboardingControlSource;

class BluetoothRemotesPort {
 public:
  virtual ~BluetoothRemotesPort() = default;

  // ---- What the other roles know ----

  // The coordinator has been started and not stopped since.
  virtual bool started() const = 0;
  virtual bool systemSuspended() const = 0;
  // The Chromecast remote's profile while its link or HID device is up; whether that HID device
  // is present (none until it is first reported).
  virtual std::set<lumaro::Uuid> connectedChromecastProfileIDs() const = 0;
  virtual std::optional<bool> chromecastHIDPresent() const = 0;
  // The permissions the button road last applied, else as the system grants them now.
  virtual HIDPermissionSnapshot hidPermissions() const = 0;
  // The status key of the HID monitor of the profile; none without a monitor.
  virtual std::optional<std::string> hidMonitorStatusKey(const lumaro::Uuid& profileID) const = 0;
  // The profiles whose HID monitor says its remote is connected.
  virtual std::set<lumaro::Uuid> hidConnectedProfileIDs() const = 0;
  // The voice key of a Xiaomi remote: neutralised by the remapping, and whether the remapping
  // read back as written (none before it was read).
  virtual bool voiceKeyNeutralized() const = 0;
  virtual std::optional<bool> voiceMappingReadbackMatched() const = 0;
  // The physical remote whose voice is active or stopping; none otherwise.
  virtual std::optional<OnboardingControlSource> activePhysicalVoiceControlSource() const = 0;

  // ---- A bridge's reports ----

  // A bridge reported ready; `newly` when it was not ready before.
  virtual void bridgeDidBecomeReady(bool newly) = 0;
  // No bridge is ready any more.
  virtual void lastReadyBridgeWentAway() = 0;
  // The bridge of the remote with this peripheral identifier stopped being ready: its voice, if
  // any, ends.
  virtual void remoteBridgeWentAway(const lumaro::Uuid& identifier) = 0;
  // Whether any remote is connected changed, or was reported again. `sinceConnected` when a
  // remote has been connected since the start: until then Bluetooth is still coming up (scanning,
  // connecting to the first remote), and the output the start-up configured waits for it.
  virtual void remotesDidConnect() = 0;
  virtual void remotesDidDisconnect(bool sinceConnected) = 0;
  // A bridge's voice stream, for the voice road.
  virtual void bridgeDidStartVoice(XiaomiBluetoothBridge& bridge) = 0;
  virtual void bridgeDidDecode(XiaomiBluetoothBridge& bridge,
                               std::span<const std::int16_t> samples) = 0;
  virtual void bridgeDidStopVoice(XiaomiBluetoothBridge& bridge) = 0;

  // ---- Selection and profiles ----

  // The profile is about to become the current one: a learning run of another one ends.
  virtual void remoteSelectionWillChange(const lumaro::Uuid& profileID) = 0;
  // The button-mapping status line, when a Siri Remote is selected.
  virtual void refreshAppleRemoteHIDStatus() = 0;
  // Stored profiles were merged (each dropped profile paired with the one that absorbed it):
  // the other roles move what they keep per profile.
  virtual void remoteProfilesDidMerge(const std::map<lumaro::Uuid, lumaro::Uuid>& replacements) = 0;
  // The user's reconnect with the Chromecast remote selected or chosen.
  virtual void reconnectChromecastRemote() = 0;
};

}  // namespace kestrune
