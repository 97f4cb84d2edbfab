#pragma once

// A scripted accessibility tree for tests and machines without one: elements of given processes
// with attribute values, the focused element of the system-wide element, the process's trust,
// and reads that fail. Scripted together with SimWorkspace's running applications, it is the
// desktop the voice session reads. Trusted until told otherwise. Main queue only.

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Platform/accessibility/Accessibility.h"

namespace lumaro::platform {

class SimAccessibility final : public Accessibility {
 public:
  using Attributes = std::map<std::string, AccessibilityValue, std::less<>>;

  SimAccessibility();

  bool isProcessTrusted() const override;
  AccessibilityElement systemWideElement() const override;
  Expected<std::int32_t, AccessibilityError> processIdentifier(
      AccessibilityElement element) const override;
  Expected<std::optional<AccessibilityValue>, AccessibilityError> attributeValue(
      AccessibilityElement element, std::string_view attribute) const override;

  // While untrusted, every read fails with kNotTrusted.
  void setTrusted(bool trusted);

  // A new element of the process, with its attributes.
  AccessibilityElement addElement(std::int32_t processIdentifier, Attributes attributes = {});
  // The element goes away: reads of it fail with kInvalidElement.
  void removeElement(AccessibilityElement element);
  void setAttribute(AccessibilityElement element, std::string name, AccessibilityValue value);
  void removeAttribute(AccessibilityElement element, std::string_view name);

  // The keyboard focus moves to the element (the system-wide element's "AXFocusedUIElement").
  void focus(AccessibilityElement element);
  // Nothing has the keyboard focus.
  void clearFocus();

  // From now on, reading the element's process identifier fails with `error`.
  void failProcessIdentifier(AccessibilityElement element,
                             AccessibilityError error = {AccessibilityError::kFailure});
  // From now on, reading that attribute of the element fails with `error`.
  void failAttribute(AccessibilityElement element, std::string name,
                     AccessibilityError error = {AccessibilityError::kCannotComplete});

 private:
  struct Node {
    std::optional<std::int32_t> processIdentifier;  // none for the system-wide element
    Attributes attributes;
    std::optional<AccessibilityError> processIdentifierFailure;
    std::map<std::string, AccessibilityError, std::less<>> failures;
  };

  Node* node(AccessibilityElement element);
  const Node* node(AccessibilityElement element) const;

  // Read from any thread: the runtime permission reader asks on its own queue.
  std::atomic<bool> trusted_{true};
  std::uint64_t nextIdentity_ = 1;
  AccessibilityElement systemWide_;
  std::map<std::uint64_t, Node> nodes_;
};

}  // namespace lumaro::platform
