#pragma once

// A scripted accessibility tree for tests and machines without one: elements of given processes
// with attribute values and actions, each process's application element, the focused element of
// the system-wide element, the process's trust, observers, and reads, writes and actions that
// fail. Scripted together with SimWorkspace's running applications, it is the desktop the voice
// session and the keyboard output read. Focus moves when an element's "AXFocused" is set to true
// or an application's "AXFocusedUIElement" is set, unless the element was scripted to take the
// focus only from "AXPress". A selected range past the end of an element's text is refused. Trusted
// until told otherwise. Any thread: every call holds one lock, and observer notifications are
// handed to their scheduled loop after it is released.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/accessibility/Accessibility.h"

namespace lumaro::platform {

class SimAccessibility final : public Accessibility {
 public:
  using Attributes = std::map<std::string, AccessibilityValue, std::less<>>;

  static constexpr std::int32_t kActionUnsupported = AccessibilityError::kActionUnsupported;

  SimAccessibility();
  ~SimAccessibility() override;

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

  // While untrusted, every read, write and action fails with kNotTrusted.
  void setTrusted(bool trusted);
  // How many times the trust prompt was shown.
  int trustPromptCount() const;

  // A new element of the process, with its attributes.
  AccessibilityElement addElement(std::int32_t processIdentifier, Attributes attributes = {});
  // A new element whose hash equals another element's, as the system's hashes sometimes do.
  AccessibilityElement addElementHashedLike(AccessibilityElement other,
                                            std::int32_t processIdentifier,
                                            Attributes attributes = {});
  // The element goes away: reads of it fail with kInvalidElement.
  void removeElement(AccessibilityElement element);
  void setAttribute(AccessibilityElement element, std::string name, AccessibilityValue value);
  void removeAttribute(AccessibilityElement element, std::string_view name);
  // The application changes the attribute between two reads: after `reads` more reads have
  // answered the present value, it reads as `value`.
  void changeAttributeAfterReads(AccessibilityElement element, std::string name,
                                 AccessibilityValue value, int reads);
  // The actions the element offers.
  void setActions(AccessibilityElement element, std::vector<std::string> actions);
  // The application reacts to the action: each time it is performed on the element and
  // succeeds, the reaction runs on the performing thread once the lock is released.
  void whenPerformed(AccessibilityElement element, std::string action,
                     std::function<void()> reaction);
  // The elements move on the screen by (dx, dy), as content does when it scrolls.
  void moveElements(const std::vector<AccessibilityElement>& elements, double dx, double dy);
  // Setting "AXFocused" or naming the element as focused is accepted but has no effect; only
  // performing "AXPress" on it moves the focus there.
  void focusOnlyOnPress(AccessibilityElement element);

  // The keyboard focus moves to the element: the system-wide element's and its application's
  // "AXFocusedUIElement", and its own "AXFocused".
  void focus(AccessibilityElement element);
  // Nothing has the keyboard focus.
  void clearFocus();
  // The user moves the caret: the element's "AXSelectedTextRange" changes and observers of
  // "AXSelectedTextRangeChanged" are notified.
  void moveCaret(AccessibilityElement element, text::Utf16Range range);

  // From now on, reading the element's process identifier fails with `error`.
  void failProcessIdentifier(AccessibilityElement element,
                             AccessibilityError error = {AccessibilityError::kFailure});
  // From now on, reading that attribute of the element fails with `error`.
  void failAttribute(AccessibilityElement element, std::string name,
                     AccessibilityError error = {AccessibilityError::kCannotComplete});
  // From now on, setting that attribute of the element fails with `error`.
  void failWrite(AccessibilityElement element, std::string name,
                 AccessibilityError error = {AccessibilityError::kCannotComplete});
  // The next observers cannot be made, or cannot register notifications.
  void failObserverCreation(std::optional<AccessibilityError> error);
  void failObserverRegistration(std::optional<AccessibilityError> error);

  // How often an attribute was read, an attribute set or an action performed on the element.
  int readCount(AccessibilityElement element, std::string_view attribute) const;
  int writeCount(AccessibilityElement element, std::string_view attribute) const;
  int actionCount(AccessibilityElement element, std::string_view action) const;
  // The values set on the element's attribute, in order.
  std::vector<AccessibilityValue> writes(AccessibilityElement element,
                                         std::string_view attribute) const;
  // How many observers are live, and how many hold a registration for the element.
  int liveObserverCount() const;
  int observersOf(AccessibilityElement element, std::string_view notification) const;

 private:
  class Observer;
  friend class Observer;

  struct Node {
    std::optional<std::int32_t> processIdentifier;  // none for the system-wide element
    Attributes attributes;
    std::uint64_t hash = 0;
    std::optional<AccessibilityError> processIdentifierFailure;
    std::map<std::string, AccessibilityError, std::less<>> failures;
    std::map<std::string, AccessibilityError, std::less<>> writeFailures;
    std::vector<std::string> actions;
    std::map<std::string, std::function<void()>, std::less<>> reactions;
    bool focusOnlyOnPress = false;
    std::map<std::string, int, std::less<>> reads;
    std::map<std::string, std::pair<int, AccessibilityValue>, std::less<>> pendingChanges;
    std::map<std::string, std::vector<AccessibilityValue>, std::less<>> writes;
    std::map<std::string, int, std::less<>> performed;
  };

  static Node simNode(std::optional<std::int32_t> processIdentifier, Attributes attributes,
                      std::uint64_t hash);
  AccessibilityElement makeElementLocked(std::int32_t processIdentifier, std::uint64_t hash,
                                         Attributes attributes);
  AccessibilityElement applicationElementLocked(std::int32_t processIdentifier) const;
  void focusLocked(AccessibilityElement element);
  // The deliveries of a notification, to run once the lock is released.
  std::vector<std::function<void()>> notificationsLocked(AccessibilityElement element,
                                                         std::string_view notification);
  Node* node(AccessibilityElement element);
  const Node* node(AccessibilityElement element) const;

  mutable std::mutex lock_;
  // Read from any thread without the lock: the runtime permission reader asks on its own queue.
  std::atomic<bool> trusted_{true};
  std::atomic<int> trustPrompts_{0};
  mutable std::uint64_t nextIdentity_ = 1;
  AccessibilityElement systemWide_;
  mutable std::map<std::uint64_t, Node> nodes_;
  mutable std::map<std::int32_t, AccessibilityElement> applications_;
  std::optional<AccessibilityError> observerCreationFailure_;
  std::optional<AccessibilityError> observerRegistrationFailure_;
  std::set<Observer*> observers_;
};

}  // namespace lumaro::platform
