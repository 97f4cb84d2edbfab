#include "Platform/accessibility/sim/SimAccessibility.h"

#include <utility>

namespace lumaro::platform {

namespace {

constexpr std::string_view kFocusedElement = "AXFocusedUIElement";

// Hashes that look like the system's: large, and unrelated to the order elements were made in.
std::uint64_t hashOf(std::uint64_t identity) {
  return (identity * 0x9E3779B97F4A7C15ull) >> 20;
}

}  // namespace

SimAccessibility::SimAccessibility() {
  systemWide_ = AccessibilityElement(nextIdentity_, hashOf(nextIdentity_));
  ++nextIdentity_;
  nodes_.emplace(systemWide_.identity(), Node{});
}

bool SimAccessibility::isProcessTrusted() const {
  return trusted_;
}

AccessibilityElement SimAccessibility::systemWideElement() const {
  return systemWide_;
}

Expected<std::int32_t, AccessibilityError> SimAccessibility::processIdentifier(
    AccessibilityElement element) const {
  const Node* found = node(element);
  if (found == nullptr) {
    return tl::unexpected(AccessibilityError{AccessibilityError::kInvalidElement});
  }
  if (found->processIdentifierFailure) {
    return tl::unexpected(*found->processIdentifierFailure);
  }
  if (!found->processIdentifier) {
    return tl::unexpected(AccessibilityError{AccessibilityError::kFailure});
  }
  return *found->processIdentifier;
}

Expected<std::optional<AccessibilityValue>, AccessibilityError> SimAccessibility::attributeValue(
    AccessibilityElement element, std::string_view attribute) const {
  if (!trusted_) {
    return tl::unexpected(AccessibilityError{AccessibilityError::kNotTrusted});
  }
  const Node* found = node(element);
  if (found == nullptr) {
    return tl::unexpected(AccessibilityError{AccessibilityError::kInvalidElement});
  }
  if (auto failure = found->failures.find(attribute); failure != found->failures.end()) {
    return tl::unexpected(failure->second);
  }
  if (auto value = found->attributes.find(attribute); value != found->attributes.end()) {
    return std::optional(value->second);
  }
  return std::optional<AccessibilityValue>();
}

void SimAccessibility::setTrusted(bool trusted) {
  trusted_ = trusted;
}

AccessibilityElement SimAccessibility::addElement(std::int32_t processIdentifier,
                                                  Attributes attributes) {
  const AccessibilityElement element(nextIdentity_, hashOf(nextIdentity_));
  ++nextIdentity_;
  nodes_.emplace(element.identity(), Node{processIdentifier, std::move(attributes), {}, {}});
  return element;
}

void SimAccessibility::removeElement(AccessibilityElement element) {
  if (element != systemWide_) {
    nodes_.erase(element.identity());
  }
}

void SimAccessibility::setAttribute(AccessibilityElement element, std::string name,
                                    AccessibilityValue value) {
  if (Node* found = node(element)) {
    found->attributes.insert_or_assign(std::move(name), std::move(value));
  }
}

void SimAccessibility::removeAttribute(AccessibilityElement element, std::string_view name) {
  if (Node* found = node(element)) {
    if (auto value = found->attributes.find(name); value != found->attributes.end()) {
      found->attributes.erase(value);
    }
  }
}

void SimAccessibility::focus(AccessibilityElement element) {
  setAttribute(systemWide_, std::string(kFocusedElement), AccessibilityValue{element});
}

void SimAccessibility::clearFocus() {
  removeAttribute(systemWide_, kFocusedElement);
}

void SimAccessibility::failProcessIdentifier(AccessibilityElement element,
                                             AccessibilityError error) {
  if (Node* found = node(element)) {
    found->processIdentifierFailure = error;
  }
}

void SimAccessibility::failAttribute(AccessibilityElement element, std::string name,
                                     AccessibilityError error) {
  if (Node* found = node(element)) {
    found->failures.insert_or_assign(std::move(name), error);
  }
}

SimAccessibility::Node* SimAccessibility::node(AccessibilityElement element) {
  auto found = nodes_.find(element.identity());
  return found == nodes_.end() ? nullptr : &found->second;
}

const SimAccessibility::Node* SimAccessibility::node(AccessibilityElement element) const {
  auto found = nodes_.find(element.identity());
  return found == nodes_.end() ? nullptr : &found->second;
}

}  // namespace lumaro::platform
