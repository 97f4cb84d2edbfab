#include "Kestrune/app/qt/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

namespace kestrune {

void QtPasteboard::clear() {
  QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

bool QtPasteboard::putPlainText(std::string_view text) {
  const QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(value, QClipboard::Clipboard);
  return clipboard->text(QClipboard::Clipboard) == value;
}

std::optional<std::string> QtPasteboard::plainText() const {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (data == nullptr || !data->hasText()) {
    return std::nullopt;
  }
  return data->text().toStdString();
}

}  // namespace kestrune
