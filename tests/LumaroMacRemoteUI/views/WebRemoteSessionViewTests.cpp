// The web remote's panel: its render, light and dark, against reviewed references
// (references/, refreshed by scripts/refresh-render-references.sh; the renders are also written
// under the build folder, renders/lumaro_mac_remote_ui/), its texts looked up rather than
// written, and a model that announces changes and is otherwise left alone.

#include "LumaroMacRemoteUI/views/WebRemoteSessionView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "LumaroMacRemoteUI/WebRemoteSessionModel.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Render.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Symbols.h"
#include "ViewKit/Text.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro_mac_remote_ui {
namespace {

using lumaro::viewkit::Appearance;
using lumaro_mac_remote_core::WebRemoteSessionState;

// Counts what a view asks of it; announces changes when told.
class RecordingModel final : public WebRemoteSessionModel {
 public:
  lumaro::Signal<>& objectWillChange() override { return willChange; }
  WebRemoteSessionState webRemoteState() const override {
    ++stateReads;
    return {WebRemoteSessionState::Connected{"Phone"}};
  }
  void enableWebRemoteConnection() override { ++operations; }
  void disableWebRemoteConnection() override { ++operations; }

  lumaro::Signal<> willChange;
  mutable int stateReads = 0;
  int operations = 0;
};

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    paints += event->type() == QEvent::Paint ? 1 : 0;
    return false;
  }
  int paints = 0;
};

WebRemoteSessionLocalization english() {
  static const std::map<std::string, std::string, std::less<>> texts = {
      {"connection.web.unavailable", "Web remote unavailable"},
      {"connection.web.unavailable_help",
       "The phone's web remote is not part of this version. Use a Bluetooth remote instead."},
  };
  return {"en", [](std::string_view key) {
            auto found = texts.find(key);
            return found == texts.end() ? std::string(key) : found->second;
          }};
}

QImage render(WebRemoteSessionView& view, Appearance appearance) {
  lumaro::viewkit::setEnvironment(&view, {.appearance = appearance});
  return lumaro::viewkit::renderWidget(
      &view, 2.0,
      lumaro::viewkit::toQColor(lumaro::viewkit::resolve(
          lumaro::viewkit::ColorSpec::system(lumaro::viewkit::SystemColor::windowBackground),
          appearance)));
}

std::string appearanceName(Appearance appearance) {
  return appearance == Appearance::dark ? "dark" : "light";
}

TEST(WebRemoteSessionViewTests, RendersTheUnavailablePanel) {
  const auto renderFolder = lumaro::test::pathFromTestEnvironment("LUMARO_RENDER_DIR");
  std::filesystem::create_directories(renderFolder);
  RecordingModel model;
  WebRemoteSessionView view(model, english(), [](std::string_view) {});
  EXPECT_EQ(view.size(), QSize(440, 320));
  for (Appearance appearance : {Appearance::light, Appearance::dark}) {
    const std::string name = "panel-" + appearanceName(appearance);
    SCOPED_TRACE(name);
    lumaro::test::expectMatchesReferenceImage(
        render(view, appearance), "tests/LumaroMacRemoteUI/views/references/" + name + ".png",
        renderFolder);
  }
}

// A resolver that answers with the key shows the keys themselves: the panel writes no text.
TEST(WebRemoteSessionViewTests, ShowsWhatTheResolverAnswers) {
  RecordingModel model;
  const WebRemoteSessionView view(model,
                                  {"en", [](std::string_view key) { return std::string(key); }},
                                  [](std::string_view) {});
  // The view kit's widgets have no meta-object of their own: told apart by their C++ type.
  std::vector<std::string> shown;
  std::vector<std::string> symbols;
  for (const QWidget* child : view.findChildren<QWidget*>()) {
    if (const auto* text = dynamic_cast<const lumaro::viewkit::Text*>(child)) {
      shown.push_back(text->text().toStdString());
    } else if (const auto* symbol = dynamic_cast<const lumaro::viewkit::SymbolImage*>(child)) {
      symbols.push_back(symbol->name());
    }
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"connection.web.unavailable",
                                             "connection.web.unavailable_help"}));
  ASSERT_EQ(symbols, std::vector<std::string>{"iphone.slash"});
  EXPECT_TRUE(lumaro::viewkit::hasSymbol(symbols.front()));
}

// The model announcing a change repaints the panel as it was; the model is never asked for its
// state or told to do anything.
TEST(WebRemoteSessionViewTests, RedrawsUnchangedWhenTheModelChanges) {
  RecordingModel model;
  WebRemoteSessionView view(model, english(), [](std::string_view) {});
  const QImage before = render(view, Appearance::light);
  QApplication::processEvents();
  PaintCounter counter;
  view.installEventFilter(&counter);
  model.willChange.emit();
  QApplication::processEvents();
  EXPECT_GE(counter.paints, 1);
  EXPECT_EQ(render(view, Appearance::light), before);
  EXPECT_EQ(model.stateReads, 0);
  EXPECT_EQ(model.operations, 0);
}

}  // namespace
}  // namespace lumaro_mac_remote_ui
