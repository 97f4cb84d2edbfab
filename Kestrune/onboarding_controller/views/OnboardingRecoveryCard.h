#pragma once

// The recovery card shown while a step cannot pass: what went wrong and what to do, a button
// that performs the reason's recovery and one that copies the diagnostic report. Main thread
// only.

class QWidget;

namespace kestrune {

class OnboardingPageBuilder;
class OnboardingWindowSource;
enum class FirstUseFailureReason;
struct OnboardingRecoveryTexts;

// The title and detail the card of `reason` shows over the window's state.
OnboardingRecoveryTexts recoveryTexts(FirstUseFailureReason reason,
                                      const OnboardingWindowSource& window);

// The card of `reason`, taking the width it is given; its buttons register with the probe as
// "recovery.<raw>" and "diagnostics.copy".
QWidget* recoveryCard(const OnboardingPageBuilder& page, FirstUseFailureReason reason,
                      QWidget* parent);

}  // namespace kestrune
