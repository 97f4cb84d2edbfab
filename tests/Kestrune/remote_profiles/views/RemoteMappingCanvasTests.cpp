#include "Kestrune/remote_profiles/views/RemoteMappingCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Kestrune/remote_profiles/views/MappingRemotePhoto.h"
#include "Kestrune/remote_profiles/views/RemoteMappingCards.h"
#include "Kestrune/remote_profiles/views/RemoteMappingLayout.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"
#include "ViewTestSupport.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune {
namespace {

using namespace lumaro::viewkit;
using test::click;
using test::clickAt;

lumaro::platform::ResourceBundle projectResources() {
  return lumaro::platform::ResourceBundle::open(lumaro::test::sourceRoot() / "Kestrune/resources")
      .value();
}

std::string triggerName(ButtonTrigger trigger) {
  return std::string(lumaro::toRaw(trigger));
}

// Summaries named after the button and trigger; Back has a detail; OK's long press is inherited
// until a test says otherwise, every other binding the profile's own.
class ScriptedCanvasSource final : public RemoteMappingCanvasSource {
 public:
  std::string actionSummary(RemoteButton button, ButtonTrigger trigger) const override {
    return std::string(lumaro::toRaw(button)) + "/" + triggerName(trigger);
  }
  std::string holdSummary(RemoteButton) const override { return hold; }
  std::string actionDetail(RemoteButton button, ButtonTrigger) const override {
    return button == RemoteButton::back ? std::string("Goes back") : std::string();
  }
  RemoteMappingActionSource actionSource(RemoteButton button,
                                         ButtonTrigger trigger) const override {
    return button == RemoteButton::ok && trigger == ButtonTrigger::longPress
               ? okLongPress
               : RemoteMappingActionSource::explicit_;
  }

  RemoteMappingActionSource okLongPress = RemoteMappingActionSource::inherited;
  std::string hold = "Once";
};

class RemoteMappingCanvasTests : public ::testing::Test {
 protected:
  RemoteMappingCanvasInputs inputs() {
    RemoteMappingCanvasInputs in;
    in.selectedButton = {[this] { return selected_; },
                         [this](const RemoteButton& button) {
                           selected_ = button;
                           calls_.push_back("select " + std::string(lumaro::toRaw(button)));
                         }};
    return in;
  }

  // The canvas over the scripted source, its requests recorded as calls.
  RemoteMappingCanvas* makeCanvas(RemoteMappingCanvasInputs in, int width = 860) {
    auto* canvas = new RemoteMappingCanvas(images_, texts_, source_, std::move(in), &host_);
    requests_.push_back(canvas->editRequested().connect([this](RemoteButton button,
                                                               ButtonTrigger trigger) {
      calls_.push_back("edit " + std::string(lumaro::toRaw(button)) + " " + triggerName(trigger) +
                       " selected " + std::string(lumaro::toRaw(selected_)));
    }));
    requests_.push_back(canvas->holdEditRequested().connect([this](RemoteButton button) {
      calls_.push_back("hold " + std::string(lumaro::toRaw(button)) + " selected " +
                       std::string(lumaro::toRaw(selected_)));
    }));
    requests_.push_back(
        canvas->voiceSettingsRequested().connect([this] { calls_.push_back("voice"); }));
    canvas->setGeometry(0, 0, width + 2 * RemoteMappingCanvas::kBleed, 578);
    host_.resize(canvas->size());
    test::showOffscreen(&host_);
    return canvas;
  }

  MappingRemoteImageResource images_{projectResources};
  test::TestTextTable texts_ = test::viewTexts();
  ScriptedCanvasSource source_;
  QWidget host_;
  RemoteButton selected_ = RemoteButton::power;
  std::vector<std::string> calls_;
  std::vector<lumaro::Subscription> requests_;
};

TEST_F(RemoteMappingCanvasTests, ClickingACardOnlySelectsItsButton) {
  RemoteMappingCanvas* canvas = makeCanvas(inputs());
  MappingCard* menu = canvas->card(RemoteButton::menu);
  clickAt(menu, {3, menu->height() / 2});  // the card's margin
  EXPECT_EQ(calls_, (std::vector<std::string>{"select menu"}));
  EXPECT_EQ(menu->look(), mappingCardLook(true, false, false));
}

TEST_F(RemoteMappingCanvasTests, TileSelectsThenCallsEdit) {
  RemoteMappingCanvas* canvas = makeCanvas(inputs());
  click(canvas->card(RemoteButton::back)->tile(ButtonTrigger::doubleClick));
  EXPECT_EQ(calls_,
            (std::vector<std::string>{"select back", "edit back doubleClick selected back"}));
}

TEST_F(RemoteMappingCanvasTests, HoldChipSelectsThenCallsEditHold) {
  RemoteMappingCanvas* canvas = makeCanvas(inputs());
  click(canvas->card(RemoteButton::volumeUp)->holdChip());
  EXPECT_EQ(calls_,
            (std::vector<std::string>{"select volume_up", "hold volume_up selected volume_up"}));
}

TEST_F(RemoteMappingCanvasTests, ReservedCardIgnoresEveryClickButKeepsItsLook) {
  auto in = inputs();
  in.reservedButtons = {RemoteButton::home};
  in.activeButtons = {RemoteButton::home};
  RemoteMappingCanvas* canvas = makeCanvas(in);
  MappingCard* home = canvas->card(RemoteButton::home);
  click(home->tile(ButtonTrigger::singleClick));
  click(home->holdChip());
  clickAt(home, {3, home->height() / 2});
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(selected_, RemoteButton::power);
  EXPECT_DOUBLE_EQ(home->contentOpacity(), 0.5);
  EXPECT_EQ(home->look(), mappingCardLook(false, true, true));
}

TEST_F(RemoteMappingCanvasTests, VoiceCardKeepsTheSelection) {
  RemoteMappingCanvas* canvas = makeCanvas(inputs());
  click(canvas->voiceCard());
  EXPECT_EQ(calls_, (std::vector<std::string>{"voice"}));
  EXPECT_EQ(selected_, RemoteButton::power);
}

TEST_F(RemoteMappingCanvasTests, TooltipsNameTheButtonTriggerAndDetail) {
  RemoteMappingCanvas* canvas = makeCanvas(inputs());
  MappingCard* back = canvas->card(RemoteButton::back);
  EXPECT_EQ(plainToolTip(back->tile(ButtonTrigger::doubleClick)),
            QString::fromUtf8("Back · Double Click — Goes back"));
  EXPECT_EQ(plainToolTip(canvas->card(RemoteButton::ok)->tile(ButtonTrigger::singleClick)),
            QString::fromUtf8("OK · Single Click"));
  EXPECT_EQ(plainToolTip(back->holdChip()), QString::fromUtf8("Back · Once"));
  EXPECT_EQ(accessibilityLabel(back), "Back");
}

TEST_F(RemoteMappingCanvasTests, TilesShowSummariesAndTheInheritedLink) {
  RemoteMappingCanvas* canvas = makeCanvas(inputs());
  MappingCard* ok = canvas->card(RemoteButton::ok);
  EXPECT_EQ(ok->summary(ButtonTrigger::doubleClick)->text(), "ok/doubleClick");
  EXPECT_TRUE(ok->inheritedLink(ButtonTrigger::longPress)->isVisible());
  EXPECT_FALSE(ok->inheritedLink(ButtonTrigger::singleClick)->isVisible());
  EXPECT_EQ(accessibilityLabel(ok->inheritedLink(ButtonTrigger::longPress)), "Inherited");
  source_.okLongPress = RemoteMappingActionSource::base;
  canvas->refresh();
  EXPECT_FALSE(ok->inheritedLink(ButtonTrigger::longPress)->isVisible());
}

TEST_F(RemoteMappingCanvasTests, CardsFollowSelectionAndPresses) {
  auto in = inputs();
  selected_ = RemoteButton::ok;
  in.activeButtons = {RemoteButton::menu};
  in.voiceActive = true;
  RemoteMappingCanvas* canvas = makeCanvas(in);
  EXPECT_EQ(canvas->card(RemoteButton::ok)->look(), mappingCardLook(true, false, false));
  EXPECT_EQ(canvas->card(RemoteButton::menu)->look(), mappingCardLook(false, true, false));
  EXPECT_EQ(canvas->voiceCard()->look(), voiceCardLook(true));
}

TEST_F(RemoteMappingCanvasTests, CardsStandAtTheirSlotsAndNothingIsCut) {
  RemoteMappingCanvas* canvas = makeCanvas(inputs());
  const double bleed = RemoteMappingCanvas::kBleed;
  const QRect power = canvas->card(RemoteButton::power)->geometry();
  EXPECT_EQ(power.left(), bleed);
  EXPECT_EQ(power.width(), 300);
  EXPECT_NEAR(power.center().y(), 45.6, 1.0);
  const QRect tv = canvas->card(RemoteButton::tv)->geometry();
  EXPECT_EQ(tv.right() + 1, bleed + 860);
  EXPECT_GT(tv.bottom() + 1, 570);               // past the 570-point canvas …
  EXPECT_LE(tv.bottom() + 1, canvas->height());  // … and still inside the widget
  EXPECT_NEAR(canvas->voiceCard()->geometry().center().y(), 39.9, 1.0);
}

TEST_F(RemoteMappingCanvasTests, ButtonNamesStayWholeAndALongHoldChipIsCutAtItsTail) {
  // The longest wording of a hold beside the longest name does not fit even the widest card.
  source_.hold = "Hold to repeat: Volume Down";
  for (const int width : {700, 860}) {  // cards 270 and 300 wide
    SCOPED_TRACE(width);
    RemoteMappingCanvas* canvas = makeCanvas(inputs(), width);
    for (const RemoteMappingPlacement& placement : RemoteMappingLayout::buttonPlacements()) {
      const QString name = QString::fromStdString(displayName(placement.button, texts_));
      const MappingCard* card = canvas->card(placement.button);
      const auto texts = card->findChildren<Text*>();
      const auto shown = std::find_if(texts.begin(), texts.end(),
                                      [&](const Text* text) { return text->text() == name; });
      ASSERT_NE(shown, texts.end()) << name.toStdString();
      EXPECT_EQ((*shown)->displayedLines().join('|').toStdString(), name.toStdString());
    }
    const MappingCard* volumeDown = canvas->card(RemoteButton::volumeDown);
    const auto* hold = volumeDown->holdChip()->findChild<Text*>();
    ASSERT_NE(hold, nullptr);
    const QString shownHold = hold->displayedLines().value(0);
    EXPECT_TRUE(shownHold.startsWith("Hold to repeat")) << shownHold.toStdString();
    EXPECT_TRUE(shownHold.endsWith(QChar(0x2026))) << shownHold.toStdString();
    EXPECT_LT(volumeDown->holdChip()->geometry().right(), volumeDown->width());
  }
}

TEST_F(RemoteMappingCanvasTests, PhotoFallsBackToRC003AndThenToThePlaceholder) {
  auto in = inputs();
  in.remoteModel = XiaomiRemoteModel::chromecastVoiceRemote;
  RemoteMappingCanvas* canvas = makeCanvas(in);
  EXPECT_EQ(canvas->photo()->resourceName(), "RC003-remote-photo");
  EXPECT_FALSE(canvas->photo()->showsPlaceholder());

  MappingRemoteImageResource empty{[] { return lumaro::platform::ResourceBundle(); }};
  RemoteMappingCanvas bare(empty, texts_, source_, inputs());
  EXPECT_TRUE(bare.photo()->showsPlaceholder());
}

}  // namespace
}  // namespace kestrune
