// Draws the remote photos the mapping canvas, the connection page and the onboarding window
// show, as PNG files: clean drawings of our own of the RC001 and RC003 voice remotes, 251 × 510
// points at twice that in pixels, with every mapped button at its anchor of the canvas's
// placement table; and of the Chromecast voice remote ("ChromecastK4T4TPhoto"), 85 × 180 points
// at four times that, since the onboarding window shows it nearly twice as large.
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
#include <string_view>
#include <tuple>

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

// A band of light across a remote's body: brightest `peak` of the way across, at `alpha`, gone
// by `end`.
struct Sheen {
  double peak;
  int alpha;
  double end;
};

// A remote's body: a rounded slab lit from above, with a sheen across it and its edge drawn.
void slab(QPainter& painter, const Palette& palette, const QRectF& body, double cornerRadius,
          Sheen light, double edgeWidth) {
  const QPainterPath bodyPath = lumaro::viewkit::continuousRoundedRect(body, cornerRadius);
  QLinearGradient shade(body.topLeft(), body.bottomLeft());
  shade.setColorAt(0, palette.bodyTop);
  shade.setColorAt(1, palette.bodyBottom);
  painter.fillPath(bodyPath, shade);
  QLinearGradient sheen(body.topLeft(), body.topRight());
  sheen.setColorAt(0, QColor(255, 255, 255, 0));
  sheen.setColorAt(light.peak, QColor(255, 255, 255, light.alpha));
  sheen.setColorAt(light.end, QColor(255, 255, 255, 0));
  painter.fillPath(bodyPath, sheen);
  painter.strokePath(bodyPath, QPen(palette.edge, edgeWidth));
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
  slab(painter, p,
       QRectF(centreX - model.bodyWidth / 2, 14, model.bodyWidth, kPhotoSize.height - 28),
       model.cornerRadius, {0.18, 18, 0.5}, 1.2);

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

// The Chromecast voice remote: a slim pebble with its direction ring at the top, four round keys
// in two rows under it, two plain shortcut keys and the power and input keys near the bottom.
QImage drawChromecastRemote() {
  constexpr QSizeF kSize(85, 180);
  constexpr double kChromecastScale = 4.0;
  const Palette p{QColor(0xf7, 0xf7, 0xf5), QColor(0xe6, 0xe6, 0xe2), QColor(0xb4, 0xb4, 0xae),
                  QColor(0xee, 0xee, 0xea), QColor(0xc4, 0xc4, 0xbe), QColor(0xe9, 0xe9, 0xe5),
                  QColor(0x4a, 0x4c, 0x50), QColor(0xd9, 0x3b, 0x2b)};
  QImage image(static_cast<int>(kSize.width() * kChromecastScale),
               static_cast<int>(kSize.height() * kChromecastScale),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  image.setDevicePixelRatio(kChromecastScale);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);

  const double centreX = kSize.width() / 2;
  slab(painter, p, QRectF(centreX - 23, 3, 46, kSize.height() - 6), 23, {0.2, 60, 0.55}, 0.7);

  // The direction ring with its select key, marked by four small dots.
  const QPointF ring(centreX, 36);
  constexpr double kRingRadius = 17.5;
  QRadialGradient ringFace(ring - QPointF(0, 6), kRingRadius * 1.5);
  ringFace.setColorAt(0, p.ring.lighter(104));
  ringFace.setColorAt(1, p.ring.darker(103));
  painter.setPen(QPen(p.buttonEdge, 0.6));
  painter.setBrush(ringFace);
  painter.drawEllipse(ring, kRingRadius, kRingRadius);
  roundButton(painter, p, ring, 7.5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(p.buttonEdge);
  for (const QPointF& offset : {QPointF(0, -13), QPointF(0, 13), QPointF(-13, 0), QPointF(13, 0)}) {
    painter.drawEllipse(ring + offset, 0.9, 0.9);
  }

  // Back and voice, home and mute.
  const double left = centreX - 11;
  const double right = centreX + 11;
  const std::tuple<QPointF, std::string_view, double> keys[] = {
      {{left, 70}, "arrow.uturn.backward", 6},
      {{right, 70}, "mic.fill", 6.5},
      {{left, 90}, "house", 6},
      {{right, 90}, "speaker.slash", 6},
  };
  for (const auto& [centre, symbol, size] : keys) {
    roundButton(painter, p, centre, 7);
    glyph(painter, symbol, centre, size, p.glyph);
  }

  // Two shortcut keys without marks.
  for (double x : {left, right}) {
    const QRectF pill(x - 8, 112, 16, 8);
    painter.setPen(QPen(p.buttonEdge, 0.6));
    painter.setBrush(p.button);
    painter.drawRoundedRect(pill, 4, 4);
  }

  // Power and input, small, near the bottom.
  const QPointF power(left, 150);
  const QPointF input(right, 150);
  roundButton(painter, p, power, 5.5);
  glyph(painter, "power", power, 5, p.accentGlyph);
  roundButton(painter, p, input, 5.5);
  glyph(painter, "tv", input, 5, p.glyph);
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
  const auto write = [&folder](const QImage& image, const std::string& resource) {
    const auto path = folder / (resource + ".png");
    if (!image.save(QString::fromStdString(path.string()), "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
  };
  for (const Model& model : models) {
    if (!write(drawRemote(model), model.resource)) {
      return 1;
    }
  }
  return write(drawChromecastRemote(), "ChromecastK4T4TPhoto") ? 0 : 1;
}
