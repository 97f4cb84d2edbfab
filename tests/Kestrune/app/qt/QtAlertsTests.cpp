// The alerts over Qt Widgets, offscreen: the button the user chose by its index, a dismissed
// run without one, and the accessory shown under the message.

#include "Kestrune/app/qt/QtAlerts.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "tests/support/TemporaryFolder.h"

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

TEST(QtAlertsTest, anAlertOfTheApplicationShowsItsIcon) {
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::red);
  const QIcon previous = QApplication::windowIcon();
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
  QtAlerts alerts;
  for (const auto icon :
       {lumaro::platform::AlertIcon::standard, lumaro::platform::AlertIcon::application}) {
    bool shown = false;
    whenShown([&](QMessageBox& box) {
      shown = !box.iconPixmap().isNull();
      box.buttons().front()->click();
    });
    AlertContent alert{"Recording saved", "", {"OK"}, {}};
    alert.icon = icon;
    EXPECT_EQ(alerts.runModal(alert), std::optional<std::size_t>(0));
    EXPECT_EQ(shown, icon == lumaro::platform::AlertIcon::application);
  }
  QApplication::setWindowIcon(previous);
}

TEST(QtAlertsTest, theSavePanelProposesTheNameAndAddsTheExtension) {
  QtAlerts alerts;
  lumaro::test::TemporaryFolder folder;
  const QString chosen = QString::fromStdString((folder.path() / "voice note").string());
  QString proposed;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    proposed = dialog->selectedFiles().value(0);
    dialog->selectFile(chosen);
    QMetaObject::invokeMethod(dialog, "accept");
  });
  const auto saved =
      alerts.runSavePanel({.proposedName = "Recording 1.m4a", .allowedExtensions = {"m4a"}});
  EXPECT_TRUE(proposed.endsWith("Recording 1.m4a")) << proposed.toStdString();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, folder.path() / "voice note.m4a");

  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_EQ(alerts.runSavePanel({.proposedName = "Recording 1.m4a", .allowedExtensions = {"m4a"}}),
            std::nullopt);
}

TEST(QtAlertsTest, theSavePanelShowsItsTitleAndPromptAndMayForbidNewFolders) {
  QtAlerts alerts;
  for (const bool canCreateDirectories : {true, false}) {
    QString title;
    QString prompt;
    bool readOnly = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      title = dialog->windowTitle();
      prompt = dialog->labelText(QFileDialog::Accept);
      readOnly = dialog->testOption(QFileDialog::ReadOnly);
      dialog->reject();
    });
    const lumaro::platform::SavePanelContent panel{.proposedName = "backup.lumaro",
                                                   .allowedExtensions = {"lumaro"},
                                                   .title = "Export Configuration",
                                                   .prompt = "Export",
                                                   .canCreateDirectories = canCreateDirectories};
    EXPECT_EQ(alerts.runSavePanel(panel), std::nullopt);
    EXPECT_EQ(title, "Export Configuration");
    EXPECT_EQ(prompt, "Export");
    EXPECT_EQ(readOnly, !canCreateDirectories);
  }
}

TEST(QtAlertsTest, theOpenPanelShowsItsTextsAndTypesAndAnswersTheChosenFile) {
  QtAlerts alerts;
  lumaro::test::TemporaryFolder folder;
  for (const char* name : {"editor.desktop", "notes.txt"}) {
    std::ofstream(folder.path() / name) << "[Desktop Entry]\n";
  }
  std::filesystem::create_symlink(folder.path() / "editor.desktop", folder.path() / "link.desktop");
  const lumaro::platform::OpenPanelContent panel{.title = "Choose an application",
                                                 .prompt = "Choose",
                                                 .allowedTypes = {"json", "application/x-desktop"},
                                                 .filesOnly = true,
                                                 .oneSelection = true};
  QString title;
  QString prompt;
  QStringList filters;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    prompt = dialog->labelText(QFileDialog::Accept);
    filters = dialog->nameFilters();
    mode = dialog->fileMode();
    dialog->selectFile(QString::fromStdString((folder.path() / "link.desktop").string()));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  EXPECT_EQ(alerts.runOpenPanel(panel),
            std::filesystem::canonical(folder.path() / "editor.desktop"))
      << "a link answers what it names";
  EXPECT_EQ(title, "Choose an application");
  EXPECT_EQ(prompt, "Choose");
  EXPECT_EQ(mode, QFileDialog::ExistingFile);
  ASSERT_EQ(filters.size(), 1);
  EXPECT_TRUE(filters.front().contains("*.json")) << filters.front().toStdString();
  EXPECT_TRUE(filters.front().contains("*.desktop")) << filters.front().toStdString();

  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_EQ(alerts.runOpenPanel(panel), std::nullopt);
}

TEST(QtAlertsTest, theOpenPanelStartsInItsStartFolder) {
  QtAlerts alerts;
  lumaro::test::TemporaryFolder folder;
  lumaro::platform::OpenPanelContent panel{.title = "Choose an application",
                                           .prompt = "Choose",
                                           .allowedTypes = {"application/x-desktop"},
                                           .startFolder = folder.path()};
  QString shown;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    shown = dialog->directory().absolutePath();
    dialog->reject();
  });
  EXPECT_EQ(alerts.runOpenPanel(panel), std::nullopt);
  EXPECT_EQ(shown.toStdString(), folder.path().string());
}

}  // namespace
}  // namespace kestrune
