#pragma once

// The coordinator's Chromecast remote: its facade (the driver's Bluetooth bridge, HID monitor,
// HCI button channel and voice session), made when the coordinator installs its callbacks; the
// bridge switched with the settings and the link status it reports; the one remote profile that
// stands for the remote and whether its HID device is present; the HCI button channel's switch,
// authorization and status, with its one start-up authorization; and the remote's control
// edges, held controls and configured actions. Its voice goes to the voice road through its
// port, and it is where the facade's HID monitor has the remote's native keys silenced. Owned by
// the coordinator; main queue only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"
#include "Kestrune/chromecast/ChromecastDeclaredCapabilities.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/chromecast/ChromecastNativeInput.h"
#include "Kestrune/chromecast/K4T4THCIStatus.h"
#include "Kestrune/model/PermissionRecords.h"

namespace lumaro {
class Clock;
class MainQueue;
}  // namespace lumaro
namespace lumaro::platform {
class Accessibility;
}  // namespace lumaro::platform

namespace kestrune {

class ChromecastFeatureIntegration;
class ChromecastRemotePort;
class GeneralPreferencesStore;
class MacroFeatureIntegration;
class OnboardingSettingsStore;
class ProfileBindingStore;
class UsageStatisticsStore;
enum class ButtonTrigger;
enum class RemoteButton;
enum class RemoteButtonPhase;
struct BridgeAppModelPublished;
struct ChromecastRemoteControlEvent;
struct ConfiguredButtonAction;

class ChromecastRemote final : private ChromecastNativeInput {
 public:
  // Each outlives the role.
  struct Services {
    // The feature's switch, the HCI buttons' switch (which the role also sets) and the custom
    // mapping switch.
    GeneralPreferencesStore& preferences;
    // The remote's profile, which the role registers and names, and the bindings it runs.
    ProfileBindingStore& profiles;
    // Whether the onboarding's controls page takes the remote's controls.
    const OnboardingSettingsStore& onboarding;
    // Where the remote's presses are counted.
    UsageStatisticsStore& usage;
    MacroFeatureIntegration& macroFeature;
    lumaro::MainQueue& mainQueue;
    lumaro::platform::Accessibility& accessibility;
    // Makes the facade, once, over the native input it is given.
    std::function<std::unique_ptr<ChromecastFeatureIntegration>(ChromecastNativeInput&)>
        makeFeature;
    // The coordinator's change signal, raised before the HID device's presence changes.
    lumaro::Signal<>& objectWillChange;
  };

  // The published properties the role alone writes.
  struct Writes {
    lumaro::Published<ChromecastLinkStatus>& chromecastStatus;
    lumaro::Published<K4T4THCIStatus>& k4HCIStatus;
    lumaro::Published<std::set<std::string>>& activeChromecastControlIDs;
    lumaro::Published<ChromecastDeclaredCapabilities>& chromecastDeclaredCapabilities;
  };

  ChromecastRemote(Services services, const BridgeAppModelPublished& published, Writes writes,
                   ChromecastRemotePort& port);
  // Ends the configured interactions of its buttons (the port outlives the role), then its
  // subscriptions, so that no signal of the facade on its way down reaches the role, then lets
  // the facade go.
  ~ChromecastRemote();
  ChromecastRemote(const ChromecastRemote&) = delete;
  ChromecastRemote& operator=(const ChromecastRemote&) = delete;

  // ---- The facade ----

  // Makes the facade and installs its callbacks, in their fixed order.
  void installCallbacks();
  // The facade, made on first use.
  ChromecastFeatureIntegration& feature();

  // ---- What the facade reports ----

  void handleStatusChange(const ChromecastLinkStatus& status);
  // What the remote declared it can deliver; a repeated set changes nothing.
  void declaredCapabilitiesDidChange(ChromecastDeclaredCapabilities capabilities);
  void hidPresenceDidChange(bool present);
  void updateK4HCIStatus(K4T4THCIStatus status);
  // A control edge, checked against the feature switch, the onboarding's controls page and the
  // native-key remapping before it reaches the configured interaction.
  void handleControlEvent(const ChromecastRemoteControlEvent& event);

  // ---- The runtime ----

  // Starts or stops the bridge (and the HID monitor's remapping) to match the settings; nothing
  // while the coordinator is stopped.
  void syncRuntimeState();
  // The user's reconnect: restarts the bridge with no remote refused, unless it is stopping.
  void reconnect();
  // The coordinator's stop: the pressed controls, the profile's connection, the HCI channel and
  // the bridge.
  void stop();

  // ---- The remote's profile ----

  // The remote's profile, registered on first use and then connected.
  lumaro::Uuid ensureProfile();
  void disconnectProfile(std::string_view reason);
  const std::optional<lumaro::Uuid>& profileID() const { return profileID_; }
  // The profile while the remote's link or HID device is up.
  const std::set<lumaro::Uuid>& connectedProfileIDs() const { return connectedProfileIDs_; }
  // Whether the remote's HID device is present; none until it is first reported.
  std::optional<bool> hidPresent() const { return hidPresent_; }

  // ---- The HCI button channel ----

  // The user's switch; switching it on also asks to start it.
  void setK4HCIEnabled(bool enabled);
  // Re-decides the channel's status, and starts it once when nothing holds it off; none reads
  // the permissions now.
  void refreshK4HCIAvailability(const std::optional<HIDPermissionSnapshot>& permissions);
  // Starts the channel when the switch, the permissions and an idle voice road allow it.
  void authorizeK4HCI(const std::optional<HIDPermissionSnapshot>& permissions);
  bool canUseK4HCI() const;
  // Whether the channel's one start-up authorization has been tried.
  bool startupAuthorizationAttempted() const { return startupAuthorization_.attempted; }
  // Stops the channel when it was started.
  void stopK4HCIChannel();

  // ---- Buttons ----

  // A checked button edge, into gesture learning or its configured interaction.
  void handleButton(RemoteButton button, RemoteButtonPhase phase, const lumaro::Uuid& profileID);
  // The action a recognised trigger runs; true when it was handled.
  bool performConfiguredAction(RemoteButton button, ButtonTrigger trigger,
                               const lumaro::Uuid& profileID,
                               const std::optional<ConfiguredButtonAction>& captured);
  // Ends every held control and the interactions and learning of the remote's profile.
  void resetButtonState(std::string_view reason);
  // Drops the profile's button readiness, when it has one.
  void forgetButtonReadiness();

  // ---- Settings screenshots ----

  void showScreenshotActiveControls(std::set<std::string> controls);

 private:
  // The facade's HID monitor silences and gives back the remote's native keys through the
  // button road.
  bool prepareNativeInput(const std::vector<std::uint64_t>& sources) override;
  void restoreNativeInput() override;

  GeneralPreferencesStore& preferences_;
  ProfileBindingStore& profiles_;
  const OnboardingSettingsStore& onboarding_;
  UsageStatisticsStore& usage_;
  MacroFeatureIntegration& macroFeature_;
  const lumaro::Clock& clock_;
  lumaro::platform::Accessibility& accessibility_;
  std::function<std::unique_ptr<ChromecastFeatureIntegration>(ChromecastNativeInput&)> makeFeature_;
  lumaro::Signal<>& objectWillChange_;
  const BridgeAppModelPublished& published_;
  Writes writes_;
  ChromecastRemotePort& port_;

  std::unique_ptr<ChromecastFeatureIntegration> feature_;
  // To the facade's signals.
  std::vector<lumaro::Subscription> subscriptions_;
  std::optional<lumaro::Uuid> profileID_;
  std::set<lumaro::Uuid> connectedProfileIDs_;
  std::set<std::string> pressedControls_;
  K4T4THCIStartupAuthorization startupAuthorization_;
  std::optional<bool> hidPresent_;
};

}  // namespace kestrune
