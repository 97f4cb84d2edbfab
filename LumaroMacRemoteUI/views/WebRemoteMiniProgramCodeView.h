#pragma once

// The view that would show the phone the web remote's join code. The web remote has no relay to
// reach here, so it shows only the help text that says the web remote is unavailable, in the
// secondary style with its lines centred. Its texts are looked up through the localization,
// never written here. It reads no session state. Main thread only.

#include <QWidget>
#include <string_view>

#include "LumaroMacRemoteUI/WebRemoteSessionLocalization.h"

namespace lumaro_mac_remote_ui {

class WebRemoteMiniProgramCodeView final : public QWidget {
 public:
  static constexpr std::string_view kHelpKey = "connection.web.unavailable_help";

  // `size` is the side the join code would take; the help text looks the same at any size.
  WebRemoteMiniProgramCodeView(WebRemoteSessionLocalization localization, double size,
                               QWidget* parent = nullptr);

 private:
  WebRemoteSessionLocalization localization_;
};

}  // namespace lumaro_mac_remote_ui
