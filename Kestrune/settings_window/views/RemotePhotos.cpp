#include "Kestrune/settings_window/views/RemotePhotos.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsEffect>
#include <QPainter>

#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/settings_window/views/SettingsBuildingBlocksPresenter.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Symbols.h"
#include "ViewKit/Text.h"

namespace kestrune {

using namespace lumaro::viewkit;

namespace {

// The Chromecast photo's shadow: its blur and how far it falls below the photo, in points.
constexpr double kChromecastShadowRadius = 8;
constexpr double kChromecastShadowDrop = 4;

// The image's aspect ratio, covering the frame, centred on it.
QRectF fillRect(QSizeF image, const QRectF& frame) {
  QRectF target(QPointF(), image.scaled(frame.size(), Qt::KeepAspectRatioByExpanding));
  target.moveCenter(frame.center());
  return target;
}

// Draws a photo's image over the whole of the rectangle it fills: a widget cannot paint past
// its own rectangle, an effect can.
class PhotoFillEffect final : public QGraphicsEffect {
 public:
  explicit PhotoFillEffect(QWidget* photo) : QGraphicsEffect(photo) {}

  void setImage(const QImage& image) {
    image_ = image;
    setEnabled(!image_.isNull());
    updateBoundingRect();
    update();
  }

  QRectF boundingRectFor(const QRectF& rect) const override {
    return rect.united(fillRect(image_.size(), rect));
  }

 protected:
  void draw(QPainter* painter) override {
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(fillRect(image_.size(), sourceBoundingRect(Qt::LogicalCoordinates)), image_);
    painter->restore();
  }

 private:
  QImage image_;
};

void fillPlaceholder(QWidget* widget) {
  QPainter painter(widget);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(continuousRoundedRect(QRectF(widget->rect()), kRemotePhotoCornerRadius),
                   resolveColor(widget, ColorSpec::system(SystemColor::quaternaryFill)));
}

Text* placeholderText(std::string_view text, FontSpec font, QWidget* parent) {
  auto* label = new Text(text, font, parent);
  label->setColor(ColorSpec::system(SystemColor::secondary));
  label->setLineLimit(0);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  return label;
}

}  // namespace

RemoteCatalogPhoto::RemoteCatalogPhoto(BundleResolver resolveBundle, const TextLookup& texts,
                                       std::string_view resourceName, QWidget* parent)
    : QWidget(parent),
      resolveBundle_(std::move(resolveBundle)),
      resourceName_(resourceName),
      placeholderText_(
          placeholderText(texts.text("remote.photo.missing"), TextStyle::caption, this)) {
  Stack::vertical(this, 0, Qt::AlignHCenter).spacer().add(placeholderText_).spacer();
  setGraphicsEffect(new PhotoFillEffect(this));
  readPhoto();
}

void RemoteCatalogPhoto::setResourceName(std::string_view resourceName) {
  resourceName_ = std::string(resourceName);
  readPhoto();
}

void RemoteCatalogPhoto::readPhoto() {
  image_ = QImage();
  if (const auto file = remoteCatalogPhotoFile(resolveBundle_(), resourceName_)) {
    image_.load(QString::fromStdString(file->string()));
  }
  static_cast<PhotoFillEffect*>(graphicsEffect())->setImage(image_);
  placeholderText_->setVisible(image_.isNull());
  update();
}

QRectF RemoteCatalogPhoto::imageRect() const {
  return image_.isNull() ? QRectF() : fillRect(image_.size(), QRectF(rect()));
}

void RemoteCatalogPhoto::paintEvent(QPaintEvent*) {
  if (image_.isNull()) {
    fillPlaceholder(this);
  }
}

ChromecastConnectionPhoto::ChromecastConnectionPhoto(
    const RemoteCatalogPhoto::BundleResolver& resolveBundle,
    const TextLookup& preferredLanguageTexts, QWidget* parent)
    : QWidget(parent) {
  if (const auto file = remoteCatalogPhotoFile(resolveBundle(), kResourceName)) {
    image_.load(QString::fromStdString(file->string()));
  }
  setAccessibilityLabel(this,
                        preferredLanguageTexts.text("remote.device.model.chromecast_voice_remote"));
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  if (!image_.isNull()) {
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, qRound(0.14 * 255)));
    setGraphicsEffect(shadow);
  }
  applyScale();
}

void ChromecastConnectionPhoto::setDisplayScale(double scale) {
  scale_ = scale;
  applyScale();
}

void ChromecastConnectionPhoto::applyScale() {
  setFixedFrame(this, kWidth * scale_, kHeight * scale_);
  if (auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect())) {
    shadow->setBlurRadius(kChromecastShadowRadius * scale_);
    shadow->setOffset(0, kChromecastShadowDrop * scale_);
  }
  update();
}

void ChromecastConnectionPhoto::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF frame(rect());
  if (image_.isNull()) {
    drawSymbol(painter, frame, kPlaceholderSymbol, frame.height(), FontWeight::regular,
               resolveColor(this, ColorSpec::system(SystemColor::secondary)));
    return;
  }
  QRectF fitted(QPointF(), QSizeF(image_.size()).scaled(frame.size(), Qt::KeepAspectRatio));
  fitted.moveCenter(frame.center());
  painter.drawImage(fitted, image_);
}

UnrecognizedRemotePhoto::UnrecognizedRemotePhoto(const TextLookup& texts, QWidget* parent)
    : QWidget(parent) {
  auto* symbol = new SymbolImage("questionmark.circle", TextStyle::title3,
                                 ColorSpec::system(SystemColor::secondary), this);
  Stack::vertical(this, 6, Qt::AlignHCenter, Insets::all(8))
      .spacer()
      .add(symbol)
      .add(placeholderText(texts.text("remote.device.model.unrecognized"), TextStyle::caption2,
                           this))
      .spacer();
}

void UnrecognizedRemotePhoto::paintEvent(QPaintEvent*) {
  fillPlaceholder(this);
}

}  // namespace kestrune
