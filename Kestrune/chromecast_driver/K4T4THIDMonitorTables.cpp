// The HID monitor's pure tables: usages to controls, the learned table as stored, the native
// sources handed to the owner, device identifiers and their log tokens.

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Kestrune/chromecast_driver/K4T4THIDMonitor.h"
#include "Kestrune/chromecast_driver/K4T4THIDReport.h"
#include "Kestrune/remote_buttons/HIDKeyMappingService.h"
#include "Kestrune/remote_buttons/RemoteNativeKeyMapper.h"
#include "Platform/text/TextServices.h"
#include "Platform/text/Unicode.h"

namespace kestrune {

namespace {

using Control = ChromecastRemoteControl;

using K4T4THIDReport::buttonPage;
using K4T4THIDReport::consumerPage;
using K4T4THIDReport::keyboardPage;

struct UsageControl {
  std::uint32_t page;
  std::uint32_t usage;
  Control control;
};

constexpr std::array kUsageControls{
    UsageControl{consumerPage, 0x30, Control::power},
    UsageControl{consumerPage, 0x19E, Control::power},
    UsageControl{consumerPage, 0x42, Control::up},
    UsageControl{consumerPage, 0x43, Control::down},
    UsageControl{consumerPage, 0x44, Control::left},
    UsageControl{consumerPage, 0x45, Control::right},
    UsageControl{consumerPage, 0x41, Control::select},
    UsageControl{consumerPage, 0x224, Control::back},
    UsageControl{consumerPage, 0x223, Control::home},
    UsageControl{consumerPage, 0xE2, Control::mute},
    UsageControl{consumerPage, 0x77, Control::youtube},
    UsageControl{consumerPage, 0x78, Control::netflix},
    UsageControl{consumerPage, 0x40, Control::input},
    UsageControl{consumerPage, 0x89, Control::input},
    UsageControl{consumerPage, 0x189, Control::input},
    UsageControl{consumerPage, 0xE9, Control::volumeUp},
    UsageControl{consumerPage, 0xEA, Control::volumeDown},
    UsageControl{keyboardPage, 0x52, Control::up},
    UsageControl{keyboardPage, 0x51, Control::down},
    UsageControl{keyboardPage, 0x50, Control::left},
    UsageControl{keyboardPage, 0x4F, Control::right},
    UsageControl{keyboardPage, 0x28, Control::select},
    UsageControl{keyboardPage, 0x29, Control::back},
    UsageControl{keyboardPage, 0x4A, Control::home},
};

// Usages the remote may send on the keyboard and consumer pages; those that map to a control,
// and the three the remote sends around its voice key, are native sources.
constexpr std::array<std::uint32_t, 28> kNativeCandidates{
    0x0E, 0x0F, 0x11, 0x28, 0x29, 0x30, 0x40, 0x41,  0x42,  0x43, 0x44, 0x45, 0x4A,  0x4F,
    0x50, 0x51, 0x52, 0x66, 0x77, 0x78, 0x89, 0x189, 0x19E, 0xE2, 0xE9, 0xEA, 0x223, 0x224};
constexpr std::array<std::uint32_t, 3> kVoiceKeyUsages{0x0E, 0x0F, 0x11};

constexpr std::size_t kMaximumLearnedKeyCharacters = 24;
constexpr std::size_t kMaximumLearnedEntries = 32;

constexpr std::uint64_t kTokenPrime = 1099511628211ULL;

// A decimal number of digits only; none when empty, not all digits, or above 2^32 - 1.
std::optional<std::uint32_t> learnedKeyNumber(std::string_view text) {
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// The usage of a learned key that may be silenced: "page:usage" on the keyboard, button or
// consumer page, with a usage in 1...65534.
std::optional<std::uint64_t> learnedNativeSource(std::string_view key) {
  const auto colon = key.find(':');
  if (colon == std::string_view::npos) {
    return std::nullopt;
  }
  const auto page = learnedKeyNumber(key.substr(0, colon));
  const auto usage = learnedKeyNumber(key.substr(colon + 1));
  if (!page || !usage) {
    return std::nullopt;
  }
  if (*page != keyboardPage && *page != buttonPage && *page != consumerPage) {
    return std::nullopt;
  }
  if (*usage < 1 || *usage > 65534) {
    return std::nullopt;
  }
  return hidUsageCode(*page, *usage);
}

}  // namespace

bool K4T4THIDMonitor::RawValueOrder::operator()(ChromecastRemoteControl a,
                                                ChromecastRemoteControl b) const {
  return lumaro::toRaw(a) < lumaro::toRaw(b);
}

std::optional<ChromecastRemoteControl> K4T4THIDMonitor::control(std::uint32_t page,
                                                                std::uint32_t usage) {
  for (const auto& entry : kUsageControls) {
    if (entry.page == page && entry.usage == usage) {
      return entry.control;
    }
  }
  return std::nullopt;
}

std::string K4T4THIDMonitor::logToken(std::string_view identifier) {
  std::uint64_t hash = 1;
  for (const char32_t scalar : lumaro::platform::text::scalars(identifier)) {
    hash = (hash * kTokenPrime) ^ static_cast<std::uint64_t>(scalar);
  }
  std::array<char, 16> digits{};
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), hash, 16);
  return std::string(digits.data(), error == std::errc() ? end : digits.data());
}

std::string K4T4THIDMonitor::deviceID(const lumaro::platform::HidDevice& device) {
  const auto& properties = device.properties();
  if (auto physical = properties.text("PhysicalDeviceUniqueID"); physical && !physical->empty()) {
    return "physical:" + *physical;
  }
  if (auto serial = properties.text("SerialNumber"); serial && !serial->empty()) {
    return "serial:" + *serial;
  }
  if (auto location = properties.number("LocationID")) {
    return "location:" + std::to_string(static_cast<std::uint64_t>(*location));
  }
  return "handle:" + std::to_string(device.identity());
}

K4T4THIDMonitor::LearnedTable K4T4THIDMonitor::loadLearned(
    const std::optional<lumaro::platform::PropertyList>& stored) {
  const auto* dictionary = stored ? stored->dictionaryIfAny() : nullptr;
  if (!dictionary) {
    return {};
  }
  LearnedTable learned;
  for (const auto& [key, value] : *dictionary) {
    const auto* raw = std::get_if<std::string>(&value.value());
    if (!raw) {
      return {};
    }
    if (lumaro::platform::text::characterCount(key) <= kMaximumLearnedKeyCharacters &&
        lumaro::fromRaw<ChromecastRemoteControl>(*raw)) {
      learned.emplace(key, *raw);
    }
  }
  if (learned.size() > kMaximumLearnedEntries) {
    return {};
  }
  return learned;
}

std::vector<std::uint64_t> K4T4THIDMonitor::nativeSources(const LearnedTable& learned) {
  static const std::vector<std::uint64_t> fixed = [] {
    std::vector<std::uint64_t> sources;
    for (const auto& mapping : RemoteNativeKeyMapper::mappings()) {
      sources.push_back(mapping.source);
    }
    for (std::uint32_t modifier = 0xE0; modifier <= 0xE7; ++modifier) {
      sources.push_back(hidUsageCode(keyboardPage, modifier));
    }
    for (const std::uint32_t page : {keyboardPage, consumerPage}) {
      for (const std::uint32_t usage : kNativeCandidates) {
        if (control(page, usage) ||
            std::ranges::find(kVoiceKeyUsages, usage) != kVoiceKeyUsages.end()) {
          sources.push_back(hidUsageCode(page, usage));
        }
      }
    }
    return sources;
  }();
  std::vector<std::uint64_t> sources = fixed;
  for (const auto& entry : learned) {
    if (auto source = learnedNativeSource(entry.first)) {
      sources.push_back(*source);
    }
  }
  std::ranges::sort(sources);
  const auto duplicates = std::ranges::unique(sources);
  sources.erase(duplicates.begin(), duplicates.end());
  return sources;
}

}  // namespace kestrune
