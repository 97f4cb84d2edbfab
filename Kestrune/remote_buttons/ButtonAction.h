#pragma once

// What a button can be bound to: the three triggers, the seventy-one assignable actions with
// their categories, repeat rule and localised names, and the fifteen preset applications that
// the opening actions open. Plain values and pure functions; the display names read the string
// tables on the main queue.

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"

namespace kestrune {

class TextLookup;

enum class ButtonTrigger { singleClick, doubleClick, longPress };

enum class ButtonAction {
  disabled,
  escape,
  returnKey,
  commandReturn,
  shiftReturn,
  commandCopy,
  commandPaste,
  commandClose,
  commandQuit,
  commandCut,
  commandSelectAll,
  commandUndo,
  commandRedo,
  commandFind,
  commandSave,
  commandDelete,
  commandMinimize,
  toggleFullScreen,
  commandNewTab,
  commandPreviousTab,
  commandNextTab,
  commandNextWindow,
  commandHide,
  commandNew,
  arrowUp,
  arrowDown,
  arrowLeft,
  arrowRight,
  scrollUp,
  scrollDown,
  pageUp,
  pageDown,
  scrollToTop,
  scrollToBottom,
  deleteBackward,
  showDesktop,
  contextMenu,
  appSwitcher,
  missionControl,
  applicationWindows,
  spaceLeft,
  spaceRight,
  lockScreen,
  screenshot,
  volumeUp,
  volumeDown,
  volumeMute,
  playPause,
  previousCommandLeft,
  nextCommandRight,
  customShortcut,
  combinationAction,
  focusInput,
  openCustomApplication,
  toggleLongRecording,
  openCommonPhrases,
  openKestrune,
  openCodex,
  openWorkBuddy,
  openClaude,
  openCmux,
  openWeChat,
  openCursor,
  openXcode,
  openSlack,
  openWeCom,
  openNeteaseMusic,
  openChrome,
  openSafari,
  openZed,
  openDimAgent,
};

enum class ButtonActionCategory {
  basicKeys,
  customShortcuts,
  systemAndMedia,
  custom,
  combinations,
  commonPhrases,
  applications,
};

enum class PresetApplication {
  kestrune,
  codex,
  workBuddy,
  claude,
  cmux,
  weChat,
  cursor,
  xcode,
  slack,
  weCom,
  neteaseMusic,
  chrome,
  safari,
  zed,
  dimAgent,
};

// "action." and the raw value in snake case; seven actions carry keys of their own.
std::string localizationKey(ButtonAction action);
std::string displayName(ButtonAction action, const TextLookup& texts);
// The spelled-out form of the action's fixed key combination where it has one (Show Desktop
// excepted); otherwise the display name.
std::string detailedDisplayName(ButtonAction action, const TextLookup& texts);
ButtonActionCategory category(ButtonAction action);
// Whether holding a button may repeat the action.
bool allowsRepeat(ButtonAction action);
std::optional<PresetApplication> presetApplication(ButtonAction action);

// The actions the action picker offers, in catalogue order with openCustomApplication last.
// The long recording needs the experiment, a preset application must be installed; the
// current action is always offered.
std::vector<ButtonAction> pickerActions(const std::set<std::string>& installedBundleIdentifiers,
                                        ButtonAction current,
                                        bool experimentalContinuousRecordingEnabled);

std::string_view bundleIdentifier(PresetApplication application);

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::ButtonTrigger> {
  using T = kestrune::ButtonTrigger;
  static constexpr std::array entries{
      std::pair{T::singleClick, std::string_view("singleClick")},
      std::pair{T::doubleClick, std::string_view("doubleClick")},
      std::pair{T::longPress, std::string_view("longPress")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::ButtonAction> {
  using A = kestrune::ButtonAction;
  static constexpr std::array entries{
      std::pair{A::disabled, std::string_view("disabled")},
      std::pair{A::escape, std::string_view("escape")},
      std::pair{A::returnKey, std::string_view("returnKey")},
      std::pair{A::commandReturn, std::string_view("commandReturn")},
      std::pair{A::shiftReturn, std::string_view("shiftReturn")},
      std::pair{A::commandCopy, std::string_view("commandCopy")},
      std::pair{A::commandPaste, std::string_view("commandPaste")},
      std::pair{A::commandClose, std::string_view("commandClose")},
      std::pair{A::commandQuit, std::string_view("commandQuit")},
      std::pair{A::commandCut, std::string_view("commandCut")},
      std::pair{A::commandSelectAll, std::string_view("commandSelectAll")},
      std::pair{A::commandUndo, std::string_view("commandUndo")},
      std::pair{A::commandRedo, std::string_view("commandRedo")},
      std::pair{A::commandFind, std::string_view("commandFind")},
      std::pair{A::commandSave, std::string_view("commandSave")},
      std::pair{A::commandDelete, std::string_view("commandDelete")},
      std::pair{A::commandMinimize, std::string_view("commandMinimize")},
      std::pair{A::toggleFullScreen, std::string_view("toggleFullScreen")},
      std::pair{A::commandNewTab, std::string_view("commandNewTab")},
      std::pair{A::commandPreviousTab, std::string_view("commandPreviousTab")},
      std::pair{A::commandNextTab, std::string_view("commandNextTab")},
      std::pair{A::commandNextWindow, std::string_view("commandNextWindow")},
      std::pair{A::commandHide, std::string_view("commandHide")},
      std::pair{A::commandNew, std::string_view("commandNew")},
      std::pair{A::arrowUp, std::string_view("arrowUp")},
      std::pair{A::arrowDown, std::string_view("arrowDown")},
      std::pair{A::arrowLeft, std::string_view("arrowLeft")},
      std::pair{A::arrowRight, std::string_view("arrowRight")},
      std::pair{A::scrollUp, std::string_view("scrollUp")},
      std::pair{A::scrollDown, std::string_view("scrollDown")},
      std::pair{A::pageUp, std::string_view("pageUp")},
      std::pair{A::pageDown, std::string_view("pageDown")},
      std::pair{A::scrollToTop, std::string_view("scrollToTop")},
      std::pair{A::scrollToBottom, std::string_view("scrollToBottom")},
      std::pair{A::deleteBackward, std::string_view("deleteBackward")},
      std::pair{A::showDesktop, std::string_view("showDesktop")},
      std::pair{A::contextMenu, std::string_view("contextMenu")},
      std::pair{A::appSwitcher, std::string_view("appSwitcher")},
      std::pair{A::missionControl, std::string_view("missionControl")},
      std::pair{A::applicationWindows, std::string_view("applicationWindows")},
      std::pair{A::spaceLeft, std::string_view("spaceLeft")},
      std::pair{A::spaceRight, std::string_view("spaceRight")},
      std::pair{A::lockScreen, std::string_view("lockScreen")},
      std::pair{A::screenshot, std::string_view("screenshot")},
      std::pair{A::volumeUp, std::string_view("volumeUp")},
      std::pair{A::volumeDown, std::string_view("volumeDown")},
      std::pair{A::volumeMute, std::string_view("volumeMute")},
      std::pair{A::playPause, std::string_view("playPause")},
      std::pair{A::previousCommandLeft, std::string_view("previousCommandLeft")},
      std::pair{A::nextCommandRight, std::string_view("nextCommandRight")},
      std::pair{A::customShortcut, std::string_view("customShortcut")},
      std::pair{A::combinationAction, std::string_view("combinationAction")},
      std::pair{A::focusInput, std::string_view("focusInput")},
      std::pair{A::openCustomApplication, std::string_view("openCustomApplication")},
      std::pair{A::toggleLongRecording, std::string_view("toggleLongRecording")},
      std::pair{A::openCommonPhrases, std::string_view("openCommonPhrases")},
      std::pair{A::openKestrune, std::string_view("openKestrune")},
      std::pair{A::openCodex, std::string_view("openCodex")},
      std::pair{A::openWorkBuddy, std::string_view("openWorkBuddy")},
      std::pair{A::openClaude, std::string_view("openClaude")},
      std::pair{A::openCmux, std::string_view("openCmux")},
      std::pair{A::openWeChat, std::string_view("openWeChat")},
      std::pair{A::openCursor, std::string_view("openCursor")},
      std::pair{A::openXcode, std::string_view("openXcode")},
      std::pair{A::openSlack, std::string_view("openSlack")},
      std::pair{A::openWeCom, std::string_view("openWeCom")},
      std::pair{A::openNeteaseMusic, std::string_view("openNeteaseMusic")},
      std::pair{A::openChrome, std::string_view("openChrome")},
      std::pair{A::openSafari, std::string_view("openSafari")},
      std::pair{A::openZed, std::string_view("openZed")},
      std::pair{A::openDimAgent, std::string_view("openDimAgent")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::ButtonActionCategory> {
  using C = kestrune::ButtonActionCategory;
  static constexpr std::array entries{
      std::pair{C::basicKeys, std::string_view("basicKeys")},
      std::pair{C::customShortcuts, std::string_view("customShortcuts")},
      std::pair{C::systemAndMedia, std::string_view("systemAndMedia")},
      std::pair{C::custom, std::string_view("custom")},
      std::pair{C::combinations, std::string_view("combinations")},
      std::pair{C::commonPhrases, std::string_view("commonPhrases")},
      std::pair{C::applications, std::string_view("applications")},
  };
};

// Case names; the applications themselves are known by their bundle identifiers.
template <>
struct lumaro::EnumTable<kestrune::PresetApplication> {
  using P = kestrune::PresetApplication;
  static constexpr std::array entries{
      std::pair{P::kestrune, std::string_view("kestrune")},
      std::pair{P::codex, std::string_view("codex")},
      std::pair{P::workBuddy, std::string_view("workBuddy")},
      std::pair{P::claude, std::string_view("claude")},
      std::pair{P::cmux, std::string_view("cmux")},
      std::pair{P::weChat, std::string_view("weChat")},
      std::pair{P::cursor, std::string_view("cursor")},
      std::pair{P::xcode, std::string_view("xcode")},
      std::pair{P::slack, std::string_view("slack")},
      std::pair{P::weCom, std::string_view("weCom")},
      std::pair{P::neteaseMusic, std::string_view("neteaseMusic")},
      std::pair{P::chrome, std::string_view("chrome")},
      std::pair{P::safari, std::string_view("safari")},
      std::pair{P::zed, std::string_view("zed")},
      std::pair{P::dimAgent, std::string_view("dimAgent")},
  };
};
