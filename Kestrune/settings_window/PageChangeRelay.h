#pragma once

// Raises a page family's change signal once, a main-queue turn after any of the announcements it
// follows, so that a burst of will-change and did-change announcements (the settings store, the
// coordinator, the window's roles) becomes one re-render of the widgets that read the family,
// made when the new values are in place; while no widget of the family hears it, nothing is
// queued. Owned by a page family's adapter; main queue only.

#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/dispatch/MainQueueScope.h"

namespace kestrune {

class PageChangeRelay final {
 public:
  explicit PageChangeRelay(lumaro::MainQueue& queue) : scope_(queue) {}
  PageChangeRelay(const PageChangeRelay&) = delete;
  PageChangeRelay& operator=(const PageChangeRelay&) = delete;

  // Raised a turn after one or more followed announcements.
  lumaro::Signal<>& changed() { return changed_; }

  // Follows the announcement, whatever it carries.
  template <class... Args>
  void follow(lumaro::Signal<Args...>& announcement) {
    subscriptions_.push_back(announcement.connect([this](const Args&...) { schedule(); }));
  }

  // Raises changed() at once after each change of the value, which is in place by then.
  template <class Value>
  void followAtOnce(const lumaro::Published<Value>& value) {
    subscriptions_.push_back(value.onDidChange([this](const Value&) { changed_.emit(); }));
  }

  // Raises changed() a turn from now, once however often it is asked before then; nothing
  // while nobody hears changed().
  void schedule();

 private:
  lumaro::Signal<> changed_;
  bool pending_ = false;
  std::vector<lumaro::Subscription> subscriptions_;
  // Last: what it queued for itself ends first.
  lumaro::MainQueueScope scope_;
};

}  // namespace kestrune
