#pragma once

// The mapping page's view state: the selected button and control, the binding and hold editors,
// the edited mapping profile, the records of the last writes and the pending save-as-profile
// request, the action filter, the scroll requests, the macro search, the voice settings panel
// and the gesture timing draft. It owns its fields for as long as the window content lives;
// every field is published. Main queue only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSettings.h"
#include "Kestrune/settings_window/ButtonMappingSaveState.h"
#include "Kestrune/settings_window/MappingActionFilter.h"
#include "Kestrune/settings_window/SettingsWindowRecords.h"

namespace lumaro::platform {
class RandomSource;
}

namespace kestrune {

enum class XiaomiRemoteModel;
struct SettingsViewOptions;

class SettingsMappingPage final {
 public:
  // The state a new window content starts with, from its options; a save scenario names the
  // selected remote profile as its device. The random source makes receipts and identifiers.
  SettingsMappingPage(const SettingsViewOptions& options,
                      const std::optional<lumaro::Uuid>& selectedRemoteProfileID,
                      lumaro::platform::RandomSource& random);
  SettingsMappingPage(const SettingsMappingPage&) = delete;
  SettingsMappingPage& operator=(const SettingsMappingPage&) = delete;

  void relayChanges(const lumaro::Signal<>& changed, std::vector<lumaro::Subscription>& into) const;

  template <class T>
  using State = lumaro::Published<T>;

  State<std::optional<lumaro::Uuid>> editingMappingProfileID;
  State<ButtonMappingSaveState> mappingActionSave;
  State<ButtonMappingSaveState> mappingHoldSave;
  State<std::optional<ButtonMappingProfileCreation>> mappingProfileCreation;
  State<std::optional<std::string>> savingMappingProfileError;
  State<std::string> mappingMacroSearch;
  State<bool> isMappingMacroSearchFocused{false};
  State<std::int64_t> mappingVoiceSettingsRequest{0};
  State<bool> isMappingVoiceSettingsPresented{false};
  State<RemoteButton> selectedRemoteButton;
  State<std::string> selectedSiriRemoteControlID{"select"};
  State<std::string> selectedChromecastControlID{"select"};
  State<std::optional<ShortcutEditingTarget>> mappingEditingTarget;
  State<std::optional<RemoteButton>> mappingHoldEditingButton;
  State<std::string> mappingEditorScrollTarget{"mapping-action-editor"};
  State<bool> mappingContentIsScrolled{false};
  State<std::int64_t> mappingEditorScrollRequest{0};
  State<MappingActionFilter> mappingActionFilter{MappingActionFilter::all};
  State<lumaro::Uuid> shortcutEditorNavigationID;
  State<std::int64_t> mappingFilterScrollRequest{0};
  // Double click 300 ms, long press 550 ms, no repeat start.
  State<RemoteButtonGestureTiming> gestureTimingDraft;
  State<std::optional<XiaomiRemoteModel>> gestureTimingDraftModel;
  State<bool> gestureTimingSaveConfirmed{false};
  State<std::optional<ShortcutEditingTarget>> shortcutCaptureTarget;
  State<std::optional<ShortcutCaptureFeedback>> shortcutCaptureFeedback;

  // Stored as given: whether the inline shortcut editor opens on the keyboard, and whether the
  // page first scrolls to its gesture timing section.
  const bool initialShortcutPickerShowsKeyboard;
  const bool initialMappingScrollsToGestureTiming;
};

}  // namespace kestrune
