#pragma once

// Where the caret last was in each application's composer: a store of selected-text ranges by
// bundle identifier, and the observer that follows caret moves in the composer focused last so
// the store keeps up. The focusing road reads the store to put the caret back. Both are owned
// together by the accessibility focusing and live as long as it does.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/accessibility/Accessibility.h"
#include "Platform/text/Utf16.h"

namespace kestrune {

class EventTapRunLoop;

// The last selected-text range per key. Any thread: every access holds its lock.
class ComposerCaretStore final {
 public:
  // Ignored for an empty key or a negative location or length.
  void remember(lumaro::platform::text::Utf16Range range, std::string_view key);
  std::optional<lumaro::platform::text::Utf16Range> range(std::string_view key) const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, lumaro::platform::text::Utf16Range, std::less<>> ranges_;
};

// The element's "AXSelectedTextRange" when it reads as a range; none otherwise.
std::optional<lumaro::platform::text::Utf16Range> readSelectedTextRange(
    const lumaro::platform::Accessibility& ax, lumaro::platform::AccessibilityElement element);

// Follows the caret of one element at a time. beginObserving runs on the focus queue and waits
// for the event-tap thread without holding its lock; notifications arrive on the event-tap
// thread. Any thread.
class ComposerCaretObserver final {
 public:
  struct Dependencies {
    lumaro::platform::Accessibility& accessibility;
    ComposerCaretStore& store;
    EventTapRunLoop& runLoop;
  };

  explicit ComposerCaretObserver(Dependencies dependencies);
  ComposerCaretObserver(const ComposerCaretObserver&) = delete;
  ComposerCaretObserver& operator=(const ComposerCaretObserver&) = delete;
  ~ComposerCaretObserver();

  // Starts following the element's caret under the key, replacing the element followed before;
  // following the same element of the same process under the same key again does nothing.
  void beginObserving(lumaro::platform::AccessibilityElement element,
                      std::int32_t processIdentifier, std::string key);
  // Reads the element's range into the store under the current key.
  void recordSelection(lumaro::platform::AccessibilityElement element);

  // The element followed now, if any.
  std::optional<lumaro::platform::AccessibilityElement> observedElement() const;

 private:
  // What the notification callback reaches; it holds it weakly, so a late notification after
  // the observer is gone does nothing.
  struct Shared {
    lumaro::platform::Accessibility& accessibility;
    ComposerCaretStore& store;
    mutable std::mutex lock;
    std::string key;
  };
  static void recordSelection(Shared& shared, lumaro::platform::AccessibilityElement element);

  lumaro::platform::Accessibility& accessibility_;
  EventTapRunLoop& runLoop_;
  // Guards the fields below and the key in shared_.
  mutable std::mutex lock_;
  std::shared_ptr<lumaro::platform::AccessibilityObserver> observer_;
  std::int32_t processIdentifier_ = 0;
  std::optional<lumaro::platform::AccessibilityElement> observedElement_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace kestrune
