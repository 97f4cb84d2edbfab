#include "Kestrune/settings_window/PageChangeRelay.h"

#include <utility>

namespace kestrune {

void PageChangeRelay::schedule() {
  // No page of the family is shown: nothing to re-render, nothing to queue.
  if (changed_.subscriberCount() == 0 || std::exchange(pending_, true)) {
    return;
  }
  scope_.post([this] {
    pending_ = false;
    changed_.emit();
  });
}

}  // namespace kestrune
