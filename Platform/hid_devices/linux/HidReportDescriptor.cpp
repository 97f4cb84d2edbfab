#include "Platform/hid_devices/linux/HidReportDescriptor.h"

#include <algorithm>
#include <map>
#include <vector>

namespace lumaro::platform {

namespace {

// Item types and tags of the HID class definition (short items).
enum class ItemType : std::uint8_t { main = 0, global = 1, local = 2, reserved = 3 };
constexpr std::uint8_t kMainInput = 0x8;
constexpr std::uint8_t kMainCollection = 0xA;
constexpr std::uint8_t kMainEndCollection = 0xC;
constexpr std::uint8_t kGlobalUsagePage = 0x0;
constexpr std::uint8_t kGlobalReportSize = 0x7;
constexpr std::uint8_t kGlobalReportID = 0x8;
constexpr std::uint8_t kGlobalReportCount = 0x9;
constexpr std::uint8_t kGlobalPush = 0xA;
constexpr std::uint8_t kGlobalPop = 0xB;
constexpr std::uint8_t kLocalUsage = 0x0;
constexpr std::uint8_t kLongItemPrefix = 0xFE;
constexpr std::uint32_t kApplicationCollection = 0x01;
// Deeper nesting than any real descriptor needs; keeps the state stack bounded.
constexpr std::size_t kMaxPushDepth = 32;
constexpr std::uint64_t kMaxReportBits = std::uint64_t{kHidMaxReportBytes} * 8;

struct GlobalState {
  std::uint32_t usagePage = 0;
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::uint8_t reportID = 0;
};

std::uint32_t itemValue(std::span<const std::uint8_t> data) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    value |= static_cast<std::uint32_t>(data[i]) << (8 * i);
  }
  return value;
}

}  // namespace

Expected<HidReportDescriptorSummary, HidReportDescriptorError> parseHidReportDescriptor(
    std::span<const std::uint8_t> descriptor) {
  using Error = HidReportDescriptorError;
  HidReportDescriptorSummary summary;
  GlobalState global;
  std::vector<GlobalState> pushed;
  std::optional<std::uint32_t> lastUsage;  // page in the high half when the item gave one
  std::size_t openCollections = 0;
  std::map<std::uint8_t, std::uint64_t> inputBits;

  std::size_t offset = 0;
  while (offset < descriptor.size()) {
    const std::uint8_t prefix = descriptor[offset];
    if (prefix == kLongItemPrefix) {
      // A long item: its size, its tag, then its data; no long item tag is defined.
      if (descriptor.size() - offset < 3 ||
          descriptor.size() - offset - 3 < descriptor[offset + 1]) {
        return unexpected(Error::truncatedItem);
      }
      offset += 3 + descriptor[offset + 1];
      continue;
    }
    const std::size_t size = (prefix & 0x3) == 3 ? 4 : (prefix & 0x3);
    if (descriptor.size() - offset - 1 < size) {
      return unexpected(Error::truncatedItem);
    }
    const auto type = static_cast<ItemType>((prefix >> 2) & 0x3);
    const std::uint8_t tag = prefix >> 4;
    const std::uint32_t value = itemValue(descriptor.subspan(offset + 1, size));
    offset += 1 + size;

    switch (type) {
      case ItemType::main:
        if (tag == kMainInput) {
          const std::uint64_t bits = std::uint64_t{global.reportSize} * global.reportCount;
          std::uint64_t& total = inputBits[global.reportID];
          if (bits > kMaxReportBits || total + bits > kMaxReportBits) {
            return unexpected(Error::reportTooLarge);
          }
          total += bits;
        } else if (tag == kMainCollection) {
          if (openCollections == 0 && value == kApplicationCollection &&
              !summary.primaryUsagePage) {
            const std::uint32_t usage = lastUsage.value_or(0);
            summary.primaryUsagePage = usage > 0xFFFF ? usage >> 16 : global.usagePage;
            summary.primaryUsage = usage & 0xFFFF;
          }
          ++openCollections;
        } else if (tag == kMainEndCollection) {
          if (openCollections == 0) {
            return unexpected(Error::unbalancedCollection);
          }
          --openCollections;
        }
        // Local items apply to the next main item only.
        lastUsage.reset();
        break;
      case ItemType::global:
        switch (tag) {
          case kGlobalUsagePage:
            global.usagePage = value;
            break;
          case kGlobalReportSize:
            global.reportSize = value;
            break;
          case kGlobalReportCount:
            global.reportCount = value;
            break;
          case kGlobalReportID:
            if (value == 0 || value > 0xFF) {
              return unexpected(Error::invalidReportID);
            }
            global.reportID = static_cast<std::uint8_t>(value);
            summary.numbered = true;
            break;
          case kGlobalPush:
            if (pushed.size() >= kMaxPushDepth) {
              return unexpected(Error::unbalancedPushPop);
            }
            pushed.push_back(global);
            break;
          case kGlobalPop:
            if (pushed.empty()) {
              return unexpected(Error::unbalancedPushPop);
            }
            global = pushed.back();
            pushed.pop_back();
            break;
          default:
            break;
        }
        break;
      case ItemType::local:
        if (tag == kLocalUsage) {
          // A four-byte usage names its page in the high half.
          lastUsage = size == 4 ? value : (value & 0xFFFF);
        }
        break;
      case ItemType::reserved:
        break;
    }
  }

  for (const auto& [reportID, bits] : inputBits) {
    if (bits == 0) {
      continue;
    }
    summary.inputReportIDs.insert(reportID);
    const std::size_t bytes = static_cast<std::size_t>((bits + 7) / 8) + (summary.numbered ? 1 : 0);
    summary.maxInputReportSize = std::max(summary.maxInputReportSize, bytes);
  }
  return summary;
}

}  // namespace lumaro::platform
