#include "LumaroMacRemoteUI/views/WebRemoteSessionView.h"

#include "LumaroMacRemoteUI/WebRemoteSessionModel.h"
#include "ViewKit/Layout.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace lumaro_mac_remote_ui {

using namespace lumaro::viewkit;

namespace {

Text* centredText(const std::string& text, FontSpec font, QWidget* parent) {
  auto* label = new Text(text, font, parent);
  label->setLineLimit(0);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  return label;
}

}  // namespace

WebRemoteSessionView::WebRemoteSessionView(
    WebRemoteSessionModel& model, WebRemoteSessionLocalization localization,
    const std::function<void(std::string_view)>& /*onDiagnostic*/, QWidget* parent)
    : QWidget(parent), model_(model), localization_(std::move(localization)) {
  setFixedFrame(this, kWidth, kHeight);
  auto* symbol = new SymbolImage(kSymbol, {44}, ColorSpec::system(SystemColor::secondary), this);
  auto* headline =
      centredText(localization_.text("connection.web.unavailable"), TextStyle::headline, this);
  auto* help = centredText(localization_.text("connection.web.unavailable_help"), {13}, this);
  help->setColor(ColorSpec::system(SystemColor::secondary));
  Stack::vertical(this, 12, Qt::AlignHCenter, Insets::all(28))
      .spacer()
      .add(symbol)
      .add(headline)
      .add(help)
      .spacer();
  modelChanged_ = model_.objectWillChange().connect([this] { update(); });
}

}  // namespace lumaro_mac_remote_ui
