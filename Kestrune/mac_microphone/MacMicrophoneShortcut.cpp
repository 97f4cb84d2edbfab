#include "Kestrune/mac_microphone/MacMicrophoneShortcut.h"

#include <string>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/keyboard/KeyboardModifiers.h"
#include "Kestrune/keyboard/ModifierFlags.h"

namespace kestrune {

using lumaro::platform::HotKeyModifier;
using lumaro::platform::HotKeyStatus;

namespace {

bool isMacMicrophoneLoneModifierKey(std::uint16_t code) {
  for (auto modifier : lumaro::allCases<StandaloneKeyboardModifier>()) {
    if (keyCode(modifier) == code) {
      return true;
    }
  }
  return false;
}

std::uint32_t hotKeyModifiersFor(ModifierFlags flags) {
  std::uint32_t modifiers = 0;
  if (flags.contains(ModifierFlags::command)) {
    modifiers |= HotKeyModifier::command;
  }
  if (flags.contains(ModifierFlags::option)) {
    modifiers |= HotKeyModifier::option;
  }
  if (flags.contains(ModifierFlags::control)) {
    modifiers |= HotKeyModifier::control;
  }
  if (flags.contains(ModifierFlags::shift)) {
    modifiers |= HotKeyModifier::shift;
  }
  return modifiers;
}

}  // namespace

MacMicrophoneShortcut::MacMicrophoneShortcut(lumaro::platform::GlobalHotKeys& hotKeys)
    : hotKeys_(hotKeys) {}

MacMicrophoneShortcut::~MacMicrophoneShortcut() {
  unregister();
}

void MacMicrophoneShortcut::unregister() {
  hotKey_.reset();
  handler_.reset();
  isPressed_ = false;
}

bool MacMicrophoneShortcut::registerShortcut(
    const std::optional<CustomKeyboardShortcut>& shortcut) {
  unregister();
  if (!shortcut) {
    return true;
  }
  if (shortcut->keyCode >= 128 || isMacMicrophoneLoneModifierKey(shortcut->keyCode)) {
    return false;
  }
  const ModifierFlags flags = shortcut->modifierFlags();
  const bool hasChord =
      (flags & (ModifierFlags::control | ModifierFlags::option | ModifierFlags::command)) !=
      ModifierFlags{};
  if (!hasChord || flags.contains(ModifierFlags::function)) {
    return false;
  }

  // The installation is the shortcut's: removed with it, the handler is never asked again.
  auto installed = hotKeys_.installApplicationHandler(
      {{lumaro::platform::kEventClassKeyboard, lumaro::platform::kEventHotKeyPressed},
       {lumaro::platform::kEventClassKeyboard, lumaro::platform::kEventHotKeyReleased}},
      [this](const lumaro::platform::HotKeyEvent& event) { return handle(event); });
  if (!installed) {
    return false;
  }
  handler_ = std::move(*installed);

  auto registered =
      hotKeys_.registerHotKey(shortcut->keyCode & 0x7F, hotKeyModifiersFor(flags), kHotKeyID);
  HotKeyStatus status = lumaro::platform::kHotKeyNoError;
  if (registered) {
    hotKey_ = std::move(*registered);
    // A key already held while registering fires only after a release and a new press.
    isPressed_ = hotKeys_.isKeyHeld(shortcut->keyCode);
  } else {
    status = registered.error();
    unregister();
  }
  lumaro::writeLog(std::string("MAC MICROPHONE SHORTCUT phase=completed result=") +
                   (registered ? "registered" : "unavailable") + " code=" + std::to_string(status));
  return registered.has_value();
}

HotKeyStatus MacMicrophoneShortcut::handle(const lumaro::platform::HotKeyEvent& event) {
  if (!event.hotKeyID || *event.hotKeyID != kHotKeyID) {
    return lumaro::platform::kEventNotHandledError;
  }
  if (event.type.kind == lumaro::platform::kEventHotKeyReleased) {
    isPressed_ = false;
  } else if (!isPressed_) {
    isPressed_ = true;
    pressed_.emit();
  }
  return lumaro::platform::kHotKeyNoError;
}

}  // namespace kestrune
