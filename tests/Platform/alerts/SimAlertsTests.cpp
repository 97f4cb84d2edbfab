#include "Platform/alerts/sim/SimAlerts.h"

#include <gtest/gtest.h>

namespace lumaro::platform {
namespace {

AlertContent pairingAlert() {
  return AlertContent{
      .messageText = "Allow Phone?",
      .informativeText = "Check the code.",
      .buttons = {"Allow", "Deny"},
      .accessory = AlertAccessory{.text = "1 2 3 4", .accessibilityLabel = "Code 1234"},
  };
}

TEST(SimAlerts, AnswersAsScriptedAndRecordsWhatItShowed) {
  SimAlerts alerts;
  alerts.answerNext(1);
  alerts.answerNext(0);
  EXPECT_EQ(alerts.runModal(pairingAlert()), 1u);
  EXPECT_EQ(alerts.runModal(AlertContent{.messageText = "Install?",
                                         .informativeText = "",
                                         .buttons = {"Get", "Cancel"},
                                         .accessory = std::nullopt}),
            0u);
  EXPECT_EQ(alerts.runModal(pairingAlert()), std::nullopt) << "unscripted: dismissed";
  ASSERT_EQ(alerts.shown().size(), 3u);
  EXPECT_EQ(alerts.shown()[0], pairingAlert());
  EXPECT_EQ(alerts.shown()[1].messageText, "Install?");
  EXPECT_FALSE(alerts.isShowing());
}

TEST(SimAlerts, ADismissalWhileShownEndsTheRunWithoutAnAnswer) {
  SimAlerts alerts;
  alerts.dismissModal();  // nothing is shown: nothing to end
  alerts.answerNext(0);
  bool sawItShown = false;
  alerts.whileNextShown([&] {
    sawItShown = alerts.isShowing();
    alerts.dismissModal();
  });
  EXPECT_EQ(alerts.runModal(pairingAlert()), std::nullopt);
  EXPECT_TRUE(sawItShown);
  EXPECT_EQ(alerts.runModal(pairingAlert()), 0u) << "the scripted answer waits for the next run";
}

TEST(SimAlerts, AnAnswerPastTheLastButtonReadsAsDismissed) {
  SimAlerts alerts;
  alerts.answerNext(2);
  EXPECT_EQ(alerts.runModal(pairingAlert()), std::nullopt);
}

TEST(SimAlerts, ASavePanelAnswersTheScriptedLocationOrCancels) {
  SimAlerts alerts;
  const SavePanelContent panel{.proposedName = "Recording 2026-12-15",
                               .allowedExtensions = {"m4a"}};
  alerts.answerNextSavePanel(std::filesystem::path("/exports/take.m4a"));
  EXPECT_EQ(alerts.runSavePanel(panel), std::filesystem::path("/exports/take.m4a"));
  EXPECT_EQ(alerts.runSavePanel(panel), std::nullopt) << "unscripted: cancelled";
  EXPECT_EQ(alerts.savePanels(), (std::vector<SavePanelContent>{panel, panel}));
  EXPECT_TRUE(alerts.shown().empty());
}

TEST(SimAlerts, AnOpenPanelAnswersTheScriptedLocationOrCancelsAndIsRecorded) {
  SimAlerts alerts;
  const OpenPanelContent panel{.title = "Choose an application",
                               .prompt = "Choose",
                               .allowedTypes = {"desktop"},
                               .filesOnly = true,
                               .oneSelection = true};
  alerts.answerNextOpenPanel(std::nullopt);
  alerts.answerNextOpenPanel(std::filesystem::path("/usr/share/applications/editor.desktop"));
  EXPECT_EQ(alerts.runOpenPanel(panel), std::nullopt) << "scripted cancel";
  EXPECT_EQ(alerts.runOpenPanel(panel),
            std::filesystem::path("/usr/share/applications/editor.desktop"));
  EXPECT_EQ(alerts.runOpenPanel(panel), std::nullopt) << "unscripted: cancelled";
  EXPECT_EQ(alerts.openPanels(), (std::vector<OpenPanelContent>{panel, panel, panel}));
  EXPECT_TRUE(alerts.savePanels().empty());
  EXPECT_TRUE(alerts.shown().empty());
}

}  // namespace
}  // namespace lumaro::platform
