// The complete page: the finished mark, what now works, and a warning while something that
// worked during the setup no longer does.

#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageBuilder.h"
#include "Kestrune/onboarding_controller/views/OnboardingStepContent.h"
#include "Kestrune/onboarding_controller/views/OnboardingWelcomeAndCompletePresenter.h"
#include "Kestrune/settings/AppSettings.h"
#include "ViewKit/Layout.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::Insets;
using lumaro::viewkit::Stack;
using lumaro::viewkit::SymbolImage;
using lumaro::viewkit::SystemColor;

void completeContent(const OnboardingPageBuilder& page, Stack& column) {
  QWidget* host = OnboardingPageBuilder::host(column);
  OnboardingPageBuilder::addLeading(
      column,
      new SymbolImage("checkmark.circle.fill", {46}, ColorSpec::system(SystemColor::green), host));
  column.add(page.onboardingTitle(page.text("onboarding.complete.title"), host));
  column.add(OnboardingPageBuilder::paragraph(page.text("onboarding.complete.detail"), {15},
                                              ColorSpec::system(SystemColor::secondary), host));

  auto* features = new QWidget(host);
  features->setObjectName("features");
  Stack lines = Stack::vertical(features, 12, Qt::Alignment(), Insets{8, 0, 0, 0});
  for (const OnboardingFeatureLine& line :
       completeFeatureLines(page.settings().onboardingControlSource.get())) {
    lines.add(page.featureLine(line.symbol, line.key, features));
  }
  column.add(features);

  if (const auto warning = completeWarningCard(page.controller().canContinue())) {
    column.add(page.statusCard(warning->symbol, page.text(warning->titleKey),
                               page.text(warning->detailKey), false, std::nullopt, false, host));
  }
}

}  // namespace kestrune
