#include "Kestrune/keyboard/views/KeyboardShortcutPickerPresenter.h"

#include <algorithm>

#include "Kestrune/localization/LocalizedFormat.h"
#include "Kestrune/localization/TextLookup.h"

namespace kestrune {

namespace {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::SystemColor;

}  // namespace

ShortcutPickerButtonLook shortcutChoiceLook(bool selected) {
  if (selected) {
    return {8, ColorSpec::system(SystemColor::accent, 0.13),
            ColorSpec::system(SystemColor::accent, 0.55)};
  }
  return {8, ColorSpec::system(SystemColor::primary, 0.045),
          ColorSpec::system(SystemColor::secondary, 0.16)};
}

ShortcutPickerButtonLook modifierToggleLook(bool on) {
  return {8,
          on ? ColorSpec::system(SystemColor::accent, 0.13)
             : ColorSpec::system(SystemColor::primary, 0.045),
          std::nullopt};
}

ShortcutPickerButtonLook keyButtonLook(bool selected) {
  if (selected) {
    return {7, ColorSpec::system(SystemColor::accent, 0.16),
            ColorSpec::system(SystemColor::accent, 0.65)};
  }
  return {7, ColorSpec::system(SystemColor::primary, 0.055),
          ColorSpec::system(SystemColor::secondary, 0.18)};
}

KeyboardShortcutPickerPresenter::KeyboardShortcutPickerPresenter(
    std::optional<CustomKeyboardShortcut> shortcut, bool showsStandardKeyboardInitially)
    : shortcut_(std::move(shortcut)),
      mode_(showsStandardKeyboardInitially ? ShortcutPickerMode::keyboard
                                           : ShortcutPickerMode::presets) {}

void KeyboardShortcutPickerPresenter::appear() {
  synchronizeModifierFlags();
}

void KeyboardShortcutPickerPresenter::setShortcut(std::optional<CustomKeyboardShortcut> shortcut) {
  if (shortcut == shortcut_) {
    return;
  }
  shortcut_ = std::move(shortcut);
  synchronizeModifierFlags();
}

void KeyboardShortcutPickerPresenter::synchronizeModifierFlags() {
  if (shortcut_ && !matching(*shortcut_)) {
    selectedModifierFlags_ = shortcut_->modifierFlags().rawValue;
  } else {
    selectedModifierFlags_ = 0;
  }
}

bool KeyboardShortcutPickerPresenter::isCurrent(const CustomKeyboardShortcut& candidate) const {
  return shortcut_ && shortcut_->keyCode == candidate.keyCode &&
         shortcut_->modifierFlags() == candidate.modifierFlags();
}

CustomKeyboardShortcut KeyboardShortcutPickerPresenter::choosePreset(
    KeyboardShortcutPreset preset) {
  auto chosen = kestrune::shortcut(preset);
  selectedModifierFlags_ = chosen.modifierFlags().rawValue;
  return chosen;
}

void KeyboardShortcutPickerPresenter::toggleModifier(KeyboardShortcutModifier modifier) {
  const std::uint64_t bit = flag(modifier).rawValue;
  std::uint64_t flags = selectedModifierFlags_ & kPickerModifierMask;
  flags = (flags & bit) == bit ? flags & ~bit : flags | bit;
  selectedModifierFlags_ = flags;
}

CustomKeyboardShortcut KeyboardShortcutPickerPresenter::chooseKey(
    const StandardKeyboardKey& key) const {
  return key.shortcut(ModifierFlags{selectedModifierFlags_ & kPickerModifierMask});
}

CustomKeyboardShortcut KeyboardShortcutPickerPresenter::chooseStandaloneModifier(
    StandaloneKeyboardModifier modifier) {
  selectedModifierFlags_ = 0;
  return kestrune::shortcut(modifier);
}

ShortcutChoicePresentation KeyboardShortcutPickerPresenter::choice(CustomKeyboardShortcut shortcut,
                                                                   std::string title,
                                                                   std::string detail) const {
  const bool selected = isCurrent(shortcut);
  return {std::move(shortcut),
          std::move(title),
          "",
          selected,
          std::move(detail),
          selected ? kPickerSelectedSymbol : kPickerUnselectedSymbol,
          ColorSpec::system(selected ? SystemColor::accent : SystemColor::secondary),
          shortcutChoiceLook(selected)};
}

std::vector<ShortcutChoicePresentation> KeyboardShortcutPickerPresenter::presetChoices(
    const TextLookup& texts) const {
  std::vector<ShortcutChoicePresentation> choices;
  for (const auto preset : lumaro::allCases<KeyboardShortcutPreset>()) {
    const auto presetShortcut = kestrune::shortcut(preset);
    choices.push_back(choice(presetShortcut, presetShortcut.visualDisplayName(texts),
                             presetShortcut.detailedDisplayName(texts)));
  }
  return choices;
}

std::vector<ShortcutChoicePresentation> KeyboardShortcutPickerPresenter::standaloneChoices(
    const TextLookup& texts) const {
  std::vector<ShortcutChoicePresentation> choices;
  for (const auto modifier : lumaro::allCases<StandaloneKeyboardModifier>()) {
    const auto modifierShortcut = kestrune::shortcut(modifier);
    choices.push_back(choice(modifierShortcut, modifierShortcut.visualDisplayName(texts),
                             displayName(modifier, texts)));
  }
  return choices;
}

std::vector<ModifierTogglePresentation> KeyboardShortcutPickerPresenter::modifierToggles(
    const TextLookup& texts) const {
  std::vector<ModifierTogglePresentation> toggles;
  for (const auto modifier : lumaro::allCases<KeyboardShortcutModifier>()) {
    const bool on = ModifierFlags{selectedModifierFlags_}.contains(flag(modifier));
    toggles.push_back(
        {modifier, symbol(modifier), on, displayName(modifier, texts), modifierToggleLook(on)});
  }
  return toggles;
}

KeyButtonPresentation KeyboardShortcutPickerPresenter::keyButton(
    const StandardKeyboardKey& key, const TextLookup& texts,
    const lumaro::platform::Locale& locale) const {
  auto keyShortcut = chooseKey(key);
  const bool selected = isCurrent(keyShortcut);
  auto detail = keyShortcut.detailedDisplayName(texts);
  auto accessibility = formatLocalized(texts.text("shortcut.picker.keyboard.key_accessibility"),
                                       {FormatArgument(detail)}, locale);
  return {key,
          std::move(keyShortcut),
          key.visualLabel(),
          selected,
          std::move(detail),
          std::move(accessibility),
          std::max(key.widthUnits * kKeyUnitWidth, kKeyUnitWidth),
          keyButtonLook(selected)};
}

std::vector<KeyboardSectionPresentation> KeyboardShortcutPickerPresenter::keyboardSections(
    const TextLookup& texts, const lumaro::platform::Locale& locale) const {
  const std::pair<std::string, const StandardKeyboardKey::Rows*> layouts[] = {
      {texts.text("shortcut.picker.keyboard.main"), &StandardKeyboardKey::mainRows()},
      {texts.text("shortcut.picker.keyboard.navigation"), &StandardKeyboardKey::navigationRows()},
      {texts.text("shortcut.picker.keyboard.extended_functions"),
       &StandardKeyboardKey::extendedFunctionRows()},
      {texts.text("shortcut.picker.keyboard.number_pad"), &StandardKeyboardKey::numberPadRows()},
  };
  std::vector<KeyboardSectionPresentation> sections;
  for (const auto& [title, rows] : layouts) {
    KeyboardSectionPresentation section{title, {}};
    for (const auto& row : *rows) {
      auto& buttons = section.rows.emplace_back();
      for (const auto& key : row) {
        buttons.push_back(keyButton(key, texts, locale));
      }
    }
    sections.push_back(std::move(section));
  }
  return sections;
}

std::string KeyboardShortcutPickerPresenter::selectionMethodLabel(const TextLookup& texts) {
  return texts.text("shortcut.picker.selection_method");
}

std::string KeyboardShortcutPickerPresenter::modeTitle(ShortcutPickerMode mode,
                                                       const TextLookup& texts) {
  return texts.text("shortcut.picker.mode." + std::string(lumaro::toRaw(mode)));
}

std::string KeyboardShortcutPickerPresenter::presetsHelp(const TextLookup& texts) {
  return texts.text("shortcut.picker.presets.help");
}

std::string KeyboardShortcutPickerPresenter::modifiersTitle(const TextLookup& texts) {
  return texts.text("shortcut.picker.modifiers.title");
}

std::string KeyboardShortcutPickerPresenter::modifiersHelp(const TextLookup& texts) {
  return texts.text("shortcut.picker.modifiers.help");
}

std::string KeyboardShortcutPickerPresenter::standaloneModifiersTitle(const TextLookup& texts) {
  return texts.text("shortcut.picker.standalone_modifiers.title");
}

std::string KeyboardShortcutPickerPresenter::standaloneModifiersHelp(const TextLookup& texts) {
  return texts.text("shortcut.picker.standalone_modifiers.help");
}

}  // namespace kestrune
