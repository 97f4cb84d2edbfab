#include "Kestrune/onboarding_controller/views/OnboardingStepContent.h"

#include <string_view>

#include "Kestrune/onboarding_controller/views/OnboardingAudioPage.h"
#include "ViewKit/Layout.h"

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

QWidget* stepContent(const OnboardingPageRoute& route, const OnboardingPageBuilder& page,
                     QWidget* parent) {
  auto* host = new QWidget(parent);
  host->setObjectName(QStringLiteral("onboarding.page.%1").arg(pageName(route.page).data()));
  // Elements take the column's width and keep their content at its leading edge.
  lumaro::viewkit::Stack column =
      lumaro::viewkit::Stack::vertical(host, route.columnSpacing, Qt::Alignment());
  switch (route.page) {
    case OnboardingPage::welcome:
      welcomeContent(page, column);
      break;
    case OnboardingPage::phoneAppNotice:
      phoneAppNoticeContent(page, column);
      break;
    case OnboardingPage::complete:
      completeContent(page, column);
      break;
    case OnboardingPage::audio:
      audioContent(page, column);
      break;
    case OnboardingPage::voiceTool:
      voiceToolContent(page, column);
      break;
    case OnboardingPage::remoteAvailability:
      remoteAvailabilityContent(page, column, route.compact);
      break;
    case OnboardingPage::controlMethod:
      controlMethodContent(page, column);
      break;
    case OnboardingPage::permissions:
      permissionsContent(page, column);
      break;
    case OnboardingPage::physicalRemote:
      physicalRemoteContent(page, column);
      break;
    case OnboardingPage::webRemote:
      webRemoteContent(page, column);
      break;
    case OnboardingPage::controls:
      controlsContent(page, column);
      break;
    // The window keeps the voice test's page itself (OnboardingVoiceTestPage); a column asked
    // for it stays empty.
    case OnboardingPage::voiceTest:
      break;
  }
  return host;
}

}  // namespace kestrune
