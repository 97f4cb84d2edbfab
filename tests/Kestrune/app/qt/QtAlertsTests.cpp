// The alerts over Qt Widgets, offscreen: the button the user chose by its index, a dismissed
// run without one, and the accessory shown under the message.

#include "Kestrune/app/qt/QtAlerts.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace kestrune {
namespace {

using lumaro::platform::AlertContent;

// Runs `act` on the alert box once it is shown.
void whenShown(std::function<void(QMessageBox&)> act) {
  QTimer::singleShot(0, [act = std::move(act)] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    act(*box);
  });
}

TEST(QtAlertsTest, theChosenButtonIsAnsweredByItsIndex) {
  QtAlerts alerts;
  whenShown([](QMessageBox& box) {
    for (QAbstractButton* button : box.buttons()) {
      if (button->text() == "Deny") {
        button->click();
      }
    }
  });
  EXPECT_EQ(alerts.runModal({"Allow the phone?", "It asks to connect.", {"Allow", "Deny"}, {}}),
            std::optional<std::size_t>(1));
}

TEST(QtAlertsTest, aDismissedRunHasNoAnswerAndTheAccessoryIsShown) {
  QtAlerts alerts;
  bool accessoryShown = false;
  whenShown([&](QMessageBox& box) {
    for (const QLabel* label : box.findChildren<QLabel*>()) {
      accessoryShown = accessoryShown || label->text() == "4821";
    }
    alerts.dismissModal();
  });
  const AlertContent alert{"Pair the web remote",
                           "Enter the code.",
                           {"Cancel"},
                           lumaro::platform::AlertAccessory{"4821", "code 4 8 2 1"}};
  EXPECT_EQ(alerts.runModal(alert), std::nullopt);
  EXPECT_TRUE(accessoryShown);
  // Nothing is shown now: dismissing does nothing.
  alerts.dismissModal();
  alerts.playAlertSound();
}

}  // namespace
}  // namespace kestrune
