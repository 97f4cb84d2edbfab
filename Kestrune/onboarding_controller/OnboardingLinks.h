#pragma once

// The onboarding window's links to the system's pages (privacy panes, keyboard settings, the
// pages' web links): each address is opened by the workspace, or handed to the interaction probe
// when the window runs under a harness. Made by the controller's assembly and shared by its
// roles; main queue only.

#include <string>

namespace lumaro::platform {
class Workspace;
}  // namespace lumaro::platform

namespace kestrune {

struct OnboardingInteractionProbe;

class OnboardingLinks final {
 public:
  // The workspace outlives the links; `probe` may be null, else it outlives them too.
  OnboardingLinks(const lumaro::platform::Workspace& workspace, OnboardingInteractionProbe* probe)
      : workspace_(workspace), probe_(probe) {}
  OnboardingLinks(const OnboardingLinks&) = delete;
  OnboardingLinks& operator=(const OnboardingLinks&) = delete;

  // Opens `address`, or hands it to the probe when there is one.
  void open(const std::string& address) const;

 private:
  const lumaro::platform::Workspace& workspace_;
  OnboardingInteractionProbe* probe_;
};

}  // namespace kestrune
