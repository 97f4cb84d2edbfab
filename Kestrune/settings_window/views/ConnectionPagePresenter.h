#pragma once

// The decisions of the connection page, without Qt: the Mac microphone's controls (its input
// picker, status indicator, failure text, privacy button, arm button and voice key row), the
// audio panel (the output picker, the compatibility notice, the status line), the Chromecast
// remote's voice mode picker and connection card, and the page itself (the voice-key warning,
// whether the Chromecast card shows, the recheck and what each appearance does). Each value is
// read from the family's source when asked; each action goes to its requests. Main queue only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/chromecast/ChromecastVoiceMode.h"
#include "ViewKit/Color.h"

namespace kestrune {

class ConnectionPageRequests;
class ConnectionPageSource;
class LocalizationStore;
class MacMicrophoneSessionState;
enum class ConnectionVoiceKeyWarning;
struct ChromecastLinkStatus;
struct ConnectionPagePorts;

// One entry of a picker: its title as shown and the value it stands for.
struct ConnectionPickerEntry {
  std::string title;
  std::string value;

  friend bool operator==(const ConnectionPickerEntry&, const ConnectionPickerEntry&) = default;
};

// The Mac microphone's arm button, offered while the settings choose a listed input.
struct MacMicrophoneArmButton {
  std::string title;
  // Red while the Mac microphone is switched on, the primary colour otherwise.
  lumaro::viewkit::ColorSpec titleColor;
  bool disabled = false;

  friend bool operator==(const MacMicrophoneArmButton&, const MacMicrophoneArmButton&) = default;
};

struct MacMicrophoneControlsPresentation {
  // The input picker: one entry per input, else the single entry "audio.mac_microphone.none"
  // standing for "".
  std::vector<ConnectionPickerEntry> inputEntries;
  // The value shown chosen: the stored input when listed, else the first input, else "".
  std::string shownInput;
  bool inputPickerDisabled = false;
  // The stored input's name, else empty.
  std::string inputTooltip;
  // The status indicator's key and the colour of its dot and text.
  std::string indicatorKey;
  lumaro::viewkit::ColorSpec indicatorColor;
  // The failure's key, shown under the help while the session has failed.
  std::optional<std::string> failureKey;
  // The privacy settings button, for failures a permission can fix.
  bool offersOpenSettings = false;
  std::optional<MacMicrophoneArmButton> armButton;
  // The voice key row: the mode's key and the gesture's key.
  std::string voiceKeyKey;
  std::string gestureKey;

  friend bool operator==(const MacMicrophoneControlsPresentation&,
                         const MacMicrophoneControlsPresentation&) = default;
};

struct AudioPanelPresentation {
  // The output picker: "audio.output.disabled" standing for "", then one entry per output.
  std::vector<ConnectionPickerEntry> outputEntries;
  // The stored output when some entry stands for it; none marks no entry.
  std::optional<std::string> shownOutput;
  // While the Mac-microphone session runs.
  bool outputPickerDisabled = false;
  // No listed output is the application's own virtual device or BlackHole's two-channel one.
  bool showsCompatibilityNotice = false;
  // The audio path's status, filled only when it carries arguments.
  std::string statusText;

  friend bool operator==(const AudioPanelPresentation&, const AudioPanelPresentation&) = default;
};

struct ChromecastVoiceModePresentation {
  // `toggle` only when the selected remote can drive voice in toggle mode, then `hold`.
  std::vector<ChromecastVoiceMode> modes;
  ChromecastVoiceMode shown = ChromecastVoiceMode::hold;
  // While the Chromecast remote's support is switched off.
  bool disabled = false;

  friend bool operator==(const ChromecastVoiceModePresentation&,
                         const ChromecastVoiceModePresentation&) = default;
};

// The connection card's status line.
struct ChromecastCardPresentation {
  std::string statusKey;
  lumaro::viewkit::ColorSpec tint;

  friend bool operator==(const ChromecastCardPresentation&,
                         const ChromecastCardPresentation&) = default;
};

struct ConnectionPagePresentation {
  // The warning panel's message, while a warning is published.
  std::optional<std::string> warningMessageKey;
  bool showsChromecastCard = false;

  friend bool operator==(const ConnectionPagePresentation&,
                         const ConnectionPagePresentation&) = default;
};

// The privacy settings anchor for the state: the microphone pane for a missing microphone
// permission, the input monitoring pane for a missing listen access, the accessibility pane
// otherwise.
std::string_view macMicrophonePrivacyAnchor(const MacMicrophoneSessionState& state);
// The mode the picker shows: the stored one when offered, else `hold`.
ChromecastVoiceMode shownChromecastVoiceMode(ChromecastVoiceMode stored,
                                             const std::vector<ChromecastVoiceMode>& offered);
ChromecastCardPresentation chromecastCard(const ChromecastLinkStatus& status);
// The card shows while the remote's HID interface is present, else while its link is up.
bool showsChromecastCard(std::optional<bool> hidIsPresent, const ChromecastLinkStatus& status);
std::string voiceKeyWarningMessageKey(ConnectionVoiceKeyWarning warning);

class ConnectionPagePresenter final {
 public:
  static constexpr std::string_view kRecheckLogLine = "HID USER_RECHECK requested";

  // What the ports name outlives the presenter.
  explicit ConnectionPagePresenter(const ConnectionPagePorts& ports);

  // ---- The Mac microphone ----
  MacMicrophoneControlsPresentation macMicrophoneControls() const;
  void macMicrophoneInputChosen(const std::string& uid) const;
  // Ends a running shortcut capture, then switches the Mac microphone on or off.
  void macMicrophoneArmPressed() const;
  // Opens the privacy pane for the state read now.
  void macMicrophoneOpenSettingsPressed() const;

  // ---- The audio panel ----
  AudioPanelPresentation audioPanel() const;
  // Stores the output, then plays into it again.
  void outputDeviceChosen(const std::string& uid) const;
  void outputVolumeChanged(double percent) const;
  void refreshDevicesPressed() const;
  void installGuidePressed() const;

  // ---- The Chromecast remote ----
  ChromecastVoiceModePresentation chromecastVoiceMode() const;
  // Stores the mode, then brings the remote's runtime in line.
  void chromecastVoiceModeChosen(ChromecastVoiceMode mode) const;
  ChromecastCardPresentation chromecastCard() const;
  void reconnectChromecastPressed() const;

  // ---- The page ----
  ConnectionPagePresentation page() const;
  // Refused before start and while voice streams; otherwise logged, the HID settings applied
  // again and the warning recomputed.
  void recheckPressed() const;
  // Each appearance: the discovery refreshed once started, the warning recomputed always.
  void appeared() const;

 private:
  ConnectionPageSource& source_;
  ConnectionPageRequests& requests_;
  const LocalizationStore& texts_;
};

}  // namespace kestrune
