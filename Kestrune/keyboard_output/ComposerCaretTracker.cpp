#include "Kestrune/keyboard_output/ComposerCaretTracker.h"

#include <atomic>
#include <utility>

#include "Foundation/Log.h"
#include "Kestrune/keyboard_output/EventTapRunLoop.h"

namespace kestrune {

namespace {

using lumaro::platform::AccessibilityElement;
using lumaro::platform::AccessibilityObserver;
using lumaro::platform::text::Utf16Range;

constexpr std::string_view kCaretNotification = "AXSelectedTextRangeChanged";

}  // namespace

void ComposerCaretStore::remember(Utf16Range range, std::string_view key) {
  if (key.empty() || range.location < 0 || range.length < 0) {
    return;
  }
  std::lock_guard guard(lock_);
  ranges_.insert_or_assign(std::string(key), range);
}

std::optional<Utf16Range> ComposerCaretStore::range(std::string_view key) const {
  std::lock_guard guard(lock_);
  auto found = ranges_.find(key);
  return found == ranges_.end() ? std::nullopt : std::optional(found->second);
}

std::optional<Utf16Range> readSelectedTextRange(const lumaro::platform::Accessibility& ax,
                                                AccessibilityElement element) {
  auto value = ax.attributeValue(element, "AXSelectedTextRange");
  if (!value || !*value || !(*value)->range()) {
    return std::nullopt;
  }
  return *(*value)->range();
}

ComposerCaretObserver::ComposerCaretObserver(Dependencies dependencies)
    : accessibility_(dependencies.accessibility),
      runLoop_(dependencies.runLoop),
      shared_(std::make_shared<Shared>(dependencies.accessibility, dependencies.store)) {}

ComposerCaretObserver::~ComposerCaretObserver() {
  std::shared_ptr<AccessibilityObserver> observer;
  {
    std::lock_guard guard(lock_);
    observer = std::move(observer_);
  }
  if (observer) {
    // Detach on the tap thread so no notification is running while it goes; if the thread
    // does not take the work, dropping the observer still stops later notifications.
    runLoop_.performAndWait([observer] { observer->unschedule(); });
  }
}

void ComposerCaretObserver::beginObserving(AccessibilityElement element,
                                           std::int32_t processIdentifier, std::string key) {
  std::shared_ptr<AccessibilityObserver> oldObserver;
  std::optional<AccessibilityElement> oldElement;
  {
    std::lock_guard guard(lock_);
    {
      std::lock_guard keyGuard(shared_->lock);
      if (processIdentifier_ == processIdentifier && shared_->key == key && observedElement_ &&
          *observedElement_ == element) {
        return;
      }
      shared_->key = key;
    }
    oldObserver = std::move(observer_);
    oldElement = std::exchange(observedElement_, std::nullopt);
    processIdentifier_ = processIdentifier;
  }
  if (oldObserver && oldElement) {
    // The work owns what it touches: it may still run after a time-out sent us on.
    runLoop_.performAndWait([oldObserver, oldElement] {
      (void)oldObserver->removeNotification(*oldElement, kCaretNotification);
      oldObserver->unschedule();
    });
  }
  oldObserver.reset();

  std::weak_ptr<Shared> weakShared = shared_;
  auto created = accessibility_.createObserver(
      processIdentifier, [weakShared](AccessibilityElement changed, const std::string&) {
        if (auto shared = weakShared.lock()) {
          recordSelection(*shared, changed);
        }
      });
  if (!created || !*created) {
    lumaro::writeLog("APP FOCUS caret observer result=create_failed");
    return;
  }
  std::shared_ptr<AccessibilityObserver> observer = std::move(*created);
  if (!observer->addNotification(element, kCaretNotification)) {
    lumaro::writeLog("APP FOCUS caret observer result=add_failed");
    return;
  }
  // The flag belongs to the work, not to this frame: work that started before the time-out may
  // finish after this call returned.
  auto scheduled = std::make_shared<std::atomic<bool>>(false);
  lumaro::LoopThread& thread = runLoop_.thread();
  const bool ran = runLoop_.performAndWait([observer, scheduled, &thread] {
    observer->scheduleOn(
        [&thread](std::function<void()> deliver) { thread.post(std::move(deliver)); });
    scheduled->store(true);
  });
  if (ran && scheduled->load()) {
    {
      std::lock_guard guard(lock_);
      observer_ = std::move(observer);
      observedElement_ = element;
      processIdentifier_ = processIdentifier;
      std::lock_guard keyGuard(shared_->lock);
      shared_->key = std::move(key);
    }
    lumaro::writeLog("APP FOCUS caret observer result=observing");
    return;
  }
  lumaro::writeLog("APP FOCUS caret observer result=schedule_failed");
  // A late run of the scheduling work keeps its own reference and drops it when done, which
  // ends every delivery.
  observer->unschedule();
}

void ComposerCaretObserver::recordSelection(AccessibilityElement element) {
  recordSelection(*shared_, element);
}

void ComposerCaretObserver::recordSelection(Shared& shared, AccessibilityElement element) {
  const std::optional<Utf16Range> range = readSelectedTextRange(shared.accessibility, element);
  if (!range) {
    return;
  }
  std::string key;
  {
    std::lock_guard guard(shared.lock);
    key = shared.key;
  }
  shared.store.remember(*range, key);
}

std::optional<AccessibilityElement> ComposerCaretObserver::observedElement() const {
  std::lock_guard guard(lock_);
  return observedElement_;
}

}  // namespace kestrune
