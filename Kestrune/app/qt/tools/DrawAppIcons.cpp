// Draws the application icons the icon catalogue offers, as 512 × 512 PNG files of our own:
// "standard" (a remote sending its voice, on a rounded tile) and "faceted-duck" (a duck of
// flat facets, drawn to the canvas's edge; the catalogue shrinks it to leave a margin).
//
//     lumaro_draw_app_icons <resource folder>
//
// scripts/draw_app_icons.sh builds and runs it into Kestrune/resources/AppIcons/.

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace {

constexpr int kSide = 512;

QImage transparentCanvas() {
  QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

void tile(QPainter& painter, QRectF bounds, QColor top, QColor bottom, double radius) {
  QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
  gradient.setColorAt(0, top);
  gradient.setColorAt(1, bottom);
  QPainterPath path;
  path.addRoundedRect(bounds, radius, radius);
  painter.fillPath(path, gradient);
}

QImage standardIcon() {
  QImage image = transparentCanvas();
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  tile(painter, QRectF(40, 40, 432, 432), QColor(0x2B, 0x6F, 0xE8), QColor(0x5B, 0x3C, 0xC4), 96);

  // The remote, tilted a little, with its voice button.
  painter.save();
  painter.translate(210, 262);
  painter.rotate(-12);
  QPainterPath body;
  body.addRoundedRect(QRectF(-52, -150, 104, 300), 52, 52);
  painter.fillPath(body, QColor(0xF4, 0xF6, 0xFB));
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x2B, 0x6F, 0xE8));
  painter.drawEllipse(QPointF(0, -88), 26, 26);
  painter.setBrush(QColor(0xC9, 0xD2, 0xE6));
  for (double y : {-20.0, 30.0, 80.0}) {
    painter.drawEllipse(QPointF(0, y), 14, 14);
  }
  painter.restore();

  // Its voice going out.
  QPen wave(QColor(0xF4, 0xF6, 0xFB), 18, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(wave);
  painter.setBrush(Qt::NoBrush);
  for (int ring = 0; ring < 3; ++ring) {
    const double radius = 52 + ring * 42;
    painter.drawArc(
        QRectF(QPointF(258, 150) - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)),
        -40 * 16, 80 * 16);
  }
  return image;
}

void facet(QPainter& painter, QColor colour, std::initializer_list<QPointF> points) {
  painter.setBrush(colour);
  painter.drawPolygon(QPolygonF(QList<QPointF>(points)));
}

QImage facetedDuckIcon() {
  QImage image = transparentCanvas();
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  tile(painter, QRectF(0, 0, kSide, kSide), QColor(0x1E, 0x9B, 0xC8), QColor(0x12, 0x5E, 0x8C),
       110);
  painter.setPen(Qt::NoPen);
  QPainterPath inside;
  inside.addRoundedRect(QRectF(0, 0, kSide, kSide), 110, 110);
  painter.setClipPath(inside);
  // Water.
  facet(painter, QColor(0x16, 0x7A, 0xA8), {{0, 400}, {512, 380}, {512, 512}, {0, 512}});
  // Body.
  facet(painter, QColor(0xF7, 0xC9, 0x48), {{96, 300}, {250, 250}, {220, 400}});
  facet(painter, QColor(0xF2, 0xB6, 0x2E), {{250, 250}, {400, 300}, {220, 400}});
  facet(painter, QColor(0xE3, 0x9F, 0x1F), {{400, 300}, {360, 400}, {220, 400}});
  facet(painter, QColor(0xFB, 0xD9, 0x6A), {{96, 300}, {150, 250}, {250, 250}});
  facet(painter, QColor(0xD9, 0x8E, 0x18), {{96, 300}, {220, 400}, {130, 380}});
  // Wing.
  facet(painter, QColor(0xE8, 0xA6, 0x22), {{190, 300}, {320, 290}, {250, 350}});
  facet(painter, QColor(0xF5, 0xBF, 0x3A), {{190, 300}, {250, 350}, {200, 345}});
  // Head and neck.
  facet(painter, QColor(0xE8, 0xA6, 0x22), {{250, 250}, {300, 240}, {400, 300}});
  facet(painter, QColor(0xF2, 0xB6, 0x2E), {{300, 240}, {380, 262}, {400, 300}});
  facet(painter, QColor(0xF7, 0xC9, 0x48), {{300, 250}, {330, 150}, {380, 270}});
  facet(painter, QColor(0xFB, 0xD9, 0x6A), {{330, 150}, {390, 120}, {410, 190}});
  facet(painter, QColor(0xF2, 0xB6, 0x2E), {{330, 150}, {410, 190}, {380, 270}});
  facet(painter, QColor(0xE3, 0x9F, 0x1F), {{390, 120}, {440, 160}, {410, 190}});
  // Beak.
  facet(painter, QColor(0xF0, 0x6A, 0x2A), {{410, 165}, {470, 180}, {415, 195}});
  facet(painter, QColor(0xD9, 0x55, 0x1E), {{415, 195}, {470, 180}, {455, 200}});
  // Eye.
  painter.setBrush(QColor(0x1B, 0x24, 0x33));
  painter.drawEllipse(QPointF(392, 158), 9, 9);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: lumaro_draw_app_icons <resource folder>\n");
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::path(argv[1]) / "AppIcons";
  std::filesystem::create_directories(folder);
  for (const auto& [name, image] :
       {std::pair{"standard", standardIcon()}, std::pair{"faceted-duck", facetedDuckIcon()}}) {
    const auto file = folder / (std::string(name) + ".png");
    if (!image.save(QString::fromStdString(file.string()), "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
