#include "Kestrune/app/qt/QtAlerts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QMimeType>
#include <QPushButton>
#include <utility>
#include <vector>

namespace kestrune {

void setPlainAlertTexts(QMessageBox& box, const lumaro::platform::AlertContent& alert) {
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(alert.messageText));
  box.setInformativeText(QString::fromStdString(alert.informativeText));
  if (auto* informative = box.findChild<QLabel*>("qt_msgbox_informativelabel")) {
    informative->setTextFormat(Qt::PlainText);
  }
}

std::optional<std::size_t> QtAlerts::runModal(const lumaro::platform::AlertContent& alert) {
  QMessageBox box;
  setPlainAlertTexts(box, alert);
  // The application's own icon beside the message; the standard alert keeps the toolkit's.
  if (alert.icon == lumaro::platform::AlertIcon::application) {
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) {
      box.setIconPixmap(icon.pixmap(64, 64));
    }
  }
  std::vector<QPushButton*> buttons;
  for (const auto& title : alert.buttons) {
    buttons.push_back(box.addButton(QString::fromStdString(title), QMessageBox::ActionRole));
  }
  if (!buttons.empty()) {
    box.setDefaultButton(buttons.front());
  }
  if (alert.accessory) {
    auto* accessory = new QLabel(QString::fromStdString(alert.accessory->text), &box);
    accessory->setTextFormat(Qt::PlainText);
    accessory->setAlignment(Qt::AlignCenter);
    accessory->setAccessibleName(QString::fromStdString(alert.accessory->accessibilityLabel));
    QFont large = accessory->font();
    large.setPointSizeF(large.pointSizeF() * 2);
    accessory->setFont(large);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
      grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
    }
  }
  QMessageBox* previous = std::exchange(shown_, &box);
  dismissed_ = false;
  box.exec();
  shown_ = previous;
  if (std::exchange(dismissed_, false)) {
    return std::nullopt;
  }
  for (std::size_t index = 0; index < buttons.size(); ++index) {
    if (box.clickedButton() == buttons[index]) {
      return index;
    }
  }
  return std::nullopt;
}

void QtAlerts::dismissModal() {
  if (shown_ != nullptr) {
    dismissed_ = true;
    shown_->done(0);
  }
}

std::optional<std::filesystem::path> QtAlerts::runSavePanel(
    const lumaro::platform::SavePanelContent& panel) {
  QStringList patterns;
  for (const std::string& extension : panel.allowedExtensions) {
    patterns << QStringLiteral("*.") + QString::fromStdString(extension);
  }
  QFileDialog dialog;
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  if (!panel.title.empty()) {
    dialog.setWindowTitle(QString::fromStdString(panel.title));
  }
  if (!panel.prompt.empty()) {
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(panel.prompt));
  }
  // A read-only dialog offers no new folder.
  dialog.setOption(QFileDialog::ReadOnly, !panel.canCreateDirectories);
  dialog.selectFile(QString::fromStdString(panel.proposedName));
  if (!patterns.isEmpty()) {
    dialog.setNameFilter(patterns.join(QLatin1Char(' ')));
    dialog.setDefaultSuffix(QString::fromStdString(panel.allowedExtensions.front()));
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

std::optional<std::filesystem::path> QtAlerts::runOpenPanel(
    const lumaro::platform::OpenPanelContent& panel) {
  QStringList patterns;
  const QMimeDatabase types;
  for (const std::string& allowed : panel.allowedTypes) {
    const QString type = QString::fromStdString(allowed);
    if (type.contains(QLatin1Char('/'))) {
      patterns << types.mimeTypeForName(type).globPatterns();
    } else {
      patterns << QStringLiteral("*.") + type;
    }
  }
  QFileDialog dialog;
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setWindowTitle(QString::fromStdString(panel.title));
  if (!panel.prompt.empty()) {
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(panel.prompt));
  }
  // Qt chooses either files or a folder; a panel that lets folders be chosen takes the folder.
  if (panel.filesOnly) {
    dialog.setFileMode(panel.oneSelection ? QFileDialog::ExistingFile : QFileDialog::ExistingFiles);
  } else {
    dialog.setFileMode(QFileDialog::Directory);
  }
  if (!patterns.isEmpty()) {
    patterns.removeDuplicates();
    dialog.setNameFilter(patterns.join(QLatin1Char(' ')));
  }
  if (panel.startFolder) {
    dialog.setDirectory(QString::fromStdString(panel.startFolder->string()));
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  std::error_code error;
  std::filesystem::path chosen(dialog.selectedFiles().front().toStdString());
  std::filesystem::path resolved = std::filesystem::canonical(chosen, error);
  return error ? chosen : resolved;
}

void QtAlerts::playAlertSound() {
  QApplication::beep();
}

}  // namespace kestrune
