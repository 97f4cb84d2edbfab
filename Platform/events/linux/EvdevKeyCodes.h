#pragma once

// The one reviewed table between the system's virtual key codes and the Linux input layer's key
// codes (KEY_* of linux/input-event-codes.h), shared by every Linux backend that posts or reads
// keys: the X server numbers its keys as these codes plus 8, and /dev/uinput takes them as they
// are. Media keys of system-defined events (their key types) map to the keys of the same names.
// Pure data; any thread.

#include <linux/input-event-codes.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumaro::platform::evdev {

// The Fn key has a code of its own that no X keycode reaches; nothing posts it.
inline constexpr std::uint16_t kFunctionKey = KEY_FN;

// The input layer's key for a virtual key code; none for a key it has no counterpart of.
std::optional<std::uint16_t> keyForVirtualKey(std::uint16_t virtualKey);
// The virtual key code of an input-layer key; none for a key the system does not name.
std::optional<std::uint16_t> virtualKeyForKey(std::uint16_t key);

// Every input-layer key that a virtual key or a media key type maps to, but the Fn key: the keys
// a device that posts the system's keys must be able to send. Ascending, each once.
std::vector<std::uint16_t> postableKeys();

// The key of a media key type (volume, mute, play, next, previous, ...); none for other types.
std::optional<std::uint16_t> keyForMediaKeyType(std::int32_t keyType);
// The media key type an input-layer key reads as; none for keys that are no media keys.
std::optional<std::int32_t> mediaKeyTypeForKey(std::uint16_t key);

// A modifier key: its virtual key code, its modifier flag and the device bit of its side (none
// for Caps Lock, whose flag is the alpha-shift lock).
struct ModifierKey {
  std::uint16_t virtualKey = 0;
  std::uint64_t flag = 0;
  std::uint64_t deviceBit = 0;
};
// Control, option, shift and command, left before right, in the order shortcuts press them;
// then Caps Lock.
std::span<const ModifierKey> modifierKeys();
// The modifier row of a virtual key code; none for keys that are no modifiers.
const ModifierKey* modifierKeyFor(std::uint16_t virtualKey);

// The flags of the four modifiers that shortcuts name, and every device bit of their sides.
inline constexpr std::uint64_t kShortcutModifierFlags = 0x40000 | 0x80000 | 0x20000 | 0x100000;
inline constexpr std::uint64_t kAlphaShiftFlag = 0x10000;
inline constexpr std::uint64_t kSecondaryFunctionFlag = 0x800000;

}  // namespace lumaro::platform::evdev
