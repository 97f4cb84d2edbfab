// Which remote and which voice count for the chosen control source.

#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings/AppSettings.h"

namespace kestrune {

bool OnboardingController::selectedPhysicalRemoteProfileMatchesSource() const {
  const AppSettings& settings = dependencies_.settings;
  const std::optional<RemoteDeviceProfile> profile = settings.selectedRemoteProfile();
  if (!profile) {
    return false;
  }
  const XiaomiRemoteModel model = profile->model;
  switch (settings.onboardingControlSource.get()) {
    case OnboardingControlSource::xiaomiRemote:
      return !usesPrivateAdapter(model);
    case OnboardingControlSource::siriRemote: {
      if (!isAppleSiriRemote(model)) {
        return false;
      }
      const std::optional<OnboardingAppleRemoteGeneration> generation =
          settings.onboardingAppleRemoteGeneration.get();
      if (!generation) {
        return true;
      }
      return *generation == OnboardingAppleRemoteGeneration::generation6
                 ? model == XiaomiRemoteModel::appleSiriRemoteA2540
                 : model == XiaomiRemoteModel::appleSiriRemoteA2854;
    }
    case OnboardingControlSource::chromecastRemote:
      return model == XiaomiRemoteModel::chromecastVoiceRemote;
    default:
      return false;
  }
}

bool OnboardingController::selectedControlAcceptsVoice(
    std::optional<UsageEventSource> source) const {
  if (!source) {
    return false;
  }
  const OnboardingControlSource chosen = dependencies_.settings.onboardingControlSource.get();
  switch (chosen) {
    case OnboardingControlSource::unselected:
      return false;
    case OnboardingControlSource::appleCompanion:
      return *source == UsageEventSource::nearbyPhone;
    case OnboardingControlSource::webRemote:
      return *source == UsageEventSource::webRemote;
    case OnboardingControlSource::xiaomiRemote:
    case OnboardingControlSource::siriRemote:
    case OnboardingControlSource::chromecastRemote:
      if (*source != UsageEventSource::bluetoothRemote) {
        return false;
      }
      return dependencies_.coordinator.activePhysicalVoiceControlSource() == chosen ||
             selectedPhysicalRemoteProfileMatchesSource();
  }
  return false;
}

}  // namespace kestrune
