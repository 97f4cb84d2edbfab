#include "Kestrune/remote_profiles/views/RemoteDeviceCard.h"

#include <gtest/gtest.h>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/remote_profiles/views/RemoteDeviceCardBatteryLabel.h"
#include "Kestrune/remote_profiles/views/RemoteDeviceCardStatusReadout.h"
#include "Kestrune/settings_window/SettingsVisualRenderingPolicy.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"
#include "ViewTestSupport.h"

namespace kestrune {
namespace {

using namespace lumaro::viewkit;
using test::click;
using test::clickAt;

class RemoteDeviceCardTests : public ::testing::Test {
 protected:
  RemoteDeviceCardInputs inputs() {
    RemoteDeviceCardInputs in;
    in.modelName = "Xiaomi Voice Remote";
    in.systemName = "Living room";
    in.status = RemoteDeviceCardStatus::connected;
    in.statusDetail = "Buttons and voice ready";
    in.batteryLevel = 85;
    in.powerState = RemotePowerState::onBattery;
    in.showsBattery = true;
    in.enableTitle = "Enable";
    in.connectionTitle = "Disconnect";
    return in;
  }

  // The card, each of its requests recorded as one call.
  RemoteDeviceCard* makeCard(RemoteDeviceCardInputs in, bool reduceMotion = false) {
    auto* card = new RemoteDeviceCard({queue_, texts_, policy_}, std::move(in), &host_);
    requests_.push_back(card->selectRequested().connect([this] { calls_.push_back("select"); }));
    requests_.push_back(card->enableRequested().connect([this] { calls_.push_back("enable"); }));
    requests_.push_back(card->connectionRequested().connect(
        [this](RemoteDeviceCardStatus) { calls_.push_back("connect"); }));
    card->move(20, 20);
    host_.resize(272, 112);
    test::showOffscreen(&host_, Appearance::light, reduceMotion);
    return card;
  }

  template <typename T>
  static T* part(QWidget* card, const char* name) {
    auto* found = test::findPart<T>(card, name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  lumaro::VirtualMainQueue queue_;
  test::TestTextTable texts_ = test::viewTexts();
  SettingsVisualRenderingPolicy policy_{{}, false};
  QWidget host_;
  std::vector<std::string> calls_;
  std::vector<lumaro::Subscription> requests_;
};

TEST_F(RemoteDeviceCardTests, EveryPartCallsItsCallback) {
  RemoteDeviceCard* card = makeCard(inputs());
  click(part<Button>(card, "nameButton"));
  click(part<Text>(card, "systemName"));
  click(part<QWidget>(card, "statusReadout"));
  auto* battery = card->battery();
  clickAt(battery, battery->symbolRect().center().toPoint());
  clickAt(battery, battery->textRect().center().toPoint());
  clickAt(card, {4, 36});  // the background, inside the rounded shape
  EXPECT_EQ(calls_, std::vector<std::string>(6, "select"));
  calls_.clear();
  click(part<Button>(card, "enableButton"));
  click(part<Button>(card, "connectionButton"));
  EXPECT_EQ(calls_, (std::vector<std::string>{"enable", "connect"}));
}

TEST_F(RemoteDeviceCardTests, DisabledButtonsDoNotCallBack) {
  auto in = inputs();
  in.actionsDisabled = true;
  in.connectionDisabled = true;
  RemoteDeviceCard* card = makeCard(in);
  click(part<Button>(card, "enableButton"));
  click(part<Button>(card, "connectionButton"));
  EXPECT_TRUE(std::none_of(calls_.begin(), calls_.end(),
                           [](const std::string& call) { return call != "select"; }));
}

TEST_F(RemoteDeviceCardTests, WithoutTitlesOnlyTheNameIsAButton) {
  auto in = inputs();
  in.enableTitle.reset();
  in.connectionTitle.reset();
  RemoteDeviceCard* card = makeCard(in);
  EXPECT_TRUE(part<Button>(card, "enableButton")->isHidden());
  EXPECT_TRUE(part<Button>(card, "connectionButton")->isHidden());
  EXPECT_FALSE(part<Button>(card, "nameButton")->isHidden());
}

TEST_F(RemoteDeviceCardTests, NameButtonCarriesToolTipLabelAndSelection) {
  auto in = inputs();
  in.selected = true;
  in.modelName = "<b>Remote</b>";
  RemoteDeviceCard* card = makeCard(in);
  auto* name = part<Button>(card, "nameButton");
  EXPECT_EQ(plainToolTip(name), QString::fromUtf8("<b>Remote</b> · Living room"));
  EXPECT_EQ(accessibilityLabel(name), "<b>Remote</b>, Living room, Buttons and voice ready");
  EXPECT_TRUE(isAccessibilitySelected(name));
  auto* checkmark = part<SymbolImage>(card, "selectedCheckmark");
  ASSERT_NE(checkmark, nullptr);
  EXPECT_TRUE(checkmark->isVisible());
  EXPECT_TRUE(isAccessibilityHidden(checkmark));
  EXPECT_EQ(part<Text>(card, "modelName")->text(), "<b>Remote</b>");  // verbatim

  in.selected = false;
  card->setInputs(in);
  EXPECT_FALSE(checkmark->isVisible());
  EXPECT_FALSE(isAccessibilitySelected(name));
}

TEST_F(RemoteDeviceCardTests, LongNamesStayOnOneLineInsideTheCard) {
  auto in = inputs();
  in.modelName = "Xiaomi Bluetooth Voice Remote With An Unusually Long Product Name";
  in.systemName = "The remote on the shelf beside the television in the living room";
  RemoteDeviceCard* card = makeCard(in);
  EXPECT_EQ(card->size(), QSize(232, 72));
  for (Text* text : {part<Text>(card, "systemName"), part<Text>(card, "modelName")}) {
    const QStringList lines = text->displayedLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QChar(0x2026)));
    EXPECT_LE(text->mapTo(card, QPoint(text->width(), 0)).x(), 232 - 11);
  }
}

TEST_F(RemoteDeviceCardTests, BatteryShowsLevelSymbolAndBadge) {
  auto in = inputs();
  in.batteryLevel = 20;
  in.powerState = RemotePowerState::charging;
  RemoteDeviceCard* card = makeCard(in);
  EXPECT_EQ(card->battery()->symbol(), "battery.25percent");
  EXPECT_EQ(card->battery()->color(), ColorSpec::system(SystemColor::orange));
  EXPECT_EQ(card->battery()->text(), "20%");
  EXPECT_TRUE(card->battery()->showsBadge());
  in.showsBattery = false;
  card->setInputs(in);
  EXPECT_TRUE(card->battery()->isHidden());
}

TEST_F(RemoteDeviceCardTests, ReducedMotionHoverChangesTheLookAtOnce) {
  auto in = inputs();
  RemoteDeviceCard* card = makeCard(in, /*reduceMotion=*/true);
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(card, &enter);
  const auto look = card->currentLook();
  EXPECT_EQ(look.fills.at(0), toQColor(K4T4TTheme::cardSurfaceHover.light));
  EXPECT_EQ(look.border, toQColor(K4T4TTheme::hoverBorder.light));
  EXPECT_DOUBLE_EQ(look.shadowRadius, 5);
}

TEST_F(RemoteDeviceCardTests, NewInputsKeepHoverAndTheStatusLine) {
  auto in = inputs();
  in.settlesTransientStatus = true;
  in.status = RemoteDeviceCardStatus::disconnected;
  RemoteDeviceCard* card = makeCard(in, true);
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(card, &enter);

  in.status = RemoteDeviceCardStatus::checking;
  card->setInputs(in);
  EXPECT_EQ(card->statusReadout()->display(),
            (RemoteDeviceCardStatusDisplay{RemoteDeviceCardStatus::connected, true}));
  EXPECT_EQ(card->statusReadout()->text(), "Connected");
  queue_.advance(lumaro::fromMilliseconds(500));
  in.batteryLevel = 40;  // another input: the window runs on
  card->setInputs(in);
  EXPECT_TRUE(card->isHovered());
  queue_.advance(lumaro::fromMilliseconds(310));
  EXPECT_EQ(card->statusReadout()->display(),
            (RemoteDeviceCardStatusDisplay{RemoteDeviceCardStatus::checking, false}));
  EXPECT_TRUE(card->statusReadout()->showsSpinner());
  EXPECT_EQ(card->statusReadout()->text(), "Checking…");
}

TEST_F(RemoteDeviceCardTests, OverrideForcesTheStatusLine) {
  auto in = inputs();
  in.status = RemoteDeviceCardStatus::connected;
  in.statusDisplayOverride = RemoteDeviceCardStatusDisplay{RemoteDeviceCardStatus::notFound, false};
  RemoteDeviceCard* card = makeCard(in);
  EXPECT_EQ(card->statusReadout()->text(), "Not found");
  EXPECT_FALSE(card->statusReadout()->showsSpinner());
}

}  // namespace
}  // namespace kestrune
