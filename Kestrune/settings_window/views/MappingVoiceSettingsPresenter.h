#pragma once

// The decisions of the mapping page's voice settings panel, without Qt: which controls it shows
// for the selected remote (the Chromecast voice mode for the Chromecast remote, the Fn-tap
// switch unless the remote toggles voice, the Siri Remote scroll-arrow switch when the page asks
// for it and the remote has a touch surface), the voice-key mode picker's segments and its
// mismatch notice, whether the Fn-tap switch can be used, and whether restoring the defaults
// can be pressed. The table is a pure function of the panel's inputs; the presenter reads those
// from the mapping page's ports and carries out the panel's actions, each at once. Main queue only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings_window/ports/MappingPageRecords.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "ViewKit/Font.h"

namespace kestrune {

class LocalizationStore;
struct MappingPagePorts;

// The panel's form, in points: its rows 12 apart, each control's parts 2 apart (the
// scroll-arrow label's 3); the Fn-tap control drawn at 55 % while it cannot be used.
struct MappingVoiceSettingsMetrics {
  static constexpr double spacing = 12;
  static constexpr double controlSpacing = 2;
  static constexpr double scrollArrowLabelSpacing = 3;
  static constexpr double disabledOpacity = 0.55;
  static constexpr int helpLineLimit = 3;
  static constexpr int fnTapHintLineLimit = 2;
};
inline constexpr lumaro::viewkit::FontSpec kVoicePanelTitleFont{
    13, lumaro::viewkit::FontWeight::semibold};
inline constexpr lumaro::viewkit::FontSpec kVoiceControlTitleFont{
    12, lumaro::viewkit::FontWeight::medium};
inline constexpr lumaro::viewkit::FontSpec kVoiceScrollArrowTitleFont{
    13, lumaro::viewkit::FontWeight::medium};
inline constexpr lumaro::viewkit::FontSpec kVoiceSmallFont{12};

// What the panel is built from.
struct MappingVoiceSettingsInputs {
  // The selected remote's model; none without a selected remote.
  std::optional<XiaomiRemoteModel> model;
  SelectedRemoteVoiceCapabilities capabilities;
  VoiceKeyMode voiceKeyMode = VoiceKeyMode::function;
  bool fnTapModeEnabled = false;
  bool scrollArrowReversed = false;
  // A named mapping profile is being edited.
  bool profileEdited = false;
  bool includeSiriScrollArrow = false;
};

struct VoiceKeyModeSegment {
  VoiceKeyMode mode = VoiceKeyMode::function;
  std::string titleKey;
  bool selected = false;
  friend bool operator==(const VoiceKeyModeSegment&, const VoiceKeyModeSegment&) = default;
};

struct MappingVoiceSettingsPresentation {
  bool isChromecast = false;
  // One per mode in the picker's order, the stored mode's selected.
  std::vector<VoiceKeyModeSegment> segments;
  // The stored mode while it is not `function`: the mismatch notice names it.
  std::optional<VoiceKeyMode> mismatchMode;
  bool showsChromecastVoiceMode = false;
  bool showsFnTap = false;
  bool fnTapOn = false;
  // Only while the mode is `function`; drawn at `fnTapOpacity`.
  bool fnTapEnabled = false;
  double fnTapOpacity = 1;
  bool showsScrollArrow = false;
  bool scrollArrowReversed = false;
  bool restoreDefaultsEnabled = false;
  friend bool operator==(const MappingVoiceSettingsPresentation&,
                         const MappingVoiceSettingsPresentation&) = default;
};

// Only the Chromecast voice remote; false without a model.
bool isChromecastVoiceRemote(const std::optional<XiaomiRemoteModel>& model);
MappingVoiceSettingsPresentation mappingVoiceSettings(const MappingVoiceSettingsInputs& inputs);

class MappingVoiceSettingsPresenter final {
 public:
  // The ports outlive the presenter.
  explicit MappingVoiceSettingsPresenter(MappingPagePorts& ports);

  MappingVoiceSettingsInputs inputs(bool includeSiriScrollArrow) const;
  MappingVoiceSettingsPresentation panel(bool includeSiriScrollArrow) const;

  // The mismatch notice's title: its format filled with the mode's text.
  std::string mismatchTitle(VoiceKeyMode mode) const;

  // Each asks through the ports; the coordinator decides, and the controls show what is stored
  // afterwards.
  void voiceKeyModeChosen(VoiceKeyMode mode) const;
  void mismatchActionPressed() const;
  void fnTapSwitched(bool enabled) const;
  // Stored as it is given.
  void scrollArrowSwitched(bool reversed) const;
  // Resets the selected remote's bindings without asking and selects the OK button; nothing
  // while a mapping profile is edited.
  void restoreDefaultsPressed() const;

 private:
  MappingPagePorts& ports_;
  const LocalizationStore& texts_;
};

}  // namespace kestrune
