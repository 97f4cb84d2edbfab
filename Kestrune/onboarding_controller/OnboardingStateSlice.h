#pragma once

// One role's slice of the onboarding window's state (OnboardingControllerState), as the role
// writes it: the controller's assembly hands each role the slice of its own type and nobody
// else's, and every write goes through update(), which announces a change on the controller's
// stateChanged() only when the slice changed. Main queue only.

#include <utility>

#include "Foundation/Signal.h"

namespace kestrune {

template <class Slice>
class OnboardingStateSlice {
 public:
  // `slice` and `changed` belong to the assembly, which outlives the role.
  OnboardingStateSlice(Slice& slice, lumaro::Signal<>& changed)
      : slice_(slice), changed_(changed) {}

  const Slice& get() const { return slice_; }
  const Slice* operator->() const { return &slice_; }

  // The values the window opens with; announces nothing (nobody observes the role yet).
  void start(Slice initial) { slice_ = std::move(initial); }

  // Applies `change` to a copy of the slice; when the copy differs, stores it, runs
  // `beforeAnnouncing` with the slice as it was, and announces the change. Returns whether the
  // slice changed.
  template <class Change, class Hook>
  bool update(Change&& change, Hook&& beforeAnnouncing) {
    Slice changed = slice_;
    std::forward<Change>(change)(changed);
    if (changed == slice_) {
      return false;
    }
    Slice previous = std::exchange(slice_, std::move(changed));
    std::forward<Hook>(beforeAnnouncing)(previous);
    changed_.emit();
    return true;
  }
  template <class Change>
  bool update(Change&& change) {
    return update(std::forward<Change>(change), [](const Slice&) {});
  }

 private:
  Slice& slice_;
  lumaro::Signal<>& changed_;
};

}  // namespace kestrune
