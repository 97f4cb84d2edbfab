#pragma once

// The web remote's panel. The web remote has no relay to reach here, so whatever its model's
// state the panel says that the web remote is unavailable, with the help text: a phone with a
// slash through it, the headline and the help below it, centred in 440 × 320 points. It keeps
// its model and redraws whenever the model announces a change; it never reads the model's state
// nor calls its operations. Main thread only.

#include <QWidget>
#include <functional>
#include <string_view>

#include "Foundation/Signal.h"
#include "LumaroMacRemoteUI/WebRemoteSessionLocalization.h"

namespace lumaro_mac_remote_ui {

class WebRemoteSessionModel;

class WebRemoteSessionView final : public QWidget {
 public:
  static constexpr double kWidth = 440;
  static constexpr double kHeight = 320;
  static constexpr std::string_view kSymbol = "iphone.slash";

  // `onDiagnostic` would hear the session's diagnostics; the panel has none to tell.
  WebRemoteSessionView(WebRemoteSessionModel& model, WebRemoteSessionLocalization localization,
                       const std::function<void(std::string_view)>& onDiagnostic,
                       QWidget* parent = nullptr);

 private:
  WebRemoteSessionModel& model_;
  WebRemoteSessionLocalization localization_;
  lumaro::Subscription modelChanged_;
};

}  // namespace lumaro_mac_remote_ui
