// Draws the status item's two images as PNG files: "StatusIconTemplate" (a remote sending, the
// idle and connected states) and "StatusIconActiveTemplate" (a microphone, while voice
// streams). Both are black shapes on transparency, 18 × 18 points at twice that in pixels: the
// shell colours them as templates or fills them with a warning tint.
//
//     lumaro_draw_status_icons <output folder>
//
// scripts/draw_status_icons.sh builds and runs it into Kestrune/resources/.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "Kestrune/app/views/StatusItemLook.h"

namespace {

constexpr double kScale = 2.0;

// A transparent icon with the drawing in points, in black.
QImage drawIcon(const std::function<void(QPainter&, const QPen&)>& draw) {
  const int edge = static_cast<int>(kestrune::kStatusItemIconPoints * kScale);
  QImage image(edge, edge, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(kScale, kScale);
  draw(painter, QPen(Qt::black, 1.5, Qt::SolidLine, Qt::RoundCap));
  return image;
}

// A slim remote, its voice key and two waves leaving its top right.
QImage idleIcon() {
  return drawIcon([](QPainter& painter, const QPen& pen) {
    QPainterPath body;
    body.addRoundedRect(QRectF(3.5, 5, 6, 12), 3, 3);
    QPainterPath key;
    key.addEllipse(QPointF(6.5, 8.5), 1.4, 1.4);
    painter.fillPath(body.subtracted(key), Qt::black);
    painter.setPen(pen);
    for (const double radius : {4.0, 7.0}) {
      painter.drawArc(QRectF(9 - radius, 6 - radius, radius * 2, radius * 2), 10 * 16, 70 * 16);
    }
  });
}

// A microphone capsule on its stand.
QImage activeIcon() {
  return drawIcon([](QPainter& painter, const QPen& pen) {
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(6, 1.5, 6, 10), 3, 3);
    painter.fillPath(capsule, Qt::black);
    painter.setPen(pen);
    painter.drawArc(QRectF(3.5, 4, 11, 10.5), 180 * 16, 180 * 16);
    painter.drawLine(QPointF(9, 14.5), QPointF(9, 16.5));
    painter.drawLine(QPointF(6, 16.5), QPointF(12, 16.5));
  });
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: lumaro_draw_status_icons <output folder>\n");
    return 2;
  }
  const std::filesystem::path folder(argv[1]);
  const struct {
    const char* name;
    QImage image;
  } icons[] = {{"StatusIconTemplate", idleIcon()}, {"StatusIconActiveTemplate", activeIcon()}};
  for (const auto& icon : icons) {
    const auto file = folder / (std::string(icon.name) + ".png");
    if (!icon.image.save(QString::fromStdString(file.string()), "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
