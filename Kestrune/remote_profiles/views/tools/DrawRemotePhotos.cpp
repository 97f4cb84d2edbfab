// Draws the two remote photos the mapping canvas and the connection page show, as PNG files:
// clean drawings of our own of the RC001 and RC003 voice remotes, 251 × 510 points at twice
// that in pixels, with every mapped button at its anchor of the canvas's placement table.
//
//     lumaro_draw_remote_photos <output folder>
//
// scripts/draw_remote_photos.sh builds and runs it into Kestrune/resources/.

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Kestrune/remote_profiles/views/RemoteMappingLayout.h"
#include "ViewKit/Style.h"
#include "ViewKit/Symbols.h"

namespace {

using kestrune::RemoteButton;
using kestrune::RemoteMappingLayout::kPhotoSize;
using kestrune::RemoteMappingLayout::kVoiceAnchor;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::UnitPoint;

constexpr double kScale = 2.0;

struct Palette {
  QColor bodyTop;
  QColor bodyBottom;
  QColor edge;
  QColor button;
  QColor buttonEdge;
  QColor ring;
  QColor glyph;
  QColor accentGlyph;
};

struct Model {
  std::string resource;
  Palette palette;
  double bodyWidth;  // points
  double cornerRadius;
  bool appRow;  // two extra pill buttons under the mapped ones
};

QPointF at(UnitPoint anchor) {
  return {anchor.x * kPhotoSize.width, anchor.y * kPhotoSize.height};
}

QPointF anchorOf(RemoteButton button) {
  return at(kestrune::RemoteMappingLayout::placement(button)->anchor);
}

void roundButton(QPainter& painter, const Palette& palette, QPointF centre, double radius) {
  QRadialGradient face(centre - QPointF(0, radius * 0.4), radius * 1.6);
  face.setColorAt(0, palette.button.lighter(106));
  face.setColorAt(1, palette.button);
  painter.setPen(QPen(palette.buttonEdge, 0.8));
  painter.setBrush(face);
  painter.drawEllipse(centre, radius, radius);
}

void glyph(QPainter& painter, std::string_view name, QPointF centre, double size,
           const QColor& color) {
  const QSizeF box = lumaro::viewkit::symbolSize(name, size);
  lumaro::viewkit::drawSymbol(painter,
                              QRectF(centre - QPointF(box.width() / 2, box.height() / 2), box),
                              name, size, FontWeight::semibold, color);
}

QImage drawRemote(const Model& model) {
  QImage image(static_cast<int>(kPhotoSize.width * kScale),
               static_cast<int>(kPhotoSize.height * kScale), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  image.setDevicePixelRatio(kScale);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const Palette& p = model.palette;

  // The body: a slim slab centred in the box, lit from above.
  const double centreX = kPhotoSize.width / 2;
  const QRectF body(centreX - model.bodyWidth / 2, 14, model.bodyWidth, kPhotoSize.height - 28);
  const QPainterPath bodyPath = lumaro::viewkit::continuousRoundedRect(body, model.cornerRadius);
  QLinearGradient shade(body.topLeft(), body.bottomLeft());
  shade.setColorAt(0, p.bodyTop);
  shade.setColorAt(1, p.bodyBottom);
  painter.fillPath(bodyPath, shade);
  QLinearGradient sheen(body.topLeft(), body.topRight());
  sheen.setColorAt(0, QColor(255, 255, 255, 0));
  sheen.setColorAt(0.18, QColor(255, 255, 255, 18));
  sheen.setColorAt(0.5, QColor(255, 255, 255, 0));
  painter.fillPath(bodyPath, sheen);
  painter.strokePath(bodyPath, QPen(p.edge, 1.2));

  // Microphone pinhole and status light at the top.
  painter.setPen(Qt::NoPen);
  painter.setBrush(p.bodyBottom.darker(160));
  painter.drawEllipse(QPointF(centreX, 27), 1.6, 1.6);

  // Power and voice, side by side.
  const QPointF power = anchorOf(RemoteButton::power);
  const QPointF voice = at(kVoiceAnchor);
  roundButton(painter, p, power, 13);
  glyph(painter, "power", power, 12, p.accentGlyph);
  roundButton(painter, p, voice, 13);
  glyph(painter, "mic.fill", voice, 13, p.glyph);

  // The direction ring with OK in its middle.
  const QPointF ok = anchorOf(RemoteButton::ok);
  const double ringRadius = (anchorOf(RemoteButton::right).x() - ok.x()) + 14;
  QRadialGradient ring(ok - QPointF(0, ringRadius * 0.3), ringRadius * 1.4);
  ring.setColorAt(0, p.ring.lighter(110));
  ring.setColorAt(1, p.ring);
  painter.setPen(QPen(p.buttonEdge, 0.8));
  painter.setBrush(ring);
  painter.drawEllipse(ok, ringRadius, ringRadius);
  roundButton(painter, p, ok, ringRadius * 0.42);
  glyph(painter, "chevron.up", anchorOf(RemoteButton::up), 11, p.glyph);
  glyph(painter, "chevron.down", anchorOf(RemoteButton::down), 11, p.glyph);
  glyph(painter, "chevron.left", anchorOf(RemoteButton::left), 11, p.glyph);
  glyph(painter, "chevron.right", anchorOf(RemoteButton::right), 11, p.glyph);

  // Two columns of round keys: back, home, menu on the left; volume up, down and tv on the right.
  const std::pair<RemoteButton, std::string_view> keys[] = {
      {RemoteButton::back, "arrow.uturn.backward"}, {RemoteButton::home, "house"},
      {RemoteButton::menu, "line.3.horizontal"},    {RemoteButton::volumeUp, "speaker.plus"},
      {RemoteButton::volumeDown, "speaker.minus"},  {RemoteButton::tv, "tv"},
  };
  for (const auto& [button, symbol] : keys) {
    const QPointF centre = anchorOf(button);
    roundButton(painter, p, centre, 15);
    glyph(painter, symbol, centre, 12, p.glyph);
  }

  if (model.appRow) {
    // Two shortcut keys below the mapped ones, plain pills without marks.
    for (double x : {anchorOf(RemoteButton::menu).x(), anchorOf(RemoteButton::tv).x()}) {
      const QRectF pill(x - 17, 330, 34, 17);
      painter.setPen(QPen(p.buttonEdge, 0.8));
      painter.setBrush(p.button);
      painter.drawRoundedRect(pill, 8.5, 8.5);
    }
  }

  // A small maker's mark near the bottom: an embossed ring.
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(p.bodyTop.lighter(135), 1.4));
  painter.drawEllipse(QPointF(centreX, kPhotoSize.height - 58), 7, 7);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  QGuiApplication application(argc, argv);
  const std::filesystem::path folder(argv[1]);
  const Model models[] = {
      {"RC001-remote-photo",
       {QColor(0x3a, 0x3c, 0x41), QColor(0x25, 0x26, 0x2a), QColor(0x15, 0x16, 0x18),
        QColor(0x4a, 0x4d, 0x53), QColor(0x1c, 0x1d, 0x20), QColor(0x43, 0x46, 0x4c),
        QColor(0xe6, 0xe7, 0xea), QColor(0xff, 0x6b, 0x5a)},
       112,
       38,
       false},
      {"RC003-remote-photo",
       {QColor(0xf6, 0xf7, 0xf8), QColor(0xe3, 0xe5, 0xe8), QColor(0x9a, 0x9d, 0xa3),
        QColor(0xcf, 0xd2, 0xd7), QColor(0xa3, 0xa6, 0xac), QColor(0xd8, 0xdb, 0xdf),
        QColor(0x3c, 0x3f, 0x45), QColor(0xd9, 0x3b, 0x2b)},
       118,
       50,
       true},
  };
  for (const Model& model : models) {
    const auto path = folder / (model.resource + ".png");
    if (!drawRemote(model).save(QString::fromStdString(path.string()), "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
