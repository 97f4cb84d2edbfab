#pragma once

// Fifteen common shortcuts offered ready-made. A preset has no text of its own: views show its
// shortcut through the shortcut's display forms.

#include <array>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"

namespace kestrune {

enum class KeyboardShortcutPreset {
  copy,
  paste,
  cut,
  undo,
  redo,
  selectAll,
  save,
  find,
  appSwitcher,
  spotlight,
  closeWindow,
  quitApplication,
  lockScreen,
  captureArea,
  forceQuit,
};

// The preset's key code, modifier flags (no side bits) and key label.
CustomKeyboardShortcut shortcut(KeyboardShortcutPreset preset);

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::KeyboardShortcutPreset> {
  using P = kestrune::KeyboardShortcutPreset;
  static constexpr std::array entries{
      std::pair{P::copy, std::string_view("copy")},
      std::pair{P::paste, std::string_view("paste")},
      std::pair{P::cut, std::string_view("cut")},
      std::pair{P::undo, std::string_view("undo")},
      std::pair{P::redo, std::string_view("redo")},
      std::pair{P::selectAll, std::string_view("select_all")},
      std::pair{P::save, std::string_view("save")},
      std::pair{P::find, std::string_view("find")},
      std::pair{P::appSwitcher, std::string_view("app_switcher")},
      std::pair{P::spotlight, std::string_view("spotlight")},
      std::pair{P::closeWindow, std::string_view("close_window")},
      std::pair{P::quitApplication, std::string_view("quit_application")},
      std::pair{P::lockScreen, std::string_view("lock_screen")},
      std::pair{P::captureArea, std::string_view("capture_area")},
      std::pair{P::forceQuit, std::string_view("force_quit")},
  };
};
