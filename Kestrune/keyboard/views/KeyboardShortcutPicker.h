#pragma once

// The keyboard shortcut picker: a segmented control over two modes, the grid of preset
// shortcuts, or the on-screen keyboard with its modifier toggles, its four layouts and the
// standalone modifier keys. It stores nothing: its owner passes the current shortcut in and
// receives each clicked choice. The decisions are the presenter's; this widget lays out and
// binds. Main thread only.

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "Kestrune/keyboard/views/KeyboardShortcutPickerPresenter.h"
#include "Platform/text/Locale.h"

namespace lumaro::viewkit {
class Button;
class SymbolImage;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

class TextLookup;

namespace detail_keyboard_shortcut_picker {
class PickerTile;
}

class KeyboardShortcutPicker final : public QWidget {
 public:
  using OnSelect = std::function<void(const CustomKeyboardShortcut&)>;

  // The texts must outlive the picker; formats are filled in the locale.
  KeyboardShortcutPicker(std::optional<CustomKeyboardShortcut> shortcut,
                         bool showsStandardKeyboardInitially, OnSelect onSelect,
                         const TextLookup& texts, lumaro::platform::Locale locale,
                         QWidget* parent = nullptr);
  ~KeyboardShortcutPicker() override;

  // The owner passes the current shortcut in; a different one resets the toggles.
  void setShortcut(std::optional<CustomKeyboardShortcut> shortcut);
  const KeyboardShortcutPickerPresenter& presenter() const { return presenter_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  using PickerTile = detail_keyboard_shortcut_picker::PickerTile;

  // One preset or standalone choice.
  struct ChoicePart {
    PickerTile* tile = nullptr;
    lumaro::viewkit::SymbolImage* status = nullptr;
    lumaro::viewkit::Text* title = nullptr;
  };
  struct KeyPart {
    StandardKeyboardKey key;
    PickerTile* tile = nullptr;
    lumaro::viewkit::Text* label = nullptr;
  };

  QWidget* makeModeControl();
  QWidget* makePresetGrid();
  QWidget* makeStandardKeyboard();
  ChoicePart makeChoice(QWidget* parent, const char* objectName);
  void choose(const CustomKeyboardShortcut& shortcut);
  void refresh();

  KeyboardShortcutPickerPresenter presenter_;
  OnSelect onSelect_;
  const TextLookup& texts_;
  lumaro::platform::Locale locale_;
  std::vector<lumaro::viewkit::Button*> modeButtons_;
  QWidget* presetGrid_ = nullptr;
  QWidget* standardKeyboard_ = nullptr;
  std::vector<ChoicePart> presetChoices_;
  std::vector<PickerTile*> modifierToggles_;
  std::vector<KeyPart> keys_;
  std::vector<ChoicePart> standaloneChoices_;
};

}  // namespace kestrune
