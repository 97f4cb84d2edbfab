#include "Kestrune/app/qt/QtStatusItemIcon.h"

#include <QPainter>
#include <string>

#include "Kestrune/app/views/StatusItemLook.h"
#include "ViewKit/Style.h"
#include "ViewKit/Symbols.h"

namespace kestrune {

std::optional<QImage> statusItemIcon(StatusItemPresentation presentation,
                                     const std::optional<std::filesystem::path>& resourceFolder,
                                     double alpha, const QColor& templateColor,
                                     double devicePixelRatio) {
  const StatusItemLook look = statusItemLook(presentation);
  const int edge = static_cast<int>(kStatusItemIconPoints * devicePixelRatio + 0.5);
  QImage shape;
  if (resourceFolder) {
    const auto file = *resourceFolder / (std::string(look.imageName) + ".png");
    shape.load(QString::fromStdString(file.string()));
  }
  if (shape.isNull()) {
    if (!lumaro::viewkit::hasSymbol(look.symbolName)) {
      return std::nullopt;
    }
    shape = lumaro::viewkit::symbolImage(look.symbolName, kStatusItemIconPoints,
                                         lumaro::viewkit::FontWeight::regular, Qt::black,
                                         devicePixelRatio);
  }
  QImage icon(edge, edge, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  {
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage scaled = shape.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(QPointF((edge - scaled.width()) / 2.0, (edge - scaled.height()) / 2.0),
                      scaled);
    // The shape keeps its coverage and takes the colour: the tint, or the panel's text colour
    // for a template.
    const QColor fill = look.tint ? lumaro::viewkit::toQColor(lumaro::viewkit::resolve(
                                        lumaro::viewkit::ColorSpec::system(*look.tint),
                                        lumaro::viewkit::Appearance::light))
                                  : templateColor;
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(icon.rect(), fill);
  }
  const double opacity = alpha * (look.appearsDisabled ? kStatusItemDimmedOpacity : 1.0);
  if (opacity < 1.0) {
    QImage faded(icon.size(), QImage::Format_ARGB32_Premultiplied);
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(opacity);
    painter.drawImage(0, 0, icon);
    painter.end();
    icon = faded;
  }
  icon.setDevicePixelRatio(devicePixelRatio);
  return icon;
}

}  // namespace kestrune
