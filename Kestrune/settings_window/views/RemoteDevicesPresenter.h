#pragma once

// The decisions of the connection page's remote panels, without Qt: what each remote card says
// and does, which remembered remotes the devices panel lists, which cards the remote selector
// shows in either form, the photo and status lines of the remote in use, the empty states, and
// when the horizontal selector brings the selected card into view. The cards' values are one
// pure function of the profile and what was read of the family's source; the rest reads the
// source when asked, and the acts go to the family's requests. Main queue only.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Uuid.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/remote_profiles/views/RemoteDeviceCardPresenter.h"
#include "ViewKit/Color.h"

namespace kestrune {

class LocalizationStore;
class RemoteDevicesRequests;
class RemoteDevicesSource;
class TextLookup;
struct ConnectionPagePorts;

// What every card of one build reads of the family's source.
struct RemoteCardReadings {
  std::set<lumaro::Uuid> connectedProfileIDs;
  std::map<lumaro::Uuid, int> batteryLevels;
  std::map<lumaro::Uuid, RemotePowerState> powerStates;
  std::optional<lumaro::Uuid> selectedProfileID;
  bool isStreaming = false;
  // The Siri Remote is the physical remote whose voice is in use.
  bool siriRemoteIsVoiceSource = false;
  bool siriRemoteActivationNeeded = false;
  // The window is drawn by the screenshot harness: cards show their status unsettled.
  bool isScreenshotHarness = false;
};

// What the source answers about one profile.
struct RemoteCardAnswers {
  RemoteDeviceCardStatus status = RemoteDeviceCardStatus::disconnected;
  std::optional<std::string> systemName;
  std::optional<RemoteDeviceCardStatusDisplay> statusDisplayOverride;
  bool canConnect = true;
};

// The card of a profile, `history` for the remembered remotes of the devices panel.
RemoteDeviceCardInputs remoteDeviceCardInputs(const RemoteDeviceProfile& profile, bool history,
                                              const RemoteCardReadings& readings,
                                              const RemoteCardAnswers& answers,
                                              const TextLookup& texts);

// The answers to the requests of the card of `profileID` while the subscriptions last: the
// remote selected by hand, the Siri Remote enabled, and the remote connected, or its connection
// cancelled when the card showed it connecting. `actions` outlives them.
std::vector<lumaro::Subscription> followRemoteCardRequests(RemoteDeviceCardRequests& card,
                                                           const lumaro::Uuid& profileID,
                                                           RemoteDevicesRequests& actions);

// The text of the model's key ("remote.device.model.<raw value>").
std::string remoteModelName(const RemoteDeviceProfile& profile, const TextLookup& texts);

// The devices panel: the remembered remotes that are not connected, the history header's
// state, the text when there are none, and why Bluetooth cannot be used.
struct DevicesPanelPresentation {
  // Card order; empty when every remembered remote is connected or none is remembered.
  std::vector<RemoteDeviceProfile> history;
  bool historyExpanded = true;
  // The header's accessibility value, while history is listed.
  std::string historyHeaderValueKey;
  // The text under the title while nothing is listed.
  std::string historyEmptyKey;
  // The Bluetooth block's message, looked up and filled; none: no block.
  std::optional<std::string> bluetoothBlock;

  friend bool operator==(const DevicesPanelPresentation&,
                         const DevicesPanelPresentation&) = default;
};

// The photo of the selected remote.
struct ConnectionRemotePhotoChoice {
  enum class Kind { unrecognized, chromecast, catalog };
  Kind kind = Kind::unrecognized;
  // The catalogue photo's resource, for `catalog`.
  std::string resourceName;

  friend bool operator==(const ConnectionRemotePhotoChoice&,
                         const ConnectionRemotePhotoChoice&) = default;
};

// One status line of the remote in use.
struct ConnectionStatusLineValue {
  std::string symbol;
  std::string text;
  lumaro::viewkit::ColorSpec tint;

  friend bool operator==(const ConnectionStatusLineValue&,
                         const ConnectionStatusLineValue&) = default;
};

// The panel of the remote in use: the connected content, or the empty state.
struct ConnectionDevicePanelPresentation {
  // A remembered remote is connected.
  bool showsConnectedContent = false;
  ConnectionRemotePhotoChoice photo;
  // The link, voice and shortcut lines; empty while the selected remote is absent or not
  // connected.
  std::vector<ConnectionStatusLineValue> statusLines;
  // The empty state's status text and discovery button, offered while no remote is remembered.
  bool offersDiscovery = false;
  std::string statusText;
  std::string discoveryTitleKey;

  friend bool operator==(const ConnectionDevicePanelPresentation&,
                         const ConnectionDevicePanelPresentation&) = default;
};

// The empty state of the remote selector: its status text, and in the horizontal form the
// reconnect button.
struct RemoteSelectorEmptyState {
  bool vertical = true;
  std::string statusText;
};

// A request to bring the selected card into view: scrolled to the centre on the next turn of
// the main queue, over kRevealAnimationSeconds when animated.
struct RemoteSelectorReveal {
  lumaro::Uuid profileID;
  bool animated = false;

  friend bool operator==(const RemoteSelectorReveal&, const RemoteSelectorReveal&) = default;
};
inline constexpr double kRevealAnimationSeconds = 0.18;

// Follows the horizontal selector's builds: the first one reveals without animation, a change of
// the selected profile with animation, a change of the card list without. Nothing without a
// selected profile, or when it is not one of the remembered remotes.
class RemoteSelectorRevealTrigger final {
 public:
  std::optional<RemoteSelectorReveal> built(const std::optional<lumaro::Uuid>& selectedProfileID,
                                            const std::vector<lumaro::Uuid>& cardIDs,
                                            const std::vector<RemoteDeviceProfile>& profiles);

 private:
  bool builtBefore_ = false;
  std::optional<lumaro::Uuid> selected_;
  std::vector<lumaro::Uuid> cardIDs_;
};

// The remote panels of one window, over the family's ports.
class RemoteDevicesPresenter final {
 public:
  static constexpr std::string_view kNewDeviceIdentifier = "connection-connect-new-device";
  static constexpr std::string_view kNewDeviceLogLine =
      "CONNECTION NEW DEVICE phase=requested action=restart_onboarding source=connection_page";

  // What the ports name outlives the presenter.
  explicit RemoteDevicesPresenter(const ConnectionPagePorts& ports);

  RemoteCardReadings readings() const;
  RemoteCardAnswers answers(const RemoteDeviceProfile& profile, bool history) const;
  // The card of a profile, as read now.
  RemoteDeviceCardInputs cardInputs(const RemoteDeviceProfile& profile, bool history) const;
  // The cards of the given profiles, read once.
  std::vector<RemoteDeviceCardInputs> cardInputs(const std::vector<RemoteDeviceProfile>& profiles,
                                                 bool history) const;

  std::string modelName(const RemoteDeviceProfile& profile) const;
  // The remembered remotes the system or its adapter can reach again, connected ones included,
  // in card order.
  std::vector<RemoteDeviceProfile> previouslyConnectedProfiles() const;
  // `expanded`: the remembered remotes are unfolded.
  DevicesPanelPresentation devicesPanel(bool expanded) const;
  ConnectionDevicePanelPresentation connectionDevicePanel() const;
  ConnectionRemotePhotoChoice remotePhoto() const;

  // The selector's cards: the connected remotes, and in the horizontal form the remotes with an
  // adapter of their own; in card order, one card per serial number.
  std::vector<RemoteDeviceProfile> selectorProfiles(bool vertical) const;
  RemoteSelectorEmptyState selectorEmptyState(bool vertical) const;

  // The new-device row: logs the request, then sends the window back to onboarding.
  void newDeviceRequested() const;
  void discoveryPressed() const;
  // The history header: folds the remembered remotes when `expanded`, else unfolds them.
  void historyHeaderPressed(bool expanded) const;
  void openBluetoothPrivacySettings() const;
  void reconnect() const;

 private:
  std::vector<RemoteDeviceProfile> sortedForCards(
      const std::vector<RemoteDeviceProfile>& profiles) const;

  RemoteDevicesSource& source_;
  RemoteDevicesRequests& requests_;
  const LocalizationStore& texts_;
};

}  // namespace kestrune
