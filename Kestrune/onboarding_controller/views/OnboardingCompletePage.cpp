// The complete page: the finished mark, what now works, and a warning while something that
// worked during the setup no longer does.

#include <optional>
#include <variant>

#include "Kestrune/onboarding_controller/views/OnboardingPageBuilder.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageParts.h"
#include "Kestrune/onboarding_controller/views/OnboardingStepContent.h"
#include "Kestrune/onboarding_controller/views/OnboardingWelcomeAndCompletePresenter.h"
#include "ViewKit/Layout.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::Insets;
using lumaro::viewkit::Stack;
using lumaro::viewkit::SymbolImage;
using lumaro::viewkit::SystemColor;

void completeContent(OnboardingPageContent& page) {
  const OnboardingPageBuilder& builder = page.builder();
  OnboardingWindowSource& source = builder.window();
  page.addPart([] { return std::monostate{}; },
               [&page](std::monostate, Stack& column) {
                 const OnboardingPageBuilder& build = page.builder();
                 QWidget* host = OnboardingPageBuilder::host(column);
                 OnboardingPageBuilder::addLeading(
                     column, new SymbolImage("checkmark.circle.fill", {46},
                                             ColorSpec::system(SystemColor::green), host));
                 column.add(build.onboardingTitle(build.text("onboarding.complete.title"), host));
                 column.add(OnboardingPageBuilder::paragraph(
                     build.text("onboarding.complete.detail"), {15},
                     ColorSpec::system(SystemColor::secondary), host));
               });

  page.addPart([&source] { return completeFeatureLines(source.controlSource()); },
               [&page](const std::array<OnboardingFeatureLine, 3>& featureLines, Stack& column) {
                 auto* features = new QWidget(OnboardingPageBuilder::host(column));
                 features->setObjectName("features");
                 Stack lines = Stack::vertical(features, 12, Qt::Alignment(), Insets{8, 0, 0, 0});
                 for (const OnboardingFeatureLine& line : featureLines) {
                   lines.add(page.builder().featureLine(line.symbol, line.key, features));
                 }
                 column.add(features);
               });

  page.addPart([&source] { return completeWarningCard(source.canContinue()); },
               [&page](const std::optional<OnboardingWarningCard>& warning, Stack& column) {
                 if (!warning) {
                   return;
                 }
                 const OnboardingPageBuilder& build = page.builder();
                 column.add(build.statusCard(warning->symbol, build.text(warning->titleKey),
                                             build.text(warning->detailKey), false, std::nullopt,
                                             false, OnboardingPageBuilder::host(column)));
               });
}

}  // namespace kestrune
