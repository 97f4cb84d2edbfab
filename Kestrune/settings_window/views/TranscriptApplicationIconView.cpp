#include "Kestrune/settings_window/views/TranscriptApplicationIconView.h"

#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <type_traits>
#include <variant>

#include "Kestrune/settings_window/TranscriptApplicationIconCache.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/Symbols.h"

namespace kestrune {

namespace {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::SystemColor;

// Theme icons are drawn at this many pixels a side, enough for a 32-point frame at scale 2.
constexpr int kThemeIconPixels = 64;

std::string keyOf(const lumaro::platform::ApplicationIcon& icon) {
  return std::visit(
      [](const auto& reference) -> std::string {
        using Kind = std::decay_t<decltype(reference)>;
        if constexpr (std::is_same_v<Kind, lumaro::platform::ApplicationIconFile>) {
          return "file:" + reference.path.string();
        } else {
          return "theme:" + reference.name;
        }
      },
      icon);
}

}  // namespace

QImage applicationIconPixels(const lumaro::platform::ApplicationIcon& icon) {
  if (const auto* file = std::get_if<lumaro::platform::ApplicationIconFile>(&icon)) {
    QImageReader reader(QString::fromStdString(file->path.string()));
    return reader.read();
  }
  const QIcon themed = QIcon::fromTheme(
      QString::fromStdString(std::get<lumaro::platform::ApplicationIconName>(icon).name));
  if (themed.isNull()) {
    return {};
  }
  return themed.pixmap(kThemeIconPixels, kThemeIconPixels).toImage();
}

std::optional<QImage> TranscriptApplicationIconImages::image(std::string_view bundleIdentifier) {
  const auto icon = icons_.icon(bundleIdentifier);
  if (!icon) {
    return std::nullopt;
  }
  std::string key = keyOf(*icon);
  if (const auto found = images_.find(key); found != images_.end()) {
    return found->second;
  }
  QImage pixels = applicationIconPixels(*icon);
  if (pixels.isNull()) {
    return std::nullopt;
  }
  images_.emplace(std::move(key), pixels);
  return pixels;
}

TranscriptApplicationIconView::TranscriptApplicationIconView(
    TranscriptApplicationIconImages& images, const std::string& bundleIdentifier, double size,
    QWidget* parent)
    : TranscriptApplicationIconView(images.image(bundleIdentifier), size, parent) {}

TranscriptApplicationIconView::TranscriptApplicationIconView(std::optional<QImage> image,
                                                             double size, QWidget* parent)
    : QWidget(parent), size_(size), image_(std::move(image)) {
  lumaro::viewkit::setFixedFrame(this, size, size);
  lumaro::viewkit::setAccessibilityHidden(this, true);
}

void TranscriptApplicationIconView::setImage(std::optional<QImage> image) {
  image_ = std::move(image);
  update();
}

void TranscriptApplicationIconView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF frame(0, 0, size_, size_);
  if (image_) {
    // Scaled to fit, centred.
    QSizeF fitted = QSizeF(image_->size()).scaled(frame.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(), fitted);
    target.moveCenter(frame.center());
    painter.drawImage(target, *image_);
    return;
  }
  painter.fillPath(
      lumaro::viewkit::continuousRoundedRect(frame, 8),
      lumaro::viewkit::resolveColor(this, ColorSpec::system(SystemColor::secondary, 0.1)));
  const double inset = size_ * 0.18;
  const QRectF box = frame.adjusted(inset, inset, -inset, -inset);
  lumaro::viewkit::drawSymbol(
      painter, box, "app.fill", box.height(), lumaro::viewkit::FontWeight::regular,
      lumaro::viewkit::resolveColor(this, ColorSpec::system(SystemColor::secondary)));
}

}  // namespace kestrune
