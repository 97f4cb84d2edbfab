#include "Kestrune/app/StatusItemPresentation.h"

#include "Kestrune/model/state/BridgeAppModelPublished.h"

namespace kestrune {

std::string descriptionKey(StatusItemPresentation presentation) {
  switch (presentation) {
    case StatusItemPresentation::disconnected:
    case StatusItemPresentation::connected:
      return "status_item.state." + std::string(lumaro::toRaw(presentation));
    case StatusItemPresentation::streaming:
    case StatusItemPresentation::streamingWarning:
    case StatusItemPresentation::streamingCritical:
      break;
  }
  return "status_item.state.streaming";
}

StatusItemPresentation statusItemPresentation(const StatusItemInputs& inputs) {
  if (inputs.isStreaming) {
    switch (inputs.voiceWarningLevel) {
      case VoiceSessionWarningLevel::none:
        return StatusItemPresentation::streaming;
      case VoiceSessionWarningLevel::warning:
        return StatusItemPresentation::streamingWarning;
      case VoiceSessionWarningLevel::critical:
        return StatusItemPresentation::streamingCritical;
    }
  }
  if (inputs.physicalConnected || inputs.phoneConnected || inputs.watchConnected ||
      inputs.webState.is<lumaro_mac_remote_core::WebRemoteSessionState::Connected>()) {
    return StatusItemPresentation::connected;
  }
  return StatusItemPresentation::disconnected;
}

StatusItemPresentation statusItemPresentation(const BridgeAppModelPublished& published) {
  return statusItemPresentation({
      .physicalConnected = published.isConnected.get(),
      .phoneConnected = published.isPhoneRemoteConnected.get(),
      .watchConnected = published.isWatchRemoteConnected.get(),
      .webState = published.webRemoteState.get(),
      .isStreaming = published.isStreaming.get(),
      .voiceWarningLevel = published.voiceSessionWarningLevel.get(),
  });
}

}  // namespace kestrune
