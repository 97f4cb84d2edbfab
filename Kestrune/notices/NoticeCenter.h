#pragma once

// The application's one channel for short in-app notices: it shows at most one notice, decides
// which wins when several arrive (an error always replaces, a lower tier never replaces a higher
// one, and there is no queue), offers a seen-once notice once per user and takes an automatic
// notice away after its display time. The application owns one centre; posters and the notice
// host share it. Main queue only.

#include <functional>
#include <optional>

#include "Foundation/Signal.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/notices/Notice.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro
namespace lumaro::platform {
class UserDefaults;
}  // namespace lumaro::platform

namespace kestrune {

class NoticeCenter final {
 public:
  // Reads and writes seen-once keys in `defaults`; runs the automatic dismissals on
  // `mainQueue`. Both outlive the centre.
  NoticeCenter(lumaro::platform::UserDefaults& defaults, lumaro::MainQueue& mainQueue);
  NoticeCenter(const NoticeCenter&) = delete;
  NoticeCenter& operator=(const NoticeCenter&) = delete;

  // Offers a notice. One already seen, or losing to the current notice, is dropped silently.
  void show(Notice notice);
  // Takes the current notice away when `id` is none or names it; otherwise does nothing.
  void dismiss(std::optional<lumaro::Uuid> id);

  // The user pressed the button of the notice `id`: tells actionPressed().
  void pressAction(const lumaro::Uuid& id);
  // The notices whose button the user pressed, by identifier.
  lumaro::Signal<lumaro::Uuid>& actionPressed() { return actionPressed_; }

  const std::optional<Notice>& current() const { return current_.get(); }
  // Called with the current notice at once, then with every assignment.
  [[nodiscard]] lumaro::Subscription subscribeCurrent(
      std::function<void(const std::optional<Notice>&)> observer) const;

  // The replacement rule: whether `incoming` takes the place of `shown` (none: nothing shown).
  static bool shouldReplace(const std::optional<Notice>& shown, const Notice& incoming);

 private:
  void scheduleDismissal(const Notice& notice);

  lumaro::platform::UserDefaults& defaults_;
  lumaro::MainQueue& mainQueue_;
  lumaro::Published<std::optional<Notice>> current_;
  lumaro::Signal<lumaro::Uuid> actionPressed_;
  // The pending automatic dismissal; cancelled with the centre.
  lumaro::TimerSlot dismissTask_;
};

}  // namespace kestrune
