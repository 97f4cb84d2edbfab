#pragma once

// Raises a page family's change signal once, a main-queue turn after any of the announcements it
// follows, so that a burst of will-change and did-change announcements (a store, a coordinator, a
// window's roles) becomes one re-render of the widgets that read the family, made when the new
// values are in place; while no widget of the family hears it, nothing is queued. What a family
// reads the moment it is assigned may raise the signal at once instead. Owned by a page family's
// adapter; main queue only.

#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/dispatch/MainQueueScope.h"

namespace lumaro {

class PageChangeRelay final {
 public:
  explicit PageChangeRelay(MainQueue& queue) : scope_(queue) {}
  PageChangeRelay(const PageChangeRelay&) = delete;
  PageChangeRelay& operator=(const PageChangeRelay&) = delete;

  // Raised a turn after one or more followed announcements, or at once for those followed so.
  Signal<>& changed() { return changed_; }
  // Raised just before each changed(), on the same turn, whether or not a widget hears it: the
  // adapter brings up to date there what it compares from one change to the next, or tells of a
  // narrower change first. Its listeners are not the family's widgets: they keep nothing queued.
  Signal<>& aboutToRaise() { return aboutToRaise_; }
  // Whether a widget of the family hears changed().
  bool isHeard() const { return changed_.subscriberCount() > 0; }

  // Follows the announcement, whatever it carries.
  template <class... Args>
  void follow(Signal<Args...>& announcement) {
    subscriptions_.push_back(announcement.connect([this](const Args&...) { schedule(); }));
  }
  // Follows the value's announcement before, or after, each assignment.
  template <class Value>
  void followWillChange(const Published<Value>& value) {
    subscriptions_.push_back(value.onWillChange([this](const Value&) { schedule(); }));
  }
  template <class Value>
  void followDidChange(const Published<Value>& value) {
    subscriptions_.push_back(value.onDidChange([this](const Value&) { schedule(); }));
  }

  // Raises changed() at once after each change of the value, which is in place by then.
  template <class Value>
  void followAtOnce(const Published<Value>& value) {
    subscriptions_.push_back(value.onDidChange([this](const Value&) { raise(); }));
  }
  // Raises changed() at once after each announcement, made once what it tells of is in place.
  template <class... Args>
  void followAtOnce(Signal<Args...>& announcement) {
    subscriptions_.push_back(announcement.connect([this](const Args&...) { raise(); }));
  }

  // Raises changed() now.
  void raise();

 private:
  // Raises changed() a turn from now, once however often it is asked before then; nothing
  // while nobody hears changed().
  void schedule();

  Signal<> changed_;
  Signal<> aboutToRaise_;
  bool pending_ = false;
  std::vector<Subscription> subscriptions_;
  // Last: what it queued for itself ends first.
  MainQueueScope scope_;
};

}  // namespace lumaro
