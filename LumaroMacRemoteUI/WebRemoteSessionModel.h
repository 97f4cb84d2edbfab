#pragma once

// What the web remote's views observe: the session state, the user's switch and the relay
// service environment, and a signal raised before any of them changes so that a view redraws.
// Implemented by the coordinator; main queue only.

#include <string>

#include "Foundation/Signal.h"
#include "LumaroMacRemoteCore/WebRemoteSessionState.h"

namespace lumaro_mac_remote_ui {

class WebRemoteSessionModel {
 public:
  virtual ~WebRemoteSessionModel() = default;

  // Raised before the model publishes a change.
  virtual lumaro::Signal<>& objectWillChange() = 0;

  virtual lumaro_mac_remote_core::WebRemoteSessionState webRemoteState() const = 0;
  // The user turns the web remote on or off.
  virtual void enableWebRemoteConnection() = 0;
  virtual void disableWebRemoteConnection() = 0;
  // The name of the relay service environment; "production" unless a model says otherwise.
  virtual std::string webRemoteServiceEnvironment() const;
};

}  // namespace lumaro_mac_remote_ui
