#include "Foundation/dispatch/PageChangeRelay.h"

#include <utility>

namespace lumaro {

void PageChangeRelay::schedule() {
  // No page of the family is shown: nothing to re-render, nothing to queue.
  if (!isHeard() || std::exchange(pending_, true)) {
    return;
  }
  scope_.post([this] {
    pending_ = false;
    raise();
  });
}

void PageChangeRelay::raise() {
  aboutToRaise_.emit();
  changed_.emit();
}

}  // namespace lumaro
