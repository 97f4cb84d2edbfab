#pragma once

// The desktop's accessibility tree over AT-SPI (AtspiBus), in this system's terms. Every call is
// made on the AT-SPI thread and waited for with the bus's bound: an application that does not
// answer in time gives kCannotComplete, never a hang.
//
// Trust: the accessibility bus answers and accessibility is on (org.a11y.Status's IsEnabled),
// read on the AT-SPI thread as the backend is made and every second after, and answered from
// what was read last, so that no caller waits on a bus for it (false until the first read); the
// prompt turns accessibility on without waiting, so that toolkits expose their widgets, and
// answers false that time. Without an accessibility bus every read, write and action fails with
// kNotTrusted.
//
// Elements: the system-wide element; one element per process for its application (the AT-SPI
// application of that process, found when it is read); every other element by its bus name and
// path, the same element each time it is met. One that has gone or is DEFUNCT is
// kInvalidElement. The system-wide focused element is the one last reported focused while it is
// still FOCUSED, else the FOCUSED element found by a bounded walk of the ACTIVE frame.
//
// Attributes read: "AXRole" and "AXSubrole" from the role and states (AtspiTranslation.h),
// "AXTitle", "AXDescription" and "AXIdentifier" (name, description, accessible id),
// "AXEnabled", "AXFocused", "AXEditable", "AXSelected", "AXMinimized" and
// "AXProtectedContent" from the states, "AXValue" (the text; never of a password field),
// "AXSelectedTextRange" (selection or caret, in UTF-16 units), "AXPosition" and "AXSize" (screen
// extents), "AXParent", "AXChildren" and "AXWindow"; of an application also its windows
// ("AXWindows", "AXChildren", and the ACTIVE frame as "AXFocusedWindow" and "AXMainWindow") and
// its "AXFocusedUIElement"; of the system-wide element "AXFocusedUIElement". Every other
// attribute is kAttributeUnsupported. Offsets of AT-SPI count characters and those of the
// interface UTF-16 units, converted through the field's text (Qt counts UTF-16 units already).
//
// Writes: "AXFocused" true and an application's "AXFocusedUIElement" grab the focus,
// "AXSelectedTextRange" sets the selection or caret (a range past the end of the text is
// kIllegalArgument), "AXValue" replaces the text. "AXPress" performs the element's press, click
// or activate action. Un-minimising, raising and page scrolling are not offered.
//
// Observers hear "AXSelectedTextRangeChanged" (caret and selection moves) and "AXValueChanged"
// (text changes) of an element, and "AXFocusedUIElementChanged" of an application (with the
// newly focused element), from the observer's process only.
//
// Where no window manager says which application is in front (Wayland), the applications with
// windows and the one with the ACTIVE window stand for it (windowedApplications). Any thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/accessibility/Accessibility.h"

namespace lumaro::platform {

class AtspiBus;

class AtspiAccessibility final : public Accessibility {
 public:
  // `bus` outlives the backend.
  explicit AtspiAccessibility(AtspiBus& bus);
  ~AtspiAccessibility() override;
  AtspiAccessibility(const AtspiAccessibility&) = delete;
  AtspiAccessibility& operator=(const AtspiAccessibility&) = delete;

  bool isProcessTrusted() const override;
  bool isProcessTrustedWithPrompt() override;
  AccessibilityElement systemWideElement() const override;
  Expected<std::int32_t, AccessibilityError> processIdentifier(
      AccessibilityElement element) const override;
  Expected<std::optional<AccessibilityValue>, AccessibilityError> attributeValue(
      AccessibilityElement element, std::string_view attribute) const override;
  AccessibilityElement applicationElement(std::int32_t processIdentifier) const override;
  Expected<void, AccessibilityError> setAttributeValue(AccessibilityElement element,
                                                       std::string_view attribute,
                                                       AccessibilityValue value) override;
  Expected<std::vector<std::string>, AccessibilityError> actionNames(
      AccessibilityElement element) const override;
  Expected<void, AccessibilityError> performAction(AccessibilityElement element,
                                                   std::string_view action) override;
  Expected<AccessibilityElement, AccessibilityError> elementAtPosition(
      AccessibilityElement application, AccessibilityPoint position) const override;
  Expected<std::unique_ptr<AccessibilityObserver>, AccessibilityError> createObserver(
      std::int32_t processIdentifier, ObserverCallback callback) override;

  // An application on the accessibility bus that has windows: its process, its name, and
  // whether one of its windows is ACTIVE.
  struct WindowedApplication {
    std::int32_t processIdentifier = 0;
    std::string name;
    bool active = false;
  };
  // The applications with windows, the active one first; one that does not answer in time is
  // left out, and so are those after it once the bound has passed.
  Expected<std::vector<WindowedApplication>, AccessibilityError> windowedApplications() const;

  struct State;

 private:
  AtspiBus& bus_;
  std::shared_ptr<State> state_;
};

}  // namespace lumaro::platform
