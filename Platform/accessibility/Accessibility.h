#pragma once

// The desktop's accessibility tree: whether this process may read it, the system-wide element
// (whose "AXFocusedUIElement" is the element with the keyboard focus, in whichever application),
// each application's element, synchronous reads and writes of an element's attributes by name,
// its actions, and observers of its notifications. Element handles are plain values issued by
// the backend. Backends: SimAccessibility, AtspiAccessibility (AT-SPI). Every call is
// synchronous and may come from any thread (the voice session reads on the main queue, the
// keyboard output on its focus queue).

#include <cstdint>
#include <functional>
#include <memory>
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
  // A value the attribute cannot take (a range past the end of the text).
  static constexpr std::int32_t kIllegalArgument = -25201;
  static constexpr std::int32_t kInvalidElement = -25202;
  static constexpr std::int32_t kCannotComplete = -25204;
  static constexpr std::int32_t kNoValue = -25212;
  static constexpr std::int32_t kAttributeUnsupported = -25205;
  static constexpr std::int32_t kActionUnsupported = -25206;
  static constexpr std::int32_t kNotificationUnsupported = -25207;
  static constexpr std::int32_t kNotTrusted = -25211;

  friend constexpr bool operator==(AccessibilityError, AccessibilityError) = default;
};

// A position on the screen, origin at the top left, y growing downward.
struct AccessibilityPoint {
  double x = 0;
  double y = 0;
  friend constexpr bool operator==(AccessibilityPoint, AccessibilityPoint) = default;
};

struct AccessibilitySize {
  double width = 0;
  double height = 0;
  friend constexpr bool operator==(AccessibilitySize, AccessibilitySize) = default;
};

// The value of an attribute, of whichever type the element gives it.
struct AccessibilityValue {
  std::variant<std::string, bool, double, text::Utf16Range, AccessibilityElement,
               std::vector<AccessibilityValue>, AccessibilityPoint, AccessibilitySize>
      value;

  // The value when it is of that type; none otherwise.
  const std::string* text() const { return std::get_if<std::string>(&value); }
  const bool* boolean() const { return std::get_if<bool>(&value); }
  const text::Utf16Range* range() const { return std::get_if<text::Utf16Range>(&value); }
  const AccessibilityElement* element() const { return std::get_if<AccessibilityElement>(&value); }
  const std::vector<AccessibilityValue>* array() const {
    return std::get_if<std::vector<AccessibilityValue>>(&value);
  }
  const AccessibilityPoint* point() const { return std::get_if<AccessibilityPoint>(&value); }
  const AccessibilitySize* size() const { return std::get_if<AccessibilitySize>(&value); }

  friend bool operator==(const AccessibilityValue&, const AccessibilityValue&) = default;
};

// Follows notifications of elements of one process while it lives; dropping it stops them. Its
// callback runs on the thread that scheduled it (scheduleOn), never before.
class AccessibilityObserver {
 public:
  virtual ~AccessibilityObserver() = default;
  // Starts delivering the named notification of the element.
  virtual Expected<void, AccessibilityError> addNotification(AccessibilityElement element,
                                                             std::string_view notification) = 0;
  virtual Expected<void, AccessibilityError> removeNotification(AccessibilityElement element,
                                                                std::string_view notification) = 0;
  // Notifications are delivered through `deliver`, which runs each on the thread of the loop it
  // posts to; without a scheduled loop nothing is delivered.
  virtual void scheduleOn(std::function<void(std::function<void()>)> deliver) = 0;
  // Stops delivering; later notifications are dropped.
  virtual void unschedule() = 0;
};

class Accessibility {
 public:
  // Called with the element that changed and the notification's name.
  using ObserverCallback =
      std::function<void(AccessibilityElement element, const std::string& notification)>;

  virtual ~Accessibility() = default;

  // Whether the user lets this process read other applications' elements; while not, every read
  // of another application's element fails. Any thread.
  virtual bool isProcessTrusted() const = 0;
  // The same answer; while not trusted, the system also shows the user its prompt to grant the
  // trust. Main queue.
  virtual bool isProcessTrustedWithPrompt() = 0;
  // The element that stands for the whole desktop.
  virtual AccessibilityElement systemWideElement() const = 0;
  // The process identifier of the application the element belongs to.
  virtual Expected<std::int32_t, AccessibilityError> processIdentifier(
      AccessibilityElement element) const = 0;
  // The attribute's value now; none when the element does not have it.
  virtual Expected<std::optional<AccessibilityValue>, AccessibilityError> attributeValue(
      AccessibilityElement element, std::string_view attribute) const = 0;

  // The element that stands for the application of the process (whether or not it runs).
  virtual AccessibilityElement applicationElement(std::int32_t processIdentifier) const = 0;
  // Sets the attribute; the error when the element refuses it.
  virtual Expected<void, AccessibilityError> setAttributeValue(AccessibilityElement element,
                                                               std::string_view attribute,
                                                               AccessibilityValue value) = 0;
  // The names of the actions the element offers ("AXPress", ...).
  virtual Expected<std::vector<std::string>, AccessibilityError> actionNames(
      AccessibilityElement element) const = 0;
  virtual Expected<void, AccessibilityError> performAction(AccessibilityElement element,
                                                           std::string_view action) = 0;
  // The deepest element of the application at that screen position; asked of the system-wide
  // element, the deepest element of whichever application is there.
  virtual Expected<AccessibilityElement, AccessibilityError> elementAtPosition(
      AccessibilityElement application, AccessibilityPoint position) const = 0;
  // An observer of the process's notifications, unscheduled.
  virtual Expected<std::unique_ptr<AccessibilityObserver>, AccessibilityError> createObserver(
      std::int32_t processIdentifier, ObserverCallback callback) = 0;
};

}  // namespace lumaro::platform
