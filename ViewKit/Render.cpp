#include "ViewKit/Render.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPainter>
#include <QWidget>
#include <cmath>

namespace lumaro::viewkit {

QImage renderWidget(QWidget* widget, double scale, const QColor& background) {
  if (!widget->isVisible()) {
    widget->setAttribute(Qt::WA_DontShowOnScreen, true);
    widget->show();
  }
  if (widget->layout() != nullptr) {
    widget->layout()->activate();
  }
  // Posted events only (polish, layout, updates): no timer gets a turn, so the image does not
  // depend on how long rendering took, and an animation shows its first frame.
  QCoreApplication::sendPostedEvents();
  const QSize size = widget->size();
  QImage image(static_cast<int>(std::ceil(size.width() * scale)),
               static_cast<int>(std::ceil(size.height() * scale)),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(background);
  widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

bool writePng(const QImage& image, const std::filesystem::path& path) {
  return image.save(QString::fromStdString(path.string()), "PNG");
}

}  // namespace lumaro::viewkit
