#include "LumaroMacRemoteUI/views/WebRemoteMiniProgramCodeView.h"

#include <utility>

#include "ViewKit/Layout.h"
#include "ViewKit/Text.h"

namespace lumaro_mac_remote_ui {

using namespace lumaro::viewkit;

WebRemoteMiniProgramCodeView::WebRemoteMiniProgramCodeView(
    WebRemoteSessionLocalization localization, double /*size*/, QWidget* parent)
    : QWidget(parent), localization_(std::move(localization)) {
  auto* help = new Text(localization_.text(kHelpKey), {14}, this);
  help->setColor(ColorSpec::system(SystemColor::secondary));
  help->setLineLimit(0);
  help->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  Stack::vertical(this, 0, Qt::Alignment()).add(help);
}

}  // namespace lumaro_mac_remote_ui
