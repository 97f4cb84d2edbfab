#pragma once

// The keyboard shortcut picker's state and decisions, without Qt: the mode shown, the modifier
// toggles, and for every preset, toggle, key and standalone modifier what it shows, whether it
// is selected and which shortcut a click hands to the owner. The picker stores nothing: the
// owner passes the current shortcut in and receives every choice. Main queue.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/keyboard/KeyboardModifiers.h"
#include "Kestrune/keyboard/KeyboardShortcutPreset.h"
#include "Kestrune/keyboard/StandardKeyboardKey.h"
#include "ViewKit/Color.h"

namespace lumaro::platform {
struct Locale;
}

namespace kestrune {

class TextLookup;

enum class ShortcutPickerMode { presets, keyboard };

// The five modifier flags the toggles keep: shift, control, option, command and Fn.
inline constexpr std::uint64_t kPickerModifierMask = 0x9E0000;

// The fill and outline of one of the picker's buttons.
struct ShortcutPickerButtonLook {
  double cornerRadius = 8;
  lumaro::viewkit::ColorSpec fill;
  std::optional<lumaro::viewkit::ColorSpec> outline;  // one point wide
  friend bool operator==(const ShortcutPickerButtonLook&,
                         const ShortcutPickerButtonLook&) = default;
};

// A preset or standalone modifier: a status symbol, a title and, when not empty, a second line.
struct ShortcutChoicePresentation {
  CustomKeyboardShortcut shortcut;
  std::string title;
  std::string shortcutName;
  bool selected = false;
  // Help text and accessibility label.
  std::string detail;
  std::string_view symbol;  // "checkmark.circle.fill" when selected, else "circle"
  lumaro::viewkit::ColorSpec symbolColor;
  ShortcutPickerButtonLook look;
};

struct ModifierTogglePresentation {
  KeyboardShortcutModifier modifier;
  std::string_view symbol;
  bool on = false;
  // Help text and accessibility label.
  std::string name;
  ShortcutPickerButtonLook look;
};

struct KeyButtonPresentation {
  StandardKeyboardKey key;
  // What a click hands to the owner: the key with the toggled modifiers.
  CustomKeyboardShortcut shortcut;
  std::string label;
  bool selected = false;
  std::string help;
  std::string accessibilityLabel;
  double minimumWidth = 34;
  ShortcutPickerButtonLook look;
};

struct KeyboardSectionPresentation {
  std::string title;
  std::vector<std::vector<KeyButtonPresentation>> rows;
};

class KeyboardShortcutPickerPresenter final {
 public:
  static constexpr double kKeyUnitWidth = 34;
  static constexpr double kKeyMinimumHeight = 34;
  static constexpr double kChoiceMinimumHeight = 46;
  static constexpr double kPresetColumnMinimumWidth = 138;
  static constexpr double kModifierColumnMinimumWidth = 100;
  static constexpr double kStandaloneColumnMinimumWidth = 130;

  KeyboardShortcutPickerPresenter(std::optional<CustomKeyboardShortcut> shortcut,
                                  bool showsStandardKeyboardInitially);

  ShortcutPickerMode mode() const { return mode_; }
  // The segmented control chose a mode; the toggles stay.
  void setMode(ShortcutPickerMode mode) { mode_ = mode; }
  // The raw flags of the modifiers switched on.
  std::uint64_t selectedModifierFlags() const { return selectedModifierFlags_; }
  const std::optional<CustomKeyboardShortcut>& shortcut() const { return shortcut_; }

  // The picker came on screen: the toggles follow the current shortcut.
  void appear();
  // The owner passed a shortcut in; a different one resets the toggles from it, the same one
  // again changes nothing.
  void setShortcut(std::optional<CustomKeyboardShortcut> shortcut);

  // Clicks. Each answers the shortcut to hand to the owner; a toggle hands nothing.
  CustomKeyboardShortcut choosePreset(KeyboardShortcutPreset preset);
  void toggleModifier(KeyboardShortcutModifier modifier);
  CustomKeyboardShortcut chooseKey(const StandardKeyboardKey& key) const;
  CustomKeyboardShortcut chooseStandaloneModifier(StandaloneKeyboardModifier modifier);

  std::vector<ShortcutChoicePresentation> presetChoices(const TextLookup& texts) const;
  std::vector<ModifierTogglePresentation> modifierToggles(const TextLookup& texts) const;
  KeyButtonPresentation keyButton(const StandardKeyboardKey& key, const TextLookup& texts,
                                  const lumaro::platform::Locale& locale) const;
  // The main keys, the navigation keys, F13 to F20 and the number pad, in that order.
  std::vector<KeyboardSectionPresentation> keyboardSections(
      const TextLookup& texts, const lumaro::platform::Locale& locale) const;
  std::vector<ShortcutChoicePresentation> standaloneChoices(const TextLookup& texts) const;

  // The texts of the picker's frame.
  static std::string selectionMethodLabel(const TextLookup& texts);
  static std::string modeTitle(ShortcutPickerMode mode, const TextLookup& texts);
  static std::string presetsHelp(const TextLookup& texts);
  static std::string modifiersTitle(const TextLookup& texts);
  static std::string modifiersHelp(const TextLookup& texts);
  static std::string standaloneModifiersTitle(const TextLookup& texts);
  static std::string standaloneModifiersHelp(const TextLookup& texts);

 private:
  void synchronizeModifierFlags();
  bool isCurrent(const CustomKeyboardShortcut& candidate) const;
  ShortcutChoicePresentation choice(CustomKeyboardShortcut shortcut, std::string title,
                                    std::string detail) const;

  std::optional<CustomKeyboardShortcut> shortcut_;
  ShortcutPickerMode mode_;
  std::uint64_t selectedModifierFlags_ = 0;
};

ShortcutPickerButtonLook shortcutChoiceLook(bool selected);
ShortcutPickerButtonLook modifierToggleLook(bool on);
ShortcutPickerButtonLook keyButtonLook(bool selected);

inline constexpr std::string_view kPickerSelectedSymbol = "checkmark.circle.fill";
inline constexpr std::string_view kPickerUnselectedSymbol = "circle";

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::ShortcutPickerMode> {
  using M = kestrune::ShortcutPickerMode;
  static constexpr std::array entries{std::pair{M::presets, std::string_view("presets")},
                                      std::pair{M::keyboard, std::string_view("keyboard")}};
};
