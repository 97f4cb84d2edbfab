#include "Kestrune/app/qt/QtAppIcons.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <optional>

namespace kestrune {

namespace {

constexpr int kEmptyIconSide = 512;

std::optional<QImage> loadAppIcon(const std::filesystem::path& resourceFolder,
                                  std::string_view resourceName) {
  const auto file = resourceFolder / kAppIconResourceFolder / (std::string(resourceName) + ".png");
  QImage image;
  if (resourceFolder.empty() || !image.load(QString::fromStdString(file.string()), "PNG")) {
    return std::nullopt;
  }
  return image;
}

QImage currentOrEmptyApplicationIcon() {
  const QIcon current = QApplication::windowIcon();
  if (!current.isNull()) {
    const QImage image = current.pixmap(kEmptyIconSide, kEmptyIconSide).toImage();
    if (!image.isNull()) {
      return image;
    }
  }
  QImage empty(kEmptyIconSide, kEmptyIconSide, QImage::Format_ARGB32_Premultiplied);
  empty.fill(Qt::transparent);
  return empty;
}

}  // namespace

QImage applicationIconImage(const QImage& image, double contentScale) {
  const double scale = clampedAppIconContentScale(contentScale);
  if (scale >= 1) {
    return image;
  }
  QImage canvas(image.size(), QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(image.devicePixelRatio());
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setOpacity(1);
  const QRectF bounds(QPointF(0, 0), image.deviceIndependentSize());
  QRectF target(0, 0, bounds.width() * scale, bounds.height() * scale);
  target.moveCenter(bounds.center());
  painter.drawImage(target, image);
  return canvas;
}

AppIconCatalog<QImage> liveAppIconCatalog(const std::filesystem::path& resourceFolder) {
  return AppIconCatalog<QImage>::live(
      [&resourceFolder](std::string_view name) { return loadAppIcon(resourceFolder, name); },
      &currentOrEmptyApplicationIcon, &applicationIconImage);
}

void applyApplicationIconImage(const QImage& image) {
  const QIcon icon(QPixmap::fromImage(image));
  QApplication::setWindowIcon(icon);
  for (QWidget* window : QApplication::topLevelWidgets()) {
    window->setWindowIcon(icon);
  }
}

std::unique_ptr<QtAppIconController> makeAppIconController(
    const std::filesystem::path& resourceFolder) {
  return std::make_unique<QtAppIconController>(liveAppIconCatalog(resourceFolder),
                                               &applyApplicationIconImage);
}

}  // namespace kestrune
