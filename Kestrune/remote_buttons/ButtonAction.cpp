#include "Kestrune/remote_buttons/ButtonAction.h"

#include <algorithm>

#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/keyboard/ModifierFlags.h"
#include "Kestrune/localization/TextLookup.h"

namespace kestrune {

namespace {

using A = ButtonAction;
using C = ButtonActionCategory;

constexpr std::size_t index(ButtonAction action) {
  return static_cast<std::size_t>(action);
}

constexpr bool inRange(ButtonAction action, ButtonAction first, ButtonAction last) {
  return index(action) >= index(first) && index(action) <= index(last);
}

// Actions that never repeat while a button is held, whatever else they are.
constexpr std::array kOneShotActions{
    A::customShortcut,
    A::focusInput,
    A::scrollToTop,
    A::scrollToBottom,
    A::openCustomApplication,
    A::commandReturn,
    A::shiftReturn,
    A::commandCopy,
    A::commandPaste,
    A::commandClose,
    A::commandQuit,
    A::commandCut,
    A::commandSelectAll,
    A::commandUndo,
    A::commandRedo,
    A::commandFind,
    A::commandSave,
    A::commandDelete,
    A::commandMinimize,
    A::toggleFullScreen,
    A::commandNewTab,
    A::commandPreviousTab,
    A::commandNextTab,
    A::commandNextWindow,
    A::commandHide,
    A::commandNew,
    A::missionControl,
    A::applicationWindows,
    A::spaceLeft,
    A::spaceRight,
    A::lockScreen,
    A::screenshot,
    A::previousCommandLeft,
    A::nextCommandRight,
};

struct CompactShortcut {
  std::uint16_t keyCode;
  ModifierFlags flags;
  std::string_view keyLabel;
};

// The fixed key combination of a keyboard-like action, used only to explain the action.
std::optional<CompactShortcut> compactShortcut(ButtonAction action) {
  constexpr ModifierFlags none{};
  constexpr ModifierFlags command = ModifierFlags::command;
  constexpr ModifierFlags shift = ModifierFlags::shift;
  constexpr ModifierFlags control = ModifierFlags::control;
  switch (action) {
    case A::escape:
      return CompactShortcut{53, none, "Esc"};
    case A::returnKey:
      return CompactShortcut{36, none, "Return"};
    case A::commandReturn:
      return CompactShortcut{36, command, "Return"};
    case A::shiftReturn:
      return CompactShortcut{36, shift, "Return"};
    case A::commandCopy:
      return CompactShortcut{8, command, "C"};
    case A::commandPaste:
      return CompactShortcut{9, command, "V"};
    case A::commandClose:
      return CompactShortcut{13, command, "W"};
    case A::commandQuit:
      return CompactShortcut{12, command, "Q"};
    case A::commandCut:
      return CompactShortcut{7, command, "X"};
    case A::commandSelectAll:
      return CompactShortcut{0, command, "A"};
    case A::commandUndo:
      return CompactShortcut{6, command, "Z"};
    case A::commandRedo:
      return CompactShortcut{6, shift | command, "Z"};
    case A::commandFind:
      return CompactShortcut{3, command, "F"};
    case A::commandSave:
      return CompactShortcut{1, command, "S"};
    case A::commandDelete:
      return CompactShortcut{51, command, "Delete"};
    case A::commandMinimize:
      return CompactShortcut{46, command, "M"};
    case A::toggleFullScreen:
      return CompactShortcut{3, control | command, "F"};
    case A::commandNewTab:
      return CompactShortcut{17, command, "T"};
    case A::commandPreviousTab:
      return CompactShortcut{33, shift | command, "["};
    case A::commandNextTab:
      return CompactShortcut{30, shift | command, "]"};
    case A::commandNextWindow:
      return CompactShortcut{50, command, "`"};
    case A::commandHide:
      return CompactShortcut{4, command, "H"};
    case A::commandNew:
      return CompactShortcut{45, command, "N"};
    case A::arrowUp:
      return CompactShortcut{126, none, "Up"};
    case A::arrowDown:
      return CompactShortcut{125, none, "Down"};
    case A::arrowLeft:
      return CompactShortcut{123, none, "Left"};
    case A::arrowRight:
      return CompactShortcut{124, none, "Right"};
    case A::deleteBackward:
      return CompactShortcut{51, none, "Delete"};
    case A::showDesktop:
      return CompactShortcut{103, ModifierFlags::function, "F11"};
    case A::appSwitcher:
      return CompactShortcut{48, command, "Tab"};
    case A::missionControl:
      return CompactShortcut{126, control, "Up"};
    case A::applicationWindows:
      return CompactShortcut{125, control, "Down"};
    case A::spaceLeft:
      return CompactShortcut{123, control, "Left"};
    case A::spaceRight:
      return CompactShortcut{124, control, "Right"};
    case A::lockScreen:
      return CompactShortcut{12, control | command, "Q"};
    case A::screenshot:
      return CompactShortcut{20, shift | command, "3"};
    default:
      return std::nullopt;
  }
}

std::string snakeCase(std::string_view name) {
  std::string text;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') {
      text += '_';
      text += static_cast<char>(c - 'A' + 'a');
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace

std::string localizationKey(ButtonAction action) {
  switch (action) {
    case A::deleteBackward:
      return "action.delete_backspace";
    case A::volumeUp:
      return "action.system_volume_up";
    case A::volumeDown:
      return "action.system_volume_down";
    case A::volumeMute:
      return "action.system_mute";
    case A::openWorkBuddy:
      return "action.open_workbuddy";
    case A::openWeChat:
      return "action.open_wechat";
    case A::openWeCom:
      return "action.open_wecom";
    default:
      return "action." + snakeCase(lumaro::toRaw(action));
  }
}

std::string displayName(ButtonAction action, const TextLookup& texts) {
  return texts.text(localizationKey(action));
}

std::string detailedDisplayName(ButtonAction action, const TextLookup& texts) {
  if (action != A::showDesktop) {
    if (auto compact = compactShortcut(action)) {
      const CustomKeyboardShortcut shortcut{compact->keyCode, compact->flags.rawValue,
                                            std::string(compact->keyLabel)};
      return shortcut.detailedDisplayName(texts);
    }
  }
  return displayName(action, texts);
}

ButtonActionCategory category(ButtonAction action) {
  if (inRange(action, A::disabled, A::deleteBackward)) {
    return C::basicKeys;
  }
  if (inRange(action, A::showDesktop, A::nextCommandRight) || action == A::toggleLongRecording) {
    return C::systemAndMedia;
  }
  switch (action) {
    case A::customShortcut:
      return C::customShortcuts;
    case A::combinationAction:
      return C::combinations;
    case A::focusInput:
      return C::custom;
    case A::openCommonPhrases:
      return C::commonPhrases;
    default:
      return C::applications;  // openCustomApplication and the preset applications
  }
}

bool allowsRepeat(ButtonAction action) {
  if (std::find(kOneShotActions.begin(), kOneShotActions.end(), action) != kOneShotActions.end()) {
    return false;
  }
  if (presetApplication(action)) {
    return false;
  }
  return action != A::toggleLongRecording && action != A::openCommonPhrases;
}

std::optional<PresetApplication> presetApplication(ButtonAction action) {
  if (!inRange(action, A::openKestrune, A::openDimAgent)) {
    return std::nullopt;
  }
  return static_cast<PresetApplication>(index(action) - index(A::openKestrune));
}

std::vector<ButtonAction> pickerActions(const std::set<std::string>& installedBundleIdentifiers,
                                        ButtonAction current,
                                        bool experimentalContinuousRecordingEnabled) {
  std::vector<ButtonAction> actions;
  for (ButtonAction action : lumaro::allCases<ButtonAction>()) {
    bool kept = true;
    if (action == A::toggleLongRecording) {
      kept = experimentalContinuousRecordingEnabled || action == current;
    } else if (auto preset = presetApplication(action)) {
      kept = installedBundleIdentifiers.contains(std::string(bundleIdentifier(*preset))) ||
             action == current;
    }
    if (kept) {
      actions.push_back(action);
    }
  }
  if (auto custom = std::find(actions.begin(), actions.end(), A::openCustomApplication);
      custom != actions.end()) {
    actions.erase(custom);
    actions.push_back(A::openCustomApplication);
  }
  return actions;
}

std::string_view bundleIdentifier(PresetApplication application) {
  using P = PresetApplication;
  switch (application) {
    case P::kestrune:
      return "com.fernwick.k4t4t";
    case P::codex:
      return "com.openai.codex";
    case P::workBuddy:
      return "com.tencent.workbuddy.mac";
    case P::claude:
      return "com.anthropic.claudefordesktop";
    case P::cmux:
      return "com.cmuxterm.app";
    case P::weChat:
      return "com.tencent.xinWeChat";
    case P::cursor:
      return "com.todesktop.230313mzl4w4u92";
    case P::xcode:
      return "com.apple.dt.Xcode";
    case P::slack:
      return "com.tinyspeck.slackmacgap";
    case P::weCom:
      return "com.tencent.WeWorkMac";
    case P::neteaseMusic:
      return "com.netease.163music";
    case P::chrome:
      return "com.google.Chrome";
    case P::safari:
      return "com.apple.Safari";
    case P::zed:
      return "dev.zed.Zed";
    case P::dimAgent:
      return "com.dimcode.app";
  }
  return "com.fernwick.k4t4t";
}

}  // namespace kestrune
