#pragma once

// What the onboarding controller's tests reach of a role that owns a slice of the window's
// state: the slice replaced as one of the role's operations would replace it, for the state no
// operation reaches yet. Each such role implements it with a private member; a test converts the
// role to this port. Main queue only.

namespace kestrune {

template <class Slice>
class OnboardingSliceTestPort {
 public:
  OnboardingSliceTestPort(const OnboardingSliceTestPort&) = delete;
  OnboardingSliceTestPort& operator=(const OnboardingSliceTestPort&) = delete;

  // Replaces the slice, announcing the change when there is one.
  virtual void arrange(const Slice& arranged) = 0;

 protected:
  OnboardingSliceTestPort() = default;
  ~OnboardingSliceTestPort() = default;
};

}  // namespace kestrune
