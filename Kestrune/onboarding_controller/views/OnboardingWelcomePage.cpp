// The welcome page, and the notice the remote step shows for the phone app.

#include "Kestrune/onboarding_controller/views/OnboardingPageBuilder.h"
#include "Kestrune/onboarding_controller/views/OnboardingStepContent.h"
#include "Kestrune/onboarding_controller/views/OnboardingWelcomeAndCompletePresenter.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Text.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::Insets;
using lumaro::viewkit::Stack;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;

namespace {

Text* secondaryParagraph(const std::string& text, double size, QWidget* parent) {
  return OnboardingPageBuilder::paragraph(text, {size}, ColorSpec::system(SystemColor::secondary),
                                          parent);
}

}  // namespace

void welcomeContent(const OnboardingPageBuilder& page, Stack& column) {
  QWidget* host = OnboardingPageBuilder::host(column);
  column.add(page.onboardingTitle(page.text("onboarding.welcome.title"), host));
  column.add(secondaryParagraph(page.text("onboarding.welcome.detail"), 15, host));
  auto* features = new QWidget(host);
  features->setObjectName("features");
  Stack lines = Stack::vertical(features, 12, Qt::Alignment(), Insets{10, 0, 0, 0});
  for (const OnboardingFeatureLine& line : welcomeFeatureLines()) {
    lines.add(page.featureLine(line.symbol, line.key, features));
  }
  column.add(features);
}

void phoneAppNoticeContent(const OnboardingPageBuilder& page, Stack& column) {
  column.add(secondaryParagraph(page.text("connection.web.unavailable_help"), 14,
                                OnboardingPageBuilder::host(column)));
}

}  // namespace kestrune
