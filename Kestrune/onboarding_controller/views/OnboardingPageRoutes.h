#pragma once

// Which page the onboarding window shows for its stored step, and the column that holds the
// page: one table, decided without Qt. On the remote step the stored control method chooses the
// page; while none is stored the remote-availability page keeps that place. Pure functions;
// any thread.

#include <cstddef>

#include "Kestrune/onboarding/OnboardingVocabulary.h"

namespace kestrune {

enum class OnboardingPage {
  welcome,
  remoteAvailability,
  controlMethod,
  permissions,
  // The remote step's pages, by control method.
  physicalRemote,
  webRemote,
  phoneAppNotice,
  audio,
  voiceTool,
  voiceTest,
  controls,
  complete,
};

struct OnboardingPageRoute {
  OnboardingPage page = OnboardingPage::welcome;
  // The spacing of the leading-aligned column the page's elements stand in.
  double columnSpacing = 0;
  // The remote-availability page lays its cards out compactly: two or more physical remotes
  // are offered.
  bool compact = false;

  friend bool operator==(const OnboardingPageRoute&, const OnboardingPageRoute&) = default;
};

// `physicalSourceCount`: how many physical remotes the remote-availability page offers.
OnboardingPageRoute pageRoute(OnboardingStep step, OnboardingControlMethod method,
                              std::size_t physicalSourceCount);

}  // namespace kestrune
