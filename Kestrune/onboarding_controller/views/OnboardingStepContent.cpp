#include "Kestrune/onboarding_controller/views/OnboardingStepContent.h"

#include <string_view>

#include "Kestrune/onboarding_controller/views/OnboardingAudioPage.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageParts.h"
#include "Kestrune/onboarding_controller/views/OnboardingVoiceTestPage.h"

namespace kestrune {

namespace {

std::string_view pageName(OnboardingPage page) {
  switch (page) {
    case OnboardingPage::welcome:
      return "welcome";
    case OnboardingPage::remoteAvailability:
      return "remoteAvailability";
    case OnboardingPage::controlMethod:
      return "controlMethod";
    case OnboardingPage::permissions:
      return "permissions";
    case OnboardingPage::physicalRemote:
      return "physicalRemote";
    case OnboardingPage::webRemote:
      return "webRemote";
    case OnboardingPage::phoneAppNotice:
      return "phoneAppNotice";
    case OnboardingPage::audio:
      return "audio";
    case OnboardingPage::voiceTool:
      return "voiceTool";
    case OnboardingPage::voiceTest:
      return "voiceTest";
    case OnboardingPage::controls:
      return "controls";
    case OnboardingPage::complete:
      return "complete";
  }
  return "welcome";
}

}  // namespace

OnboardingPageContent* stepContent(const OnboardingPageRoute& route,
                                   const OnboardingPageBuilder& builder, QWidget* parent) {
  // Parts take the column's width and keep their content at its leading edge.
  auto* page = new OnboardingPageContent(builder, route.columnSpacing, parent);
  page->setObjectName(QStringLiteral("onboarding.page.%1").arg(pageName(route.page).data()));
  switch (route.page) {
    case OnboardingPage::welcome:
      welcomeContent(*page);
      break;
    case OnboardingPage::phoneAppNotice:
      phoneAppNoticeContent(*page);
      break;
    case OnboardingPage::complete:
      completeContent(*page);
      break;
    case OnboardingPage::audio:
      audioContent(*page);
      break;
    case OnboardingPage::voiceTool:
      voiceToolContent(*page);
      break;
    case OnboardingPage::remoteAvailability:
      remoteAvailabilityContent(*page, route.compact);
      break;
    case OnboardingPage::controlMethod:
      controlMethodContent(*page);
      break;
    case OnboardingPage::permissions:
      permissionsContent(*page);
      break;
    case OnboardingPage::physicalRemote:
      physicalRemoteContent(*page);
      break;
    case OnboardingPage::webRemote:
      webRemoteContent(*page);
      break;
    case OnboardingPage::controls:
      controlsContent(*page);
      break;
    case OnboardingPage::voiceTest:
      voiceTestContent(*page);
      break;
  }
  page->refresh();
  return page;
}

}  // namespace kestrune
