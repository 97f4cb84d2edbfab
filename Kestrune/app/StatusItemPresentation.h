#pragma once

// What the menu-bar status item shows, from the coordinator's connection, streaming and warning
// state: a streaming session by its warning level, else whether any remote is connected. Plain
// value and a pure rule; any thread.

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Kestrune/model/VoiceSessionWarningLevel.h"
#include "LumaroMacRemoteCore/WebRemoteSessionState.h"

namespace kestrune {

struct BridgeAppModelPublished;

enum class StatusItemPresentation {
  disconnected,
  connected,
  streaming,
  streamingWarning,
  streamingCritical,
};

// The localisation key of the state's description: "status_item.state.<raw value>" for the
// two connection states, "status_item.state.streaming" for the three streaming ones.
std::string descriptionKey(StatusItemPresentation presentation);

// The inputs of the rule, as the coordinator publishes them.
struct StatusItemInputs {
  bool physicalConnected = false;
  bool phoneConnected = false;
  bool watchConnected = false;
  lumaro_mac_remote_core::WebRemoteSessionState webState{};
  bool isStreaming = false;
  VoiceSessionWarningLevel voiceWarningLevel = VoiceSessionWarningLevel::none;
  friend bool operator==(const StatusItemInputs&, const StatusItemInputs&) = default;
};

// Streaming wins (by its warning level); then a connected Bluetooth, phone or watch remote, or
// a connected web session, gives connected; anything else is disconnected.
StatusItemPresentation statusItemPresentation(const StatusItemInputs& inputs);
// The same rule over the coordinator's published state now.
StatusItemPresentation statusItemPresentation(const BridgeAppModelPublished& published);

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::StatusItemPresentation> {
  using P = kestrune::StatusItemPresentation;
  static constexpr std::array entries{
      std::pair{P::disconnected, std::string_view("disconnected")},
      std::pair{P::connected, std::string_view("connected")},
      std::pair{P::streaming, std::string_view("streaming")},
      std::pair{P::streamingWarning, std::string_view("streaming_warning")},
      std::pair{P::streamingCritical, std::string_view("streaming_critical")},
  };
};
