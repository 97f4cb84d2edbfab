// The welcome page, and the notice the remote step shows for the phone app.

#include <variant>

#include "Kestrune/onboarding_controller/views/OnboardingPageBuilder.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageParts.h"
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

void welcomeContent(OnboardingPageContent& page) {
  // Nothing on the page changes but its texts.
  page.addPart(
      [] { return std::monostate{}; },
      [&page](std::monostate, Stack& column) {
        const OnboardingPageBuilder& builder = page.builder();
        QWidget* host = OnboardingPageBuilder::host(column);
        column.add(builder.onboardingTitle(builder.text("onboarding.welcome.title"), host));
        column.add(secondaryParagraph(builder.text("onboarding.welcome.detail"), 15, host));
        auto* features = new QWidget(host);
        features->setObjectName("features");
        Stack lines = Stack::vertical(features, 12, Qt::Alignment(), Insets{10, 0, 0, 0});
        for (const OnboardingFeatureLine& line : welcomeFeatureLines()) {
          lines.add(builder.featureLine(line.symbol, line.key, features));
        }
        column.add(features);
      });
}

void phoneAppNoticeContent(OnboardingPageContent& page) {
  page.addPart(
      [] { return std::monostate{}; },
      [&page](std::monostate, Stack& column) {
        column.add(secondaryParagraph(page.builder().text("connection.web.unavailable_help"), 14,
                                      OnboardingPageBuilder::host(column)));
      });
}

}  // namespace kestrune
