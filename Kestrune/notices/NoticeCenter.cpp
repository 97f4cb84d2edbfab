#include "Kestrune/notices/NoticeCenter.h"

#include <cmath>

#include "Foundation/Time.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace {

// Display times beyond this wait this long: a delay past what the clock can count would wrap.
constexpr double kLongestDisplaySeconds = 1.0e9;

lumaro::Duration displayTime(double seconds) {
  if (!(seconds > 0)) {  // negative, zero and NaN leave on the next turn
    return lumaro::Duration::zero();
  }
  return lumaro::fromSeconds(std::min(seconds, kLongestDisplaySeconds));
}

}  // namespace

NoticeCenter::NoticeCenter(lumaro::platform::UserDefaults& defaults, lumaro::MainQueue& mainQueue)
    : defaults_(defaults), mainQueue_(mainQueue) {}

void NoticeCenter::show(Notice notice) {
  if (notice.seenKey) {
    if (defaults_.boolean(*notice.seenKey)) {
      return;
    }
    // Written before the replacement rule: a seen-once notice that loses is never offered again.
    defaults_.set(*notice.seenKey, true);
  }
  if (!shouldReplace(current_.get(), notice)) {
    return;
  }
  dismissTask_.current().cancel();
  Notice shown = notice;
  current_.set(std::move(notice));
  scheduleDismissal(shown);
}

void NoticeCenter::dismiss(std::optional<lumaro::Uuid> id) {
  if (!current_.get()) {
    return;
  }
  if (id && *id != current_.get()->id) {
    return;
  }
  dismissTask_.cancel();
  current_.set(std::nullopt);
}

void NoticeCenter::pressAction(const lumaro::Uuid& id) {
  actionPressed_.emit(id);
}

lumaro::Subscription NoticeCenter::subscribeCurrent(
    std::function<void(const std::optional<Notice>&)> observer) const {
  return current_.subscribe(std::move(observer));
}

bool NoticeCenter::shouldReplace(const std::optional<Notice>& shown, const Notice& incoming) {
  if (!shown || incoming.tier == NoticeTier::error) {
    return true;
  }
  if (shown->tier == NoticeTier::error) {
    return false;
  }
  return incoming.tier >= shown->tier;
}

void NoticeCenter::scheduleDismissal(const Notice& notice) {
  const auto* automatic = std::get_if<Notice::Automatic>(&notice.dismissal);
  if (!automatic) {
    return;
  }
  // The slot is cancelled with the centre, so the work never outlives it; the identifier keeps
  // a late wake-up of a replaced notice from taking its successor away.
  dismissTask_.replace(mainQueue_.postAfter(displayTime(automatic->seconds),
                                            [this, id = notice.id] { dismiss(id); }));
}

}  // namespace kestrune
