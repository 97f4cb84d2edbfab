#include "Kestrune/onboarding_controller/views/OnboardingRecoveryCard.h"

#include <QWidget>
#include <string>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/onboarding_controller/OnboardingPagePorts.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageBuilder.h"
#include "Kestrune/onboarding_controller/views/OnboardingRecoveryPresenter.h"
#include "ViewKit/Button.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/Surface.h"
#include "ViewKit/Text.h"

namespace kestrune {

using lumaro::viewkit::Button;
using lumaro::viewkit::ButtonStyle;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::Insets;
using lumaro::viewkit::Stack;
using lumaro::viewkit::Surface;
using lumaro::viewkit::SurfaceStyle;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;

OnboardingRecoveryTexts recoveryTexts(FirstUseFailureReason reason,
                                      const OnboardingWindowSource& window) {
  return recoveryTexts(reason, window.controlSource(), window.effectivePreferredGesture(),
                       !window.supportedAudioDevices().empty());
}

QWidget* recoveryCard(const OnboardingPageBuilder& page, FirstUseFailureReason reason,
                      QWidget* parent) {
  using Look = OnboardingRecoveryCard;
  OnboardingWindowRequests& requests = page.windowRequests();
  const LocalizationStore& texts = page.localization();
  const ColorSpec orange = ColorSpec::system(SystemColor::orange);

  auto* card = new Surface(parent);
  card->setObjectName("onboarding.recoveryCard");
  SurfaceStyle style;
  style.cornerRadius = Look::cornerRadius;
  style.fills = {orange.withOpacity(Look::fillOpacity)};
  style.border = orange.withOpacity(Look::strokeOpacity);
  style.borderWidth = 1;
  card->setSurfaceStyle(style);

  // What went wrong and what to do, beside the wrench.
  auto* heading = new QWidget(card);
  QWidget* icon = OnboardingPageBuilder::symbolOnCircle(
      Look::icon, {Look::iconSize, FontWeight::semibold}, orange,
      orange.withOpacity(Look::iconCircleOpacity), Look::iconCircle, heading);
  auto* words = new QWidget(heading);
  const OnboardingRecoveryTexts lookup = recoveryTexts(reason, page.window());
  Text* title = OnboardingPageBuilder::paragraph(page.text(lookup.titleKey),
                                                 {14, FontWeight::semibold}, ColorSpec{}, words);
  title->setObjectName("title");
  Text* detail = OnboardingPageBuilder::paragraph(recoveryDetailText(lookup.detail, texts), {12},
                                                  ColorSpec::system(SystemColor::secondary), words);
  detail->setObjectName("detail");
  Stack::vertical(words, 4, Qt::Alignment()).add(title).add(detail);
  Stack::horizontal(heading, 12, Qt::AlignTop).add(icon).add(words, 1);

  // The reason's own recovery, and the copy of the report.
  auto* actions = new QWidget(card);
  Button* recover = page.onboardingActionButton(
      recoveryActionID(reason), [&requests, reason] { requests.performRecovery(reason); }, actions);
  recover->setButtonStyle(ButtonStyle::borderedProminent);
  recover->setFont(lumaro::viewkit::systemFont(13, FontWeight::semibold));
  recover->setTitle(page.text(recoveryActionKey(reason)));
  Button* copy = page.onboardingActionButton(
      std::string(Look::copyID), [&requests] { requests.copyDiagnosticSummary(); }, actions);
  copy->setButtonStyle(ButtonStyle::bordered);
  copy->setTitle(page.text(Look::copyTitleKey));
  Stack::horizontal(actions, 10, Qt::AlignVCenter).add(recover).add(copy).spacer();

  Stack::vertical(card, 12, Qt::Alignment(), Insets::all(Look::padding)).add(heading).add(actions);
  return card;
}

}  // namespace kestrune
