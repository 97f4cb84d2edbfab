#pragma once

// The desktop's accessibility tree as the voice session reads it: whether this process may read
// it, the system-wide element (whose "AXFocusedUIElement" is the element with the keyboard
// focus, in whichever application), and one synchronous read of an element's attribute by
// name. Element handles are plain values issued by the backend. Backends: SimAccessibility.
// Main queue only; every call is synchronous.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Foundation/Expected.h"
#include "Platform/text/Utf16.h"

namespace lumaro::platform {

// One element of the tree. Equal handles name the same element; the hash stays the same for
// as long as the element exists, so it tells elements apart across reads.
class AccessibilityElement {
 public:
  constexpr AccessibilityElement() = default;
  constexpr AccessibilityElement(std::uint64_t identity, std::uint64_t hash)
      : identity_(identity), hash_(hash) {}

  // The backend's name for the element.
  constexpr std::uint64_t identity() const { return identity_; }
  constexpr std::uint64_t hash() const { return hash_; }

  friend constexpr bool operator==(AccessibilityElement a, AccessibilityElement b) {
    return a.identity_ == b.identity_;
  }

 private:
  std::uint64_t identity_ = 0;
  std::uint64_t hash_ = 0;
};

// The system's error of a read, in its own numbering.
struct AccessibilityError {
  std::int32_t code = 0;

  static constexpr std::int32_t kFailure = -25200;
  static constexpr std::int32_t kInvalidElement = -25202;
  static constexpr std::int32_t kCannotComplete = -25204;
  static constexpr std::int32_t kAttributeUnsupported = -25205;
  static constexpr std::int32_t kNotTrusted = -25211;

  friend constexpr bool operator==(AccessibilityError, AccessibilityError) = default;
};

// The value of an attribute, of whichever type the element gives it.
struct AccessibilityValue {
  std::variant<std::string, bool, double, text::Utf16Range, AccessibilityElement,
               std::vector<AccessibilityValue>>
      value;

  // The value when it is of that type; none otherwise.
  const std::string* text() const { return std::get_if<std::string>(&value); }
  const bool* boolean() const { return std::get_if<bool>(&value); }
  const text::Utf16Range* range() const { return std::get_if<text::Utf16Range>(&value); }
  const AccessibilityElement* element() const { return std::get_if<AccessibilityElement>(&value); }

  friend bool operator==(const AccessibilityValue&, const AccessibilityValue&) = default;
};

class Accessibility {
 public:
  virtual ~Accessibility() = default;

  // Whether the user lets this process read other applications' elements; while not, every read
  // of another application's element fails. Any thread.
  virtual bool isProcessTrusted() const = 0;
  // The element that stands for the whole desktop.
  virtual AccessibilityElement systemWideElement() const = 0;
  // The process identifier of the application the element belongs to.
  virtual Expected<std::int32_t, AccessibilityError> processIdentifier(
      AccessibilityElement element) const = 0;
  // The attribute's value now; none when the element does not have it.
  virtual Expected<std::optional<AccessibilityValue>, AccessibilityError> attributeValue(
      AccessibilityElement element, std::string_view attribute) const = 0;
};

}  // namespace lumaro::platform
