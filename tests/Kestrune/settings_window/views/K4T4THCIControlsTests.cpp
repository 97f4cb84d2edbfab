// The Chromecast remote's HCI button panel as built: nothing without the channel candidate; the
// switch, which passes its new value on and writes nothing itself, disabled only while the
// channel cannot be used and the switch is off; the status line; and the authorize button, whose
// click reads the inputs again and does nothing once they no longer allow it.

#include "Kestrune/settings_window/views/K4T4THCIControls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Text.h"
#include "ViewKit/Toggle.h"
#include "tests/support/TestTextTable.h"

namespace kestrune {
namespace {

using lumaro::viewkit::Button;
using lumaro::viewkit::Text;
using lumaro::viewkit::Toggle;

class K4T4THCIControlsTest : public ::testing::Test {
 protected:
  // Reads the test's inputs and records what the panel asks.
  class RecordingChannel final : public K4T4THCIControlsChannel {
   public:
    explicit RecordingChannel(K4T4THCIControlsTest& test) : test_(test) {}
    K4T4THCIControlsInputs read() const override { return test_.inputs_; }
    void setEnabled(bool enabled) override { test_.switched_.push_back(enabled); }
    void authorize() override { ++test_.authorizations_; }

   private:
    K4T4THCIControlsTest& test_;
  };

  // The panel over the inputs as they are when it is built; the test may change them after.
  QWidget* build() {
    host_ = std::make_unique<QWidget>();
    QWidget* panel =
        makeK4T4THCIControls(std::make_unique<RecordingChannel>(*this), texts_, host_.get());
    if (panel != nullptr) {
      panel->resize(360, panel->heightForWidth(360) > 0 ? panel->heightForWidth(360)
                                                        : panel->sizeHint().height());
      panel->show();
      QApplication::processEvents();
    }
    return panel;
  }
  Toggle* toggle(QWidget* panel) { return panel->findChild<Toggle*>("chromecast.hci.toggle"); }
  Button* authorize(QWidget* panel) {
    return panel->findChild<Button*>("chromecast.hci.authorize");
  }

  K4T4THCIControlsInputs inputs_{.candidate = true,
                                 .enabled = false,
                                 .canUse = true,
                                 .requested = false,
                                 .status = K4T4THCIStatus::paused};
  test::TestTextTable texts_{{"k4t4t.hci.enabled", "HCI buttons"},
                             {"k4t4t.hci.status.paused", "Paused"},
                             {"k4t4t.hci.status.disabled", "Off"},
                             {"k4t4t.hci.authorize", "Authorize"}};
  std::vector<bool> switched_;
  int authorizations_ = 0;
  std::unique_ptr<QWidget> host_;
};

TEST_F(K4T4THCIControlsTest, withoutTheCandidateThereIsNoPanel) {
  inputs_.candidate = false;
  inputs_.enabled = true;
  EXPECT_EQ(build(), nullptr);
}

TEST_F(K4T4THCIControlsTest, theSwitchPassesItsNewValueOnAndWritesNothingItself) {
  QWidget* panel = build();
  ASSERT_NE(panel, nullptr);
  Toggle* control = toggle(panel);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(lumaro::viewkit::accessibilityIdentifier(control), "chromecast.hci.toggle");
  EXPECT_EQ(control->toggleStyle(), lumaro::viewkit::ToggleStyle::switchStyle);
  EXPECT_EQ(panel->findChild<Text*>("label")->text(), "HCI buttons");
  EXPECT_EQ(panel->findChild<Text*>("status")->text(), "Paused");
  EXPECT_EQ(authorize(panel), nullptr) << "off: nothing to authorize";

  QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
  EXPECT_EQ(switched_, std::vector<bool>{true});
  EXPECT_FALSE(control->isOn()) << "the stored switch is the coordinator's to change";
}

TEST_F(K4T4THCIControlsTest, anUnusableChannelDisablesOnlyASwitchThatIsOff) {
  inputs_.canUse = false;
  inputs_.status = K4T4THCIStatus::disabled;
  QWidget* panel = build();
  Toggle* control = toggle(panel);
  EXPECT_FALSE(control->isEnabled());
  EXPECT_EQ(panel->findChild<Text*>("status")->text(), "Off") << "the status still shows";
  QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
  EXPECT_TRUE(switched_.empty());

  // On, it can always be turned off; the authorize stays away.
  inputs_.enabled = true;
  panel = build();
  control = toggle(panel);
  EXPECT_TRUE(control->isEnabled());
  EXPECT_EQ(authorize(panel), nullptr);
  QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
  EXPECT_EQ(switched_, std::vector<bool>{false});
}

TEST_F(K4T4THCIControlsTest, theAuthorizeChecksItsConditionsAgainAtTheClick) {
  struct Case {
    const char* name;
    void (*change)(K4T4THCIControlsInputs&);
    int authorizations;
  };
  const Case cases[] = {
      {"unchanged", [](K4T4THCIControlsInputs&) {}, 1},
      {"the switch turned off", [](K4T4THCIControlsInputs& in) { in.enabled = false; }, 0},
      {"the channel became unusable", [](K4T4THCIControlsInputs& in) { in.canUse = false; }, 0},
      {"a start was requested", [](K4T4THCIControlsInputs& in) { in.requested = true; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    inputs_.enabled = true;
    inputs_.canUse = true;
    inputs_.requested = false;
    authorizations_ = 0;
    QWidget* panel = build();
    Button* button = authorize(panel);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(lumaro::viewkit::accessibilityIdentifier(button), "chromecast.hci.authorize");
    EXPECT_EQ(button->controlSize(), lumaro::viewkit::ControlSize::small);
    c.change(inputs_);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    EXPECT_EQ(authorizations_, c.authorizations);
  }
}

}  // namespace
}  // namespace kestrune
