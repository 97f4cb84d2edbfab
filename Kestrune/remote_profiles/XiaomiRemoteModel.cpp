#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"

#include "Kestrune/localization/TextLookup.h"

namespace kestrune {

bool isAppleSiriRemote(XiaomiRemoteModel model) {
  return model == XiaomiRemoteModel::appleSiriRemoteA2854 ||
         model == XiaomiRemoteModel::appleSiriRemoteA2540;
}

bool usesPrivateAdapter(XiaomiRemoteModel model) {
  return isAppleSiriRemote(model) || model == XiaomiRemoteModel::chromecastVoiceRemote;
}

std::string localizationKey(XiaomiRemoteModel model) {
  return "remote.device.model." + std::string(lumaro::toRaw(model));
}

std::string displayName(XiaomiRemoteModel model, const TextLookup& texts) {
  return texts.text(localizationKey(model));
}

}  // namespace kestrune
