// The web remote's join-code view: only the help text, looked up rather than written, the same
// whatever size the join code would take.

#include "LumaroMacRemoteUI/views/WebRemoteMiniProgramCodeView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewKit/Render.h"
#include "ViewKit/Style.h"
#include "ViewKit/Text.h"

namespace lumaro_mac_remote_ui {
namespace {

WebRemoteSessionLocalization keysOnly() {
  return {"en", [](std::string_view key) { return std::string(key); }};
}

TEST(WebRemoteMiniProgramCodeViewTests, ShowsOnlyTheHelpTextCentredInTheSecondaryStyle) {
  const WebRemoteMiniProgramCodeView view(keysOnly(), 180);
  std::vector<const lumaro::viewkit::Text*> texts;
  for (const QWidget* child : view.findChildren<QWidget*>()) {
    if (const auto* text = dynamic_cast<const lumaro::viewkit::Text*>(child)) {
      texts.push_back(text);
    }
  }
  ASSERT_EQ(texts.size(), 1U);
  EXPECT_EQ(texts.front()->text().toStdString(), "connection.web.unavailable_help");
  EXPECT_EQ(texts.front()->color(),
            lumaro::viewkit::ColorSpec::system(lumaro::viewkit::SystemColor::secondary));
  EXPECT_EQ(view.findChildren<QWidget*>().size(), 1);
}

TEST(WebRemoteMiniProgramCodeViewTests, LooksTheSameAtAnySize) {
  const WebRemoteSessionLocalization english{
      "en", [](std::string_view) {
        return std::string("The phone's web remote is not part of this version.");
      }};
  std::vector<QImage> renders;
  for (double size : {0.0, 120.0, 480.0}) {
    WebRemoteMiniProgramCodeView view(english, size);
    EXPECT_EQ(view.sizeHint(), WebRemoteMiniProgramCodeView(english, 120).sizeHint());
    view.resize(260, view.heightForWidth(260));
    renders.push_back(lumaro::viewkit::renderWidget(&view, 2.0));
  }
  // The text is drawn, not an empty frame.
  const QImage& drawn = renders.front();
  int inked = 0;
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) {
      inked += qAlpha(drawn.pixel(x, y)) > 0 ? 1 : 0;
    }
  }
  EXPECT_GT(inked, 200);
  EXPECT_EQ(renders[0], renders[1]);
  EXPECT_EQ(renders[1], renders[2]);
}

}  // namespace
}  // namespace lumaro_mac_remote_ui
