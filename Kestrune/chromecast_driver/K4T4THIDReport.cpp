#include "Kestrune/chromecast_driver/K4T4THIDReport.h"

#include <algorithm>

#include "Kestrune/chromecast_driver/K4T4TIdentityText.h"

namespace kestrune {

namespace {

using K4T4THIDReport::buttonPage;
using K4T4THIDReport::consumerPage;
using K4T4THIDReport::keyboardPage;

constexpr std::uint32_t keyboardReportID = 1;
constexpr std::uint32_t consumerReportID = 2;
constexpr std::size_t bootKeyboardLength = 8;
constexpr std::size_t googleA0Length = 2;
constexpr std::size_t consumerLength = 3;

constexpr std::uint32_t firstModifier = 0xE0;
constexpr std::uint32_t lastModifier = 0xE7;
// Key bytes 1 to 3 are keyboard error codes; the boot keyboard's keys end at 0xEB.
constexpr std::uint8_t firstBootKey = 0x04;
constexpr std::uint8_t lastBootKey = 0xEB;
constexpr std::uint32_t lastConsumerUsage = 0x29C;
constexpr std::uint32_t lastButton = 10;

// The consumer usage of each index 1 to 17 of a Google "a0" report; index 0 holds no key.
constexpr std::array<std::uint32_t, 17> googleA0IndexUsages = {
    0x019E, 0x00CD, 0x0042, 0x0043, 0x0044, 0x0045, 0x0041, 0x00E2, 0x0221,
    0x0223, 0x0224, 0x00E9, 0x00EA, 0x0077, 0x0078, 0x0079, 0x0089};

// The payload of a report kind: the data itself at the kind's length, or without a leading byte
// that repeats the report ID.
std::optional<std::span<const std::uint8_t>> reportPayload(std::uint32_t reportID,
                                                           std::span<const std::uint8_t> data,
                                                           std::size_t length) {
  if (data.size() == length + 1 && data[0] == static_cast<std::uint8_t>(reportID))
    return data.subspan(1);
  if (data.size() == length)
    return data;
  return std::nullopt;
}

// [modifiers, reserved, key1..key6]; one key byte outside the keys spoils the whole report.
std::optional<K4T4THIDUsageSet> bootKeyboardUsages(std::span<const std::uint8_t> payload) {
  K4T4THIDUsageSet held;
  for (std::uint32_t bit = 0; bit < 8; ++bit) {
    if (payload[0] & (1u << bit))
      held.insert({keyboardPage, firstModifier + bit});
  }
  for (const std::uint8_t key : payload.subspan(2)) {
    if (key == 0)
      continue;
    if (key < firstBootKey || key > lastBootKey)
      return std::nullopt;
    held.insert({keyboardPage, key});
  }
  return held;
}

std::optional<K4T4THIDUsageSet> googleA0Usages(std::span<const std::uint8_t> payload) {
  K4T4THIDUsageSet held;
  for (const std::uint8_t index : payload) {
    if (index == 0)
      continue;
    if (index > googleA0IndexUsages.size())
      return std::nullopt;
    held.insert({consumerPage, googleA0IndexUsages[index - 1]});
  }
  return held;
}

// A 16-bit consumer usage, little-endian, then a button number; zeros hold nothing.
std::optional<K4T4THIDUsageSet> consumerUsages(std::span<const std::uint8_t> payload) {
  const std::uint32_t consumer = payload[0] | static_cast<std::uint32_t>(payload[1]) << 8;
  const std::uint32_t button = payload[2];
  if (consumer > lastConsumerUsage || button > lastButton)
    return std::nullopt;
  K4T4THIDUsageSet held;
  if (consumer != 0)
    held.insert({consumerPage, consumer});
  if (button != 0)
    held.insert({buttonPage, button});
  return held;
}

bool isKeyboardModifier(const K4T4THIDUsage& value) {
  return value.page == keyboardPage && value.usage >= firstModifier && value.usage <= lastModifier;
}

}  // namespace

K4T4THIDLayout identifyK4T4THIDLayout(std::optional<std::string_view> product,
                                      std::optional<std::string_view> manufacturer) {
  const std::optional<std::string> productText = normalizedIdentityText(product);
  const std::optional<std::string> manufacturerText = normalizedIdentityText(manufacturer);
  if (productText == "hid_mouse")
    return K4T4THIDLayout::jieli;
  if (manufacturerText && manufacturerText->find("jieli") != std::string::npos)
    return K4T4THIDLayout::jieli;
  if (productText == "a0")
    return K4T4THIDLayout::googleA0;
  if (manufacturerText == "google inc." || manufacturerText == "google")
    return K4T4THIDLayout::googleA0;
  return K4T4THIDLayout::automatic;
}

std::string K4T4THIDUsage::text() const {
  return std::to_string(page) + ":" + std::to_string(usage);
}

namespace K4T4THIDReport {

std::uint32_t effectiveReportID(K4T4THIDLayout layout, std::uint32_t reported,
                                std::span<const std::uint8_t> data) {
  if (reported != 0)
    return reported;
  if (layout != K4T4THIDLayout::googleA0 && data.size() == bootKeyboardLength + 1 &&
      data[0] == keyboardReportID)
    return keyboardReportID;
  if (layout != K4T4THIDLayout::jieli && data.size() == googleA0Length + 1 &&
      data[0] == keyboardReportID)
    return keyboardReportID;
  if (layout != K4T4THIDLayout::googleA0 && data.size() == consumerLength + 1 &&
      data[0] == consumerReportID)
    return consumerReportID;
  return 0;
}

std::optional<K4T4THIDUsageSet> usages(K4T4THIDLayout layout, std::uint32_t reportID,
                                       std::span<const std::uint8_t> data) {
  switch (effectiveReportID(layout, reportID, data)) {
    case consumerReportID: {
      if (layout == K4T4THIDLayout::googleA0)
        return std::nullopt;
      const auto payload = reportPayload(consumerReportID, data, consumerLength);
      if (!payload)
        return std::nullopt;
      return consumerUsages(*payload);
    }
    case keyboardReportID: {
      if (layout != K4T4THIDLayout::googleA0) {
        if (const auto payload = reportPayload(keyboardReportID, data, bootKeyboardLength))
          return bootKeyboardUsages(*payload);
        if (layout == K4T4THIDLayout::jieli)
          return std::nullopt;
      }
      const auto payload = reportPayload(keyboardReportID, data, googleA0Length);
      if (!payload)
        return std::nullopt;
      return googleA0Usages(*payload);
    }
    default:
      return std::nullopt;
  }
}

std::optional<K4T4THIDUsage> learningCandidate(const K4T4THIDUsageSet& held) {
  // The set is ordered by page, then usage.
  const auto key = std::find_if_not(held.begin(), held.end(), isKeyboardModifier);
  if (key != held.end())
    return *key;
  if (held.empty())
    return std::nullopt;
  return *held.begin();
}

}  // namespace K4T4THIDReport

}  // namespace kestrune
