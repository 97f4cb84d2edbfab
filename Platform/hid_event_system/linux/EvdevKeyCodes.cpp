#include "Platform/hid_event_system/linux/EvdevKeyCodes.h"

#include <linux/input-event-codes.h>

#include <algorithm>

namespace lumaro::platform {

namespace {

constexpr std::uint64_t keyboard(std::uint32_t usage) {
  return (std::uint64_t{0x07} << 32) | usage;
}
constexpr std::uint64_t consumer(std::uint32_t usage) {
  return (std::uint64_t{0x0C} << 32) | usage;
}
constexpr std::uint64_t kAppleTopCaseFn = (std::uint64_t{0xFF} << 32) | 0x03;

std::vector<std::pair<std::uint64_t, std::uint16_t>> makeTable() {
  std::vector<std::pair<std::uint64_t, std::uint16_t>> table{{0, KEY_RESERVED}};
  // Keyboard page: letters, digits, then the keys by name.
  constexpr std::uint16_t kLetters[] = {
      KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
      KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
  for (std::uint32_t i = 0; i < std::size(kLetters); ++i) {
    table.emplace_back(keyboard(0x04 + i), kLetters[i]);
  }
  constexpr std::uint16_t kDigits[] = {KEY_1, KEY_2, KEY_3, KEY_4, KEY_5,
                                       KEY_6, KEY_7, KEY_8, KEY_9, KEY_0};
  for (std::uint32_t i = 0; i < std::size(kDigits); ++i) {
    table.emplace_back(keyboard(0x1E + i), kDigits[i]);
  }
  constexpr std::pair<std::uint32_t, std::uint16_t> kKeyboard[] = {
      {0x28, KEY_ENTER},      {0x29, KEY_ESC},        {0x2A, KEY_BACKSPACE}, {0x2B, KEY_TAB},
      {0x2C, KEY_SPACE},      {0x2D, KEY_MINUS},      {0x2E, KEY_EQUAL},     {0x2F, KEY_LEFTBRACE},
      {0x30, KEY_RIGHTBRACE}, {0x31, KEY_BACKSLASH},  {0x32, KEY_BACKSLASH}, {0x33, KEY_SEMICOLON},
      {0x34, KEY_APOSTROPHE}, {0x35, KEY_GRAVE},      {0x36, KEY_COMMA},     {0x37, KEY_DOT},
      {0x38, KEY_SLASH},      {0x39, KEY_CAPSLOCK},   {0x3A, KEY_F1},        {0x3B, KEY_F2},
      {0x3C, KEY_F3},         {0x3D, KEY_F4},         {0x3E, KEY_F5},        {0x3F, KEY_F6},
      {0x40, KEY_F7},         {0x41, KEY_F8},         {0x42, KEY_F9},        {0x43, KEY_F10},
      {0x44, KEY_F11},        {0x45, KEY_F12},        {0x46, KEY_SYSRQ},     {0x47, KEY_SCROLLLOCK},
      {0x48, KEY_PAUSE},      {0x49, KEY_INSERT},     {0x4A, KEY_HOME},      {0x4B, KEY_PAGEUP},
      {0x4C, KEY_DELETE},     {0x4D, KEY_END},        {0x4E, KEY_PAGEDOWN},  {0x4F, KEY_RIGHT},
      {0x50, KEY_LEFT},       {0x51, KEY_DOWN},       {0x52, KEY_UP},        {0x53, KEY_NUMLOCK},
      {0x54, KEY_KPSLASH},    {0x55, KEY_KPASTERISK}, {0x56, KEY_KPMINUS},   {0x57, KEY_KPPLUS},
      {0x58, KEY_KPENTER},    {0x59, KEY_KP1},        {0x5A, KEY_KP2},       {0x5B, KEY_KP3},
      {0x5C, KEY_KP4},        {0x5D, KEY_KP5},        {0x5E, KEY_KP6},       {0x5F, KEY_KP7},
      {0x60, KEY_KP8},        {0x61, KEY_KP9},        {0x62, KEY_KP0},       {0x63, KEY_KPDOT},
      {0x64, KEY_102ND},      {0x65, KEY_COMPOSE},    {0x66, KEY_POWER},     {0x67, KEY_KPEQUAL},
      {0x68, KEY_F13},        {0x69, KEY_F14},        {0x6A, KEY_F15},       {0x6B, KEY_F16},
      {0x6C, KEY_F17},        {0x6D, KEY_F18},        {0x6E, KEY_F19},       {0x6F, KEY_F20},
      {0x70, KEY_F21},        {0x71, KEY_F22},        {0x72, KEY_F23},       {0x73, KEY_F24},
      {0x74, KEY_OPEN},       {0x75, KEY_HELP},       {0x76, KEY_PROPS},     {0x77, KEY_FRONT},
      {0x78, KEY_STOP},       {0x79, KEY_AGAIN},      {0x7A, KEY_UNDO},      {0x7B, KEY_CUT},
      {0x7C, KEY_COPY},       {0x7D, KEY_PASTE},      {0x7E, KEY_FIND},      {0x7F, KEY_MUTE},
      {0x80, KEY_VOLUMEUP},   {0x81, KEY_VOLUMEDOWN}, {0xE0, KEY_LEFTCTRL},  {0xE1, KEY_LEFTSHIFT},
      {0xE2, KEY_LEFTALT},    {0xE3, KEY_LEFTMETA},   {0xE4, KEY_RIGHTCTRL}, {0xE5, KEY_RIGHTSHIFT},
      {0xE6, KEY_RIGHTALT},   {0xE7, KEY_RIGHTMETA},  {0xF1, KEY_BACK},
  };
  for (const auto& [usage, key] : kKeyboard) {
    table.emplace_back(keyboard(usage), key);
  }
  // Consumer page: the remote controls' keys.
  constexpr std::pair<std::uint32_t, std::uint16_t> kConsumer[] = {
      {0x30, KEY_POWER},      {0x40, KEY_MENU},         {0x41, KEY_SELECT},
      {0x42, KEY_UP},         {0x43, KEY_DOWN},         {0x44, KEY_LEFT},
      {0x45, KEY_RIGHT},      {0x89, KEY_TV},           {0xB0, KEY_PLAY},
      {0xB1, KEY_PAUSE},      {0xB3, KEY_FASTFORWARD},  {0xB4, KEY_REWIND},
      {0xB5, KEY_NEXTSONG},   {0xB6, KEY_PREVIOUSSONG}, {0xB7, KEY_STOPCD},
      {0xCD, KEY_PLAYPAUSE},  {0xE2, KEY_MUTE},         {0xE9, KEY_VOLUMEUP},
      {0xEA, KEY_VOLUMEDOWN}, {0x221, KEY_SEARCH},      {0x223, KEY_HOMEPAGE},
      {0x224, KEY_BACK},
  };
  for (const auto& [usage, key] : kConsumer) {
    table.emplace_back(consumer(usage), key);
  }
  table.emplace_back(kAppleTopCaseFn, KEY_FN);
  std::ranges::sort(table);
  return table;
}

}  // namespace

const std::vector<std::pair<std::uint64_t, std::uint16_t>>& linuxKeyCodeTable() {
  static const auto table = makeTable();
  return table;
}

std::optional<std::uint16_t> linuxKeyCode(std::uint64_t usage) {
  const auto& table = linuxKeyCodeTable();
  const auto found =
      std::ranges::lower_bound(table, usage, {}, [](const auto& entry) { return entry.first; });
  if (found == table.end() || found->first != usage) {
    return std::nullopt;
  }
  return found->second;
}

}  // namespace lumaro::platform
